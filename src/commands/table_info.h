// Table Info (F1): what the main screen's table header says, in a panel that stays
// until Esc; F1 inside it shows the program help.
#pragma once

#include <cstdint>

#include "session/command_call.h"

namespace kovu {

void run_table_info(CommandCall&);  // F1
void table_info();

// The text Table Info shows for a header's version byte.
const char* version_byte_name(uint8_t version);

}  // namespace kovu
