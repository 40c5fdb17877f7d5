// Index Info (Ctrl-F): the open indexes of the main screen's table, each with its file
// name as opened and its key expression, in a panel that stays until Esc.
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_index_info(CommandCall&);  // Ctrl-F
void index_info();

}  // namespace kovu
