// Go to record (F5) and Go to field (Ctrl-F5, browse view).
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_go_to_record(CommandCall&);  // F5: found = record position
void run_go_to_field(CommandCall&);   // Ctrl-F5: found = shown field

}  // namespace kovu
