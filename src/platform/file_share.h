// Share modes: how an open table or index tells other programs that it is open, and
// how work that rewrites a whole file makes sure that nobody else has it open.
//
// The other xBase engines on Linux announce a shared open with flock(LOCK_SH) on the
// file and an exclusive one with flock(LOCK_EX); some builds use a fcntl read or write
// lock on the byte at 0x7FFFFFFF instead. Both forms are held here, so that programs
// of either kind see this one: a shared open holds flock(LOCK_SH) and a read lock on
// that byte, an exclusive one flock(LOCK_EX) and a write lock on it. Both go with the
// open file description: closing the descriptor gives them up.
//
// Going exclusive takes the fcntl form first; its change from read to write lock is
// one step and a refusal keeps the read lock, so programs of that form (this one
// among them) never get between. flock has no such step: a refused LOCK_EX has
// already dropped the LOCK_SH, and LOCK_SH is taken again at once. In that moment only
// a program of the flock form that goes exclusive in the same instant, when every other
// sharer has just gone, could take the file; the retake then fails and is tried a few
// times more. Asking the kernel's lock list first would close that gap, but reading it
// costs an RCU grace period (tens of milliseconds) and holds up every lock call of the
// system meanwhile. Going back to shared changes both forms in one step each.
//
// Results (LockResult, file_lock.h): granted; refused when another program holds a form
// that excludes this one (nothing changed: a shared form held before is still held);
// failed, with its reason noted. A file system without locks of one kind counts as granted for it.
#pragma once

#include "platform/file_lock.h"

namespace kovu {

constexpr long long kShareLockByte = 0x7FFFFFFF;

// Takes the shared forms on a newly opened descriptor, without waiting: refused when
// another program holds the file exclusively.
LockResult file_share_open(int fd);
// From the shared forms to the exclusive ones, without waiting: refused when another
// program has the file open (the shared forms stay).
LockResult file_share_exclusive(int fd);
// From the exclusive forms back to the shared ones.
int file_share_end_exclusive(int fd);

}  // namespace kovu
