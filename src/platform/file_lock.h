// Byte-range locks shared with other programs on the same files.
//
// Locks are fcntl write locks (read locks on a descriptor opened read-only, which
// cannot hold a write lock) on exactly the offsets the table and index layers name,
// far beyond any data. Open-file-description locks are preferred: classic POSIX locks
// vanish when the process closes any other descriptor of the same file. Both kinds
// conflict with each other, so other programs see these locks.
//
// Results (LockResult): granted; refused when another program holds the region and the
// caller would not wait; given up when the caller's check gave the wait up; failed
// for any other failure.
// When the system has no locking for the file (EINVAL, ENOLCK, EOPNOTSUPP), the lock
// counts as granted.
//
// Waiting retries every kLockPollMilliseconds, so that programs taking turns on a
// record lose little time to each other. Before each pause the caller's check (when
// given) is asked with the time waited so far; false ends the wait.
#pragma once

#include <cstdint>

namespace kovu {

enum LockResult : int {
  kLockGranted = 0,
  kLockFailed = -1,
  kLockRefused = -2,
  kLockGivenUp = -3,
};
constexpr int kLockPollMilliseconds = 50;

// Asked while a lock is awaited: true to go on waiting.
using LockWaitCheck = bool (*)(void* context, int64_t waited_ms);

LockResult platform_lock(int fd, int64_t offset, int64_t length, bool wait,
                         LockWaitCheck check = nullptr, void* context = nullptr);
// One attempt at a lock of the given kind (write: exclusive; else shared), whatever
// the descriptor's access mode: granted, refused or failed. On a region this
// description holds already, the kind changes in one step (a refused change keeps the
// old kind).
LockResult platform_try_lock(int fd, int64_t offset, int64_t length, bool write);
int platform_unlock(int fd, int64_t offset, int64_t length);
// 1 when another process holds a lock overlapping the region, 0 when none, -1 on error.
int platform_lock_held_elsewhere(int fd, int64_t offset, int64_t length);

}  // namespace kovu
