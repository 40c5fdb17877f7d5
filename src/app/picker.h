// The table picker of the start without a table and of Alt-F2: a list of places (the
// drives of this system: the current directory, home, the root and the mounted file
// systems), then a list of a directory's subdirectories and tables in several columns,
// with letter jumps, moving into and out of subdirectories, and F1 back to the places.
// The chosen table is opened and made the main screen's table.
//
// Names are UTF-8 on disk and shown in the screen's code page, one cell per character;
// a name longer than the list's item width is shown shortened in its middle, never cut
// into the next column. Hidden entries (a leading '.') are left out, ".." excepted;
// table names match ".dbf" in any case. A directory is listed whole, however many
// entries it holds, directories first, each part sorted by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kovu {

// The path of the table now open as `current_area` (also in `table_path`), or "" when
// none was chosen or the chosen one could not be opened (then no table is open: the
// table open before was closed first). *chosen tells the two apart: true when a table
// was chosen, whether or not it opened.
std::string pick_table(bool* chosen = nullptr);

// A file chosen through the lists, starting from `mask` (a directory with a trailing
// '/' and a pattern, "/data/*.DBF"); `mask` follows the directory shown. The file's
// full path, or "" for Esc or a directory that cannot be listed (said in a box).
std::string pick_file(int top, int left, int bottom, int right, const char* frame,
                      uint32_t window_attr, uint32_t frame_attr, uint32_t highlight_attr,
                      std::string* mask);

// A place chosen from the list (a directory with a trailing '/'), or "" for Esc. A
// place that cannot be read is said in a box and the list is shown again.
std::string pick_drive();

// What pick_file lists for a directory (its full name, with a trailing '/'): ".."
// unless it is the root, then the other subdirectories, then the files matching the
// pattern, hidden entries left out, each part sorted by name (letters without regard
// to case first, then byte order). 0, or -1 with the reason noted.
struct PickerEntry {
  std::string name;  // as on disk
  bool is_directory = false;
};
int picker_entries(const std::string& directory, const std::string& pattern,
                   std::vector<PickerEntry>* entries);
// The text an entry shows: its name in the screen's code page, a directory's with '/'.
std::string picker_item_text(const PickerEntry& entry);

// The places pick_drive lists: the current directory, the home directory, the root,
// then the mounted file systems, each once, with a trailing '/'.
std::vector<std::string> picker_places();

// How pick_list lays items out in an inner area `width` cells wide and `height` rows
// high: `columns` items per row, each `item_length` cells, item j of a row at inner
// column j * item_length + (j + 1) * gap + margin.
struct PickListLayout {
  int columns = 1, item_length = 0, gap = 0, margin = 0, width = 0, height = 0;
  int column_of(int j) const { return j * item_length + (j + 1) * gap + margin; }
};
// The layout for items up to `longest` cells; an item never is wider than the area.
PickListLayout pick_list_layout(int width, int height, int longest);

// A text of code page 866 cells shortened to `width` in its middle ("abc...xyz"), so
// that its start and its end (an extension, a directory's '/') both show; the same for
// a text of Unicode characters, one a cell.
std::string shorten_cells(const std::string& text, int width);
std::u32string shorten_cells(const std::u32string& text, int width);
// The characters an entry shows, one a cell, as its name is spelled (picker_item_text
// holds their code page 866 bytes).
std::u32string picker_item_characters(const PickerEntry& entry);

struct PickListOptions {
  int item_cap = 0;  // items longer than this are shown shortened to it (0: no cap)
  std::function<void(int)> on_move;  // called with the current index after each move
  // The first cell of a close box drawn around an unframed list (-1: none).
  int close_row = -1, close_column = -1;
  // The items as the characters they show, one a cell (names as they are spelled);
  // empty: the items' code page 866 bytes show as they are.
  std::vector<std::u32string> characters;
};

// Runs a list over the rectangle (absolute screen cells; `framed`: the rectangle holds
// a frame and the items go inside it) of items in the screen's code page: the chosen
// index, -1 for Esc (or a click on the close box), -2 for F1. Clicking an item chooses
// it. An item longer than the list is wide shows shortened, not refused.
int pick_list(int top, int left, int bottom, int right, uint32_t list_attr,
              uint32_t highlight_attr, const std::vector<std::string>& items, int start,
              bool framed, const PickListOptions& options = {});

}  // namespace kovu
