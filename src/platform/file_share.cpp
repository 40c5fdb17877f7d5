// Share modes over flock and a fcntl lock on byte 0x7FFFFFFF. See file_share.h.
#include "platform/file_share.h"

#include <cerrno>
#include <sys/file.h>
#include <time.h>

#include "platform/failure_reason.h"
#include "platform/file_lock.h"

namespace kovu {

namespace {

// One flock attempt that never waits: granted (also where the system has no flock for
// the file), refused, or failed.
LockResult flock_once(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return kLockGranted;
  if (errno == EWOULDBLOCK) return kLockRefused;
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return kLockGranted;
  failure_note_errno(errno);
  return kLockFailed;
}

void pause_briefly() {
  struct timespec rest {0, 1000000L};
  ::nanosleep(&rest, nullptr);
}

}  // namespace

LockResult file_share_open(int fd) {
  LockResult rc = platform_try_lock(fd, kShareLockByte, 1, false);
  if (rc != kLockGranted) return rc;
  rc = flock_once(fd, LOCK_SH);
  if (rc == kLockGranted) return kLockGranted;
  platform_unlock(fd, kShareLockByte, 1);
  return rc;
}

LockResult file_share_exclusive(int fd) {
  LockResult rc = platform_try_lock(fd, kShareLockByte, 1, true);
  if (rc != kLockGranted) return rc;
  rc = flock_once(fd, LOCK_EX);
  if (rc == kLockGranted) return kLockGranted;
  // The refused change let go of LOCK_SH. Another program's own change from shared to
  // exclusive can hold the file for a moment; anything longer is an exclusive open
  // that came in between, which this open cannot undo.
  for (int attempt = 0; attempt < 20 && flock_once(fd, LOCK_SH) == kLockRefused; ++attempt)
    pause_briefly();
  platform_try_lock(fd, kShareLockByte, 1, false);
  return rc;
}

int file_share_end_exclusive(int fd) {
  LockResult rc = flock_once(fd, LOCK_SH);
  LockResult back = platform_try_lock(fd, kShareLockByte, 1, false);
  if (rc == kLockFailed || back != kLockGranted) return -1;
  return 0;
}

}  // namespace kovu
