// The installed lock-wait function. See lock_wait_hook.h.
#include "base/lock_wait_hook.h"

namespace kovu {

namespace {
LockWaitFunction installed = nullptr;
}

void lock_wait_install(LockWaitFunction wait) { installed = wait; }

LockWaitFunction lock_wait_installed() { return installed; }

}  // namespace kovu
