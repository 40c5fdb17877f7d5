// Creating a table by typing its fields, and editing the current table's structure.
// The command itself, create_table(kind), is declared with the other jobs in
// core/jobs.h: kind 1 creates a table named by `table_path`, kind 2 asks the name
// (" Create database (.DBF) "), kind 3 edits the current table's structure and hands
// the edited field table to change_structure.
//
// Results: after a create, the new table's path (it is then open as the current table
// and `table_path` names it); "OK" after an edit was finished with F2 (the table has
// been rebuilt or left as it was, and reopened by change_structure); "" when the
// command was cancelled or failed.
#pragma once

#include <string>

namespace kovu {

// The path a typed table name creates: its directory and name, with ".DBF" (in the
// case of the name) in place of any extension typed. "" when the name is empty (after
// removing trailing blanks) or holds "*" or "?". *shown gets the file name shown to
// the user.
std::string create_table_path(const std::string& typed, std::string* shown);

}  // namespace kovu
