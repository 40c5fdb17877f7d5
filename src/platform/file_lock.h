// Byte-range locks shared with other programs on the same files.
//
// Locks are fcntl write locks (read locks on a descriptor opened read-only, which
// cannot hold a write lock) on exactly the offsets the table and index layers name,
// far beyond any data. Open-file-description locks are preferred: classic POSIX locks
// vanish when the process closes any other descriptor of the same file. Both kinds
// conflict with each other, so other programs see these locks.
//
// Results: 0 granted; -2 another program holds the region and the caller would not
// wait; -1 any other failure. When the system has no locking for the file (EINVAL,
// ENOLCK, EOPNOTSUPP), the lock counts as granted. Waiting retries each time the
// clock's second changes, for as long as it takes.
#pragma once

#include <cstdint>

namespace kovu {

int platform_lock(int fd, int64_t offset, int64_t length, bool wait);
int platform_unlock(int fd, int64_t offset, int64_t length);
// 1 when another process holds a lock overlapping the region, 0 when none, -1 on error.
int platform_lock_held_elsewhere(int fd, int64_t offset, int64_t length);

}  // namespace kovu
