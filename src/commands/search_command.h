// Search in table, Search in field and Continue search: the remembered search text
// and field, which live for the whole run (the main loop forgets the text when it
// opens another table).
#pragma once

#include <cstdint>
#include <string>

#include "session/command_call.h"

namespace kovu {

void run_search(CommandCall&);           // F7: found = position
void run_search_in_field(CommandCall&);  // Ctrl-F7
void run_continue_search(CommandCall&);  // Shift-F7, Ctrl-L
// Forgets the text of the last search.
void forget_search_text();

extern std::string search_text;  // upper-cased a-z, trimmed; empty: nothing to continue
extern int search_field;         // 0-based field index, or kSearchAllFields

// The scan behind the three commands: the first position from `start` on whose record
// holds search_text in search_field, with the progress window. >0 the position (its
// record read under its lock), 0 not found (the message shown), -1 stopped by the user
// or failed.
int32_t search_scan(int anchor_row, int anchor_col, int32_t start);

}  // namespace kovu
