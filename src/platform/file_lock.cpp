// fcntl byte-range locks, OFD first with a fall-back to classic POSIX locks; waiting
// by short polls.
#include "platform/file_lock.h"

#include "platform/failure_reason.h"
#include "platform/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace kovu {

namespace {

// Set once the kernel has answered EINVAL to an OFD request, so that classic locks
// are used from then on.
bool ofd_unsupported = false;

bool not_available(int error) {
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP;
}

// One non-blocking attempt.
enum Attempt : int {
  kTaken = 0,
  kAttemptError = -1,
  kHeldElsewhere = -2,
  kNoLocking = -3,  // the system has no locks for this file: counted as granted
};
Attempt try_once(int fd, short type, int64_t offset, int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  int rc;
  if (!ofd_unsupported) {
    do {
      rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return kTaken;
    if (errno != EINVAL) {
      if (errno == EAGAIN || errno == EACCES) return kHeldElsewhere;
      return not_available(errno) ? kNoLocking : kAttemptError;
    }
    ofd_unsupported = true;
    fl.l_pid = 0;
  }
  do {
    rc = ::fcntl(fd, F_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return kTaken;
  if (errno == EAGAIN || errno == EACCES) return kHeldElsewhere;
  return not_available(errno) ? kNoLocking : kAttemptError;
}

void pause_one_poll() {
  struct timespec rest;
  rest.tv_sec = 0;
  rest.tv_nsec = kLockPollMilliseconds * 1000000L;
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

int64_t monotonic_ms() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

LockResult platform_lock(int fd, int64_t offset, int64_t length, bool wait,
                         LockWaitCheck check, void* context) {
  // A write lock first: a descriptor opened read-only cannot hold one and is told at
  // once (EBADF), before any conflict is looked at; it takes a read lock instead. So a
  // lock costs one call, not a look at the descriptor's mode and then the lock.
  short type = F_WRLCK;
  int64_t started = -1;
  for (;;) {
    Attempt rc = try_once(fd, type, offset, length);
    if (rc == kAttemptError && errno == EBADF && type == F_WRLCK) {
      type = F_RDLCK;
      continue;
    }
    if (rc == kTaken || rc == kNoLocking) return kLockGranted;
    if (rc == kAttemptError) {
      failure_note_errno(errno);
      return kLockFailed;
    }
    if (!wait) return kLockRefused;
    int64_t now = monotonic_ms();
    if (started < 0) started = now;
    if (check && !check(context, now - started)) return kLockGivenUp;
    pause_one_poll();
  }
}

LockResult platform_try_lock(int fd, int64_t offset, int64_t length, bool write) {
  Attempt rc = try_once(fd, write ? F_WRLCK : F_RDLCK, offset, length);
  if (rc == kTaken || rc == kNoLocking) return kLockGranted;
  if (rc == kAttemptError) {
    failure_note_errno(errno);
    return kLockFailed;
  }
  return kLockRefused;
}

int platform_unlock(int fd, int64_t offset, int64_t length) {
  // Once the region is free another program may change the file: nothing read ahead
  // of it is trusted.
  file_read_ahead_drop(fd);
  Attempt rc = try_once(fd, F_UNLCK, offset, length);
  return (rc == kTaken || rc == kNoLocking) ? 0 : -1;
}

int platform_lock_held_elsewhere(int fd, int64_t offset, int64_t length) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  int rc = ::fcntl(fd, ofd_unsupported ? F_GETLK : F_OFD_GETLK, &fl);
  if (rc != 0) return not_available(errno) ? 0 : -1;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

}  // namespace kovu
