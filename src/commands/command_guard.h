// The command guard of the main screen: keys whose commands would change a read-only
// table, and keys whose commands work by position while a filter is on, are refused
// with a message before the main loop dispatches them.
#pragma once

#include <cstdint>

namespace kovu {

// The key when its command may run; 0 after showing why it may not.
uint16_t command_allowed(uint16_t key);
// The refusal alone, without a message: 1 read-only, 2 filter on, 0 allowed.
int command_refusal(uint16_t key, bool read_only, bool filter_on);

}  // namespace kovu
