// The header check: the record count and record length a table's header states,
// against the count its file's length gives and the length its fields give. The main
// loop runs the interactive check on every table it (re)opens; "/R" checks the record
// count of every table of a directory and corrects it without asking, reporting on
// standard output.
//
// A correction is a write to the table, made as table_fix_header (engine/table_header.h)
// makes it: the count under the append lock, the record length only while no other
// program has the table open. A correction that cannot be made says why; a table
// whose header is damaged beyond these two values does not open, and its open error
// says what is wrong.
#pragma once

#include <string>

namespace kovu {

// The header check of a table being (re)opened: 0 go on, non-zero stop. `first_pass`
// is false after the first table, when the stored record count is first corrected.
int run_header_check(bool first_pass);
// Header check of one table or of every table of a directory ("/R").
void check_tables(const std::string& name_or_path);

// The interactive check of the main screen's table (`current_area`, named by
// `table_path`): 0 to go on, 1 to stop (Cancel in either question).
int check_header();
// Kind 1 writes the computed record count into the header, kind 2 the computed record
// length. 0, or the failure of table_fix_header with its reason noted.
int fix_header(int kind);

}  // namespace kovu
