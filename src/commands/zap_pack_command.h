// Zap a range (Ctrl-F8), zap every record (Shift-F8) and pack (F9).
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_zap_range(CommandCall&);  // Ctrl-F8
void run_zap_all(CommandCall&);    // Shift-F8: done when carried out
void run_pack(CommandCall&);       // F9

}  // namespace kovu
