// The one-record buffer of Put and Place (record_buffer.cpp).
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_buffer_put(CommandCall&);    // Shift-F5, I, i
void run_buffer_place(CommandCall&);  // Shift-F6, K, k

bool buffer_full();
// Empties the buffer (the program never does; tests start from an empty one).
void buffer_clear();

}  // namespace kovu
