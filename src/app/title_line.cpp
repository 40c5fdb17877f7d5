// The title line: the product name, the table's path, the state letters (read-only,
// filter, index order) and the record counter. The path keeps the user's spelling:
// file names are case-sensitive here, so no letter is changed. It is shown as it is
// spelled, one cell per character of the UTF-8 name (a cell's byte is the character's
// code page 866 byte, or "?" where that page lacks it, the cell showing the character
// itself), and its length and shortening count those characters.
#include <cstdio>
#include <cstring>

#include "app/main_screen.h"
#include "base/text_routines.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "session/session.h"

namespace kovu {

namespace {
constexpr size_t kLongestPath = 31;  // from column 18 it must stop short of the counter
}

std::u32string title_path_characters(const std::string& table_name) {
  std::u32string path = name_characters(!table_name.empty() && table_name[0] == '/'
                                            ? table_name
                                            : current_dir_path() + table_name);
  if (path.size() >= 32) {
    size_t slash = path.rfind(U'/');
    std::u32string name = slash == std::u32string::npos ? path : path.substr(slash + 1);
    while (!name.empty() && name.back() == U' ') name.pop_back();
    path = U"/.../" + name;
    if (path.size() > kLongestPath) path.resize(kLongestPath);
  }
  return path;
}

std::string title_path_text(const std::string& table_name) {
  std::string out;
  for (char32_t c : title_path_characters(table_name)) {
    int byte = c >= 0x20 ? unicode_to_cp866(c) : -1;
    out += byte >= 0x20 ? static_cast<char>(byte) : '?';
  }
  return out;
}

void draw_title_line(const std::string& table_name) {
  win_select(title_window);
  win_attr(static_cast<int32_t>(colour(kColourTitle)));
  win_clear(0);
  if (full_width()) {
    win_write(0, 0, "Kovu Pro 1.93");
    std::u32string path = title_path_characters(table_name);
    win_write_characters(0, 18, path.data(), static_cast<int>(path.size()));
  }
  win_select(main_window);
}

void draw_state_letters(int area, bool filter_on) {
  WorkArea* wa = table_area(area);
  bool indexed = wa && wa->order >= 0;
  set_key_label(2, 10, indexed ? "IndOff" : "IndOn ");
  win_select(title_window);
  uint32_t attr = colour(kColourTitleLetters) | 0x0F;
  int column = full_width() ? 14 : 2;
  if (wa && table_read_only(area)) win_write_attr(0, column, "R", 1, attr);
  win_write_attr(0, column + 1, filter_on ? "F" : " ", 1, attr);
  win_write_attr(0, column + 2, indexed ? "I" : " ", 1, attr);
  win_select(main_window);
}

std::string record_counter(int32_t recno, int32_t count, bool deleted) {
  char text[64];
  std::snprintf(text, sizeof text, "Deleted       %ld/%ld", static_cast<long>(recno),
                static_cast<long>(count));
  std::string out = text;
  if (!deleted) out.replace(0, 7, 7, ' ');
  if (out.size() < 30) out.append(30 - out.size(), ' ');
  return out;
}

}  // namespace kovu
