// The box a lock wait shows: what is awaited and that Esc gives up. The program
// installs it as the lock-wait function (base/lock_wait_hook.h).
//
// A wait that ends within kLockBoxDelayMs shows nothing, so that programs taking turns
// on a record do not flash boxes at their users. After that a window (rows 10-15,
// columns 10-69) shows the text, wrapped, and "Esc gives up"; keys are read only while
// it shows: Esc gives the wait up, any other key is dropped. The end of the wait (a
// call with no text) takes the box down and gives the screen and the current window
// back as they were.
#pragma once

#include <cstdint>

namespace kovu {

constexpr int64_t kLockBoxDelayMs = 300;

bool lock_wait_box(const char* what, int64_t waited_ms);

}  // namespace kovu
