// The one-record buffer of Put and Place (record_buffer.cpp).
#pragma once

namespace kovu {

bool buffer_full();
// Empties the buffer (the program never does; tests start from an empty one).
void buffer_clear();

}  // namespace kovu
