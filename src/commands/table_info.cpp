// Table Info (F1): what the main screen's table header says, in a panel that stays
// until Esc; F1 inside it shows the program help and then draws the panel again.
//
// The header bytes are the area's copy of the first 12 bytes of the file (the update
// date as written on the last change); the record count is the one the file's length
// gives, as everywhere else. Below them: the code page the table's text is read in,
// and the one it is shown in while Ctrl-F6 shows it otherwise; then the compound
// indexes open for the table (its structural one first), their tags by name (the one
// in charge of the order marked with "*"), and the key of the tag in charge.
#include "commands/table_info.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "commands/panel_key.h"
#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "engine/table_code_page.h"
#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/code_pages.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/key_codes.h"
#include "session/help_panel.h"
#include "session/session.h"
#include "session/view_state.h"

namespace kovu {

namespace {

constexpr int kTop = 3, kLeft = 8, kBottom = 21, kRight = 68;
constexpr int kTextColumn = 3;
constexpr int kTextWidth = kRight - kLeft - 1 - kTextColumn;
constexpr size_t kLongestPath = 38;  // a path this long or longer is shortened

std::string full_path(const std::string& name) {
  return !name.empty() && name[0] == '/' ? name : current_dir_path() + name;
}

// Counted in characters, as the name is shown one cell a character.
std::u32string shown_path(const std::string& name) {
  std::u32string path = name_characters(full_path(name));
  if (path.size() < kLongestPath) return path;
  size_t slash = path.rfind(U'/');
  return U"/.../" + (slash == std::u32string::npos ? path : path.substr(slash + 1));
}

// The code page the table's text is read in, and where that comes from.
std::string code_page_line(int area) {
  const int page = table_code_page(area);
  const int marked = table_marked_code_page(area);
  std::string line = "Code Page: " + std::to_string(page);
  if (code_page_chosen() != 0)
    line += marked ? " (chosen; marked " + std::to_string(marked) + ")" : " (chosen; no mark)";
  else if (marked == 0)
    line += " (no mark in the header)";
  else if (marked != page)
    line += " (marked " + std::to_string(marked) + ": not readable here)";
  return line;
}

void write_line(int row, const std::string& text) {
  int n = static_cast<int>(text.size()) < kTextWidth ? static_cast<int>(text.size()) : kTextWidth;
  win_write_n(row, kTextColumn, text.c_str(), n);
}

std::string format(const char* pattern, long value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The compound indexes' lines, from row `row` on (three at most).
void draw_compound_indexes(int area, int row) {
  WorkArea* wa = table_area(area);
  std::vector<int> files = cdx_files_of(area);
  if (files.empty()) return;
  const int structural = structural_cdx_file(area);
  std::stable_partition(files.begin(), files.end(), [&](int f) { return f == structural; });
  std::string indexes = "Index: ", tags = "Tags: ", order;
  for (size_t i = 0; i < files.size(); ++i) {
    CdxFile* f = cdx_file(files[i]);
    const int count = cdx_tag_count(files[i]);
    indexes += (i ? ", " : "") + last_component(f->name) + " (" + std::to_string(count) +
               (count == 1 ? " tag" : " tags") + (files[i] == structural ? ", structural" : "") + ")";
    for (int t = 0; t < count; ++t) {
      int tag = cdx_tag(files[i], t);
      const bool in_charge = wa->order == order_of_cdx_tag(tag);
      tags += cdx_tag_spec(tag).name + (in_charge ? "* " : " ");
      if (in_charge) {
        CdxTagSpec spec = cdx_tag_spec(tag);
        order = "Order: " + spec.name + "  " + spec.expression +
                (spec.filter.empty() ? "" : "  FOR " + spec.filter);
      }
    }
  }
  write_line(row, indexes);
  write_line(row + 1, tags);
  if (!order.empty()) write_line(row + 2, order);
}

void draw_panel(int area) {
  WorkArea* wa = table_area(area);
  win_clear(0);
  if (!wa) return;
  const unsigned char* h = wa->header;
  const std::string label = "Name of File: ";
  std::u32string path = shown_path(wa->name);
  write_line(3, label);
  int room = kTextWidth - static_cast<int>(label.size());
  win_write_characters(3, kTextColumn + static_cast<int>(label.size()), path.data(),
                       static_cast<int>(path.size()) < room ? static_cast<int>(path.size()) : room);
  write_line(4, std::string("Type of File: ") + version_byte_name(h[0]));
  char date[32];
  std::snprintf(date, sizeof date, "Last Updated: %02d/%02d/%02d", h[3], h[2], h[1]);
  write_line(5, date);
  write_line(7, format("Header Size: %lu", static_cast<unsigned long>(get_le16(h + 8))));
  write_line(8, format("Record Size: %ld", static_cast<long>(get_le16(h + 10))));
  write_line(9, format("Number of Fields: %ld", wa->field_count));
  int32_t count = table_record_count(area);
  write_line(10, format("Number of Records: %ld", count < 0 ? 0L : static_cast<long>(count)));
  write_line(12, code_page_line(area));
  // Ctrl-F6 shows the table's text in another page for a while.
  const int page = table_code_page(area);
  if (cp1251_mode && page == kScreenCodePage) write_line(13, "Shown as: 1251 (Ctrl-F6)");
  else if (cp1251_mode) write_line(13, "Shown as: 866 (Ctrl-F6)");
  draw_compound_indexes(area, 14);
}

}  // namespace

const char* version_byte_name(uint8_t version) {
  switch (version) {
    case 0x02: return "FoxBASE";
    case 0x03: return "FoxBASE+/dBASE III PLUS, no memo";
    case 0x30: return "Visual FoxPro";
    case 0x43: return "dBASE IV SQL table files, no memo";
    case 0x63: return "dBASE IV SQL system files, no memo";
    case 0x83: return "FoxBASE+/dBASE III PLUS, with memo";
    case 0x8B: return "dBASE IV with memo";
    case 0xCB: return "dBASE IV SQL table files, with memo";
    case 0xDB: return "Kovu configuration file.";
    case 0xF5: return "FoxPro 2.x (or earlier) with memo";
    case 0xFB: return "FoxBASE";
    default: return "Unknown! Please write me!";
  }
}

void table_info() {
  const int area = current_area;
  if (!table_area(area)) return;
  const uint32_t attr = colour(kColourTableInfo);
  int window = win_open({.top = kTop, .left = kLeft, .bottom = kBottom, .right = kRight,
                         .attribute = attr, .frame = kDoubleFrame,
                         .frame_attr = attr, .title = " dBase File Info ",
                         .title_attr = attr, .shadow = true});
  if (window < 0) return;
  draw_panel(area);
  for (;;) {
    int key = panel_key();
    if (key == kKeyEsc) break;
    if (key == kKeyF1) {
      CommandCall help;
      run_help(help);
      win_select(window);
      draw_panel(area);
    }
  }
  win_close(window);
}

void run_table_info(CommandCall&) { table_info(); }

}  // namespace kovu
