// The main screen's commands for NTX index files: Index or Reindex (F6) and Open Index
// / close all (Ctrl-F10). Each works on the main screen's table (`current_area`), opens
// its own windows and reports only through message boxes.
//
// An index opened or created here becomes the controlling index, so the main screen's
// positions follow its order; a failed open or create leaves record-number order.
// After every change of order the remembered place of the ordered walk is forgotten
// and the filter, when on, is built again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/command_call.h"

namespace kovu {

void run_index_or_reindex(CommandCall&);  // F6
void run_open_close_index(CommandCall&);  // Ctrl-F10

void index_or_reindex(int row, int column, uint32_t colour);
void open_or_close_index();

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

// Every open index of an area in the engine's list order (newest first).
std::vector<int> open_indexes(int area);

}  // namespace kovu
