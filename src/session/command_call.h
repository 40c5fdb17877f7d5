// The one shape of the main screen's commands, so that the key table can name each by
// its entry point. A command reads the main screen's globals, opens its own dialogs and
// reports back through its CommandCall: the position it leaves, whether it did its
// work, and whether it put another table on the main screen. Each part of the program
// declares the entry points of its own commands (commands/, structure/, tools/, app/).
#pragma once

#include <cstdint>
#include <string>

namespace kovu {

struct CommandCall {
  int anchor_row = 0, anchor_col = 0;  // where the command's dialog opens
  uint32_t colour = 0;                 // the dialog colour
  int32_t position = 0;     // in: the current position; out: the position to go to
  int32_t recno = 0;        // in: the record the screen shows there (0 none), which
                            // commands on the current record work on
  int32_t found = 0;        // a record or field the command chose, 0 none
  bool done = false;        // the command was carried out (not cancelled)
  bool new_table = false;   // another table is now current_area
  std::string table_name;   // its name, when new_table
};

using Command = void (*)(CommandCall&);

}  // namespace kovu
