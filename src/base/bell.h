// The bell: what a layer rings when a key or a change is refused (a write to a
// read-only table, a record the screen no longer shows). The layers that ring it know
// nothing of the screen; the interface kit installs its own bell, which the program
// hears through the display, and until then the bell is byte 0x07 on standard output.
#pragma once

#include "base/bell.h"

namespace kovu {

using BellFunction = void (*)();

// Installs the bell; nullptr puts the default back.
void bell_install(BellFunction bell);
void bell_ring();

}  // namespace kovu
