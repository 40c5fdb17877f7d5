// The file list of the table picker: one framed window for the whole choice, the
// directory's entries in it through pick_list, its mask as the title on the frame. See
// picker.h. Names show as they are spelled, one cell a character (a cell's byte is the
// character's code page 866 byte, or "?" where that page lacks it).
//
// Items are at most 14 cells wide, so that the list keeps two columns in the window of
// the table picker; a longer name is shortened in its middle, and the current item's
// whole name is written on the bottom frame line while it is current. Moving out of a
// directory puts the highlight on the directory left. A directory that cannot be
// entered says why, and the list stays where it was; the directory the picker starts
// in not being readable ends it, after saying why.
#include <algorithm>

#include "app/picker.h"
#include "base/text_routines.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/cp866.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/file_names.h"
#include "session/critical_error.h"

namespace kovu {

namespace {

constexpr int kItemCap = 14;

bool name_before(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(text_upper(a[i]));
    int y = static_cast<unsigned char>(text_upper(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// A failure met on a directory: the handler's box for a device error, else the
// reason in an error box.
void say_cannot_read(const std::string& directory) {
  if (critical_error_report(directory, false)) return;
  std::string text = with_failure_reason("Cannot read " + cp866_from_utf8(directory));
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
}

struct Frame {
  int top, left, bottom, right;
  const char* set;
  uint32_t attr;
};

void draw_frame_line(const Frame& f, int row, char corner_left, char line, char corner_right) {
  scr_put(row, f.left, &corner_left, 1, f.attr, 0);
  for (int c = f.left + 1; c < f.right; ++c) scr_put(row, c, &line, 1, f.attr, 0);
  scr_put(row, f.right, &corner_right, 1, f.attr, 0);
}

// The mask as the title on the top frame line, from its second column (after the
// close box when there is one).
void draw_title(const Frame& f, const std::string& directory, const std::string& pattern) {
  draw_frame_line(f, f.top, f.set[4], f.set[0], f.set[5]);
  int column = f.left + 1;
  if (mouse_present) {
    scr_put(f.top, f.left + 1, kCloseBox, 3, f.attr, 0);
    column += 4;
  }
  // Room up to the corner, less a cell of frame line before it.
  const int room = std::min(f.right - f.left + 1 - 4, f.right - column - 1);
  std::u32string title = U" " + name_characters(directory + pattern) + U" ";
  if (static_cast<int>(title.size()) > room) title = U" /.../" + name_characters(pattern) + U" ";
  title = title.substr(0, static_cast<size_t>(std::max(0, room)));
  scr_put_characters(f.top, column, title.data(), static_cast<int>(title.size()), f.attr);
}

// The bottom frame line, with the whole name of a current item that shows shortened.
void draw_whole_name(const Frame& f, const std::u32string& item) {
  draw_frame_line(f, f.bottom, f.set[6], f.set[1], f.set[7]);
  if (static_cast<int>(item.size()) <= kItemCap) return;
  std::u32string text = U" " + shorten_cells(item, f.right - f.left - 3) + U" ";
  scr_put_characters(f.bottom, f.left + 1, text.data(), static_cast<int>(text.size()), f.attr);
}

std::string parent_of(const std::string& directory) {
  std::string d = directory;
  if (d.size() > 1 && d.back() == '/') d.pop_back();
  size_t slash = d.rfind('/');
  return slash == std::string::npos ? std::string("/") : d.substr(0, slash + 1);
}

}  // namespace

int picker_entries(const std::string& directory, const std::string& pattern,
                   std::vector<PickerEntry>* entries) {
  entries->clear();
  std::vector<DirectoryEntry> all;
  if (directory_list(directory, &all) != 0) return -1;
  bool has_parent = false;
  std::vector<PickerEntry> directories, files;
  for (DirectoryEntry& e : all) {
    if (e.name == "..") {
      has_parent = true;
      continue;
    }
    if (e.name.empty() || e.name[0] == '.') continue;
    if (e.is_directory) directories.push_back({std::move(e.name), true});
    else if (file_mask_matches(e.name, pattern)) files.push_back({std::move(e.name), false});
  }
  auto by_name = [](const PickerEntry& a, const PickerEntry& b) { return name_before(a.name, b.name); };
  std::sort(directories.begin(), directories.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  if (has_parent) entries->push_back({"..", true});
  entries->insert(entries->end(), directories.begin(), directories.end());
  entries->insert(entries->end(), files.begin(), files.end());
  return 0;
}

std::string picker_item_text(const PickerEntry& entry) {
  return cp866_from_utf8(entry.name) + (entry.is_directory ? "/" : "");
}

std::u32string picker_item_characters(const PickerEntry& entry) {
  return name_characters(entry.name) + (entry.is_directory ? U"/" : U"");
}

std::string pick_file(int top, int left, int bottom, int right, const char* frame,
                      uint32_t window_attr, uint32_t frame_attr, uint32_t highlight_attr,
                      std::string* mask) {
  const Frame f{top, left, bottom, right, frame ? frame : kDoubleFrame, frame_attr};
  std::string directory = directory_full_name(directory_of(*mask));
  std::string pattern = last_component(*mask);
  if (pattern.empty()) pattern = "*";
  if (directory.empty()) {
    say_cannot_read(directory_of(*mask).empty() ? std::string("./") : directory_of(*mask));
    return std::string();
  }
  int previous = win_select(-1);
  int window = win_open({.top = top, .left = left, .bottom = bottom, .right = right,
                         .attribute = window_attr, .frame = f.set,
                         .frame_attr = frame_attr, .shadow = true});
  std::string chosen;
  std::string came_from;  // the directory just left, to be highlighted in its parent
  std::vector<PickerEntry> entries;
  for (;;) {
    *mask = directory + pattern;
    if (picker_entries(directory, pattern, &entries) != 0) {
      say_cannot_read(directory);
      break;
    }
    std::vector<std::string> items;
    PickListOptions options;
    int start = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      items.push_back(picker_item_text(entries[i]));
      options.characters.push_back(picker_item_characters(entries[i]));
      if (entries[i].is_directory && entries[i].name == came_from) start = static_cast<int>(i);
    }
    came_from.clear();
    win_select(window);
    win_clear(0);
    draw_title(f, directory, pattern);
    options.item_cap = kItemCap;
    options.on_move = [&](int index) {
      draw_whole_name(f, options.characters[static_cast<size_t>(index)]);
    };
    int answer = pick_list(top, left, bottom, right, window_attr, highlight_attr, items, start,
                           true, options);
    if (answer == -1) break;
    if (answer == -2) {
      std::string place = pick_drive();
      if (!place.empty()) {
        directory = place;
        pattern = "*.dbf";
      }
      continue;
    }
    const PickerEntry& e = entries[static_cast<size_t>(answer)];
    if (!e.is_directory) {
      chosen = directory + e.name;
      break;
    }
    std::string next = e.name == ".." ? parent_of(directory) : directory + e.name + "/";
    failure_clear();
    std::string full = directory_full_name(next);
    std::vector<DirectoryEntry> probe;
    if (full.empty() || directory_list(full, &probe) != 0) {
      say_cannot_read(next);
      continue;
    }
    if (e.name == "..") came_from = last_component(directory.substr(0, directory.size() - 1));
    directory = full;
  }
  win_close(window);
  win_select(previous);
  return chosen;
}

}  // namespace kovu
