// The deletion marks over many records: a range (Alt-F7), and every visible record
// marked, recalled or inverted.
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_mark_range(CommandCall&);  // Alt-F7
void run_mark_all(CommandCall&);    // Alt-F8, +
void run_recall_all(CommandCall&);  // Alt-F9, -
void run_invert_all(CommandCall&);  // Alt-F10, *

}  // namespace kovu
