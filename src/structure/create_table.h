// Creating a table by typing its fields, and editing the current table's structure:
// create_table(kind), kind 1 creating a table named by `table_path` ("/N"), kind 2
// asking the name (" Create database (.DBF) "), kind 3 editing the current table's
// structure and handing the edited field table to change_structure.
//
// Results: after a create, the new table's path (it is then open as the current table
// and `table_path` names it); "OK" after an edit was finished with F2 (the table has
// been rebuilt or left as it was, and reopened by change_structure); "" when the
// command was cancelled or failed.
#pragma once

#include <string>

#include "session/command_call.h"

namespace kovu {

void run_create_table(CommandCall&);    // Ctrl-F1: new_table
void run_edit_structure(CommandCall&);  // Shift-F3: new_table when it changed

std::string create_table(int kind);

// The path a typed table name creates: its directory and name, with ".DBF" (in the
// case of the name) in place of any extension typed. "" when the name is empty (after
// removing trailing blanks) or holds "*" or "?". *shown gets the file name shown to
// the user.
std::string create_table_path(const std::string& typed, std::string* shown);

}  // namespace kovu
