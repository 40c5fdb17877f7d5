// Replace (Ctrl-F9) and Search & Replace (Shift-F9): one field set to a typed value in
// every record of a range, or only where the field holds a typed value.
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_replace(CommandCall&);         // Ctrl-F9
void run_search_replace(CommandCall&);  // Shift-F9

}  // namespace kovu
