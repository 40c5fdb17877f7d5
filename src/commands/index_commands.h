// The main screen's commands for NTX index files and its two information panels:
// Index or Reindex (F6), Open Index / close all (Ctrl-F10), Index Info (Ctrl-F) and
// Table Info (F1). Each works on the main screen's table (`current_area`), opens its
// own windows and reports only through message boxes.
//
// An index opened or created here becomes the controlling index, so the main screen's
// positions follow its order; a failed open or create leaves record-number order.
// After every change of order the remembered place of the ordered walk is forgotten
// and the filter, when on, is built again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovu {

void index_or_reindex(int row, int column, uint32_t colour);
void open_or_close_index();
void index_info();
void table_info();

// The file F6 works on: only the name part of what was typed (drive, directories and
// extension dropped, trailing blanks trimmed) with ".ntx" (".NTX" for a name without
// lower-case letters), in the table's own directory. `short_name` is the name with
// its extension; both are empty when no name is left.
struct IndexFileName {
  std::string path;
  std::string short_name;
};
IndexFileName index_file_for_update(const std::string& typed, const std::string& table_path);
// The file Ctrl-F10 opens: the input trimmed at both ends, its file name cut at the
// first "." and ".ntx" appended, relative to the current directory; "" when blank.
std::string index_file_to_open(const std::string& typed);

// The text Table Info shows for a header's version byte.
const char* version_byte_name(uint8_t version);

// Every open index of an area in the engine's list order (newest first).
std::vector<int> open_indexes(int area);

// The next key of an information panel; Esc also for a click on its close box.
int panel_key();

// Builds the filter list again from its expression when the filter is on; called
// after every change of the main screen's order.
void reapply_filter_if_on();

// Forgets the place the ordered walk of the main screen's positions remembers (an
// index opened, closed, created or rebuilt).
void ordered_positions_forget();

}  // namespace kovu
