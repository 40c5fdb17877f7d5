// The program's say in a wait for a lock that another program holds. The engine waits
// (engine/lock_wait.h) without knowing of windows or keys; the program installs a
// function that is called on every retry of a wait (about every 50 ms) with the text of
// what is awaited ("Record 12 of /data/sales.dbf is locked by another program") and the
// time waited so far, and that answers whether to go on. It is called once more with
// nullptr when the wait is over, granted or given up, so that it can take down what it
// showed. Without one, a wait goes on until the lock is granted.
#pragma once

#include <cstdint>

namespace kovu {

using LockWaitFunction = bool (*)(const char* what, int64_t waited_ms);

// Installs the function; nullptr waits without asking.
void lock_wait_install(LockWaitFunction wait);
LockWaitFunction lock_wait_installed();

}  // namespace kovu
