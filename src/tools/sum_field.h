// The sum tool (Ctrl-F3): asks for a numeric field by name or number and shows the
// total of that field over every record of the main screen's table, deleted records
// included, with a progress bar that Esc can interrupt.
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_sum_field(CommandCall&);  // Ctrl-F3

// Works on the current table; the current record is the same afterwards.
void sum_field();

}  // namespace kovu
