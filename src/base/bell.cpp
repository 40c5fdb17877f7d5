// The installed bell. See bell.h.
#include "base/bell.h"

#include "platform/console.h"

namespace kovu {

namespace {
BellFunction installed = nullptr;
}

void bell_install(BellFunction bell) { installed = bell; }

void bell_ring() {
  if (installed)
    installed();
  else
    console_bell();
}

}  // namespace kovu
