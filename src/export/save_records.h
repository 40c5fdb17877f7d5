// The "save records" command (Alt-F1 to a text file, Alt-F5 to a table): the range,
// which records (marked, filtered) and fields (shown) go, the target's name and what to
// do with an existing one, then the copy with its progress bar (text_export.h,
// table_export.h).
//
// The target lies in the current table's directory, named as typed (its directory and
// extension dropped) with ".TXT" or ".DBF" in the name's case. It is never the current
// table. Every prompt ends the command on Esc with nothing written. A failure stops the
// copy with a box naming the file, the records written so far and the reason; a copy
// stopped by the user says how many records it wrote; a successful one says nothing
// (unless memo texts could not be read, which it counts).
#pragma once

#include "session/command_call.h"

namespace kovu {

void save_records(bool to_text);

void run_save_text(CommandCall&);   // Alt-F1
void run_save_table(CommandCall&);  // Alt-F5

}  // namespace kovu
