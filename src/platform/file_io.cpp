// Files on disk through open(2), pread(2) and pwrite(2). See file_io.h.
#include "platform/file_io.h"

#include "platform/failure_reason.h"
#include "platform/file_faults.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kovu {

namespace {
constexpr int kOpenFlags = O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // the umask decides the rest

// Notes errno as the reason of a failure and gives `result` back, for return lines.
template <class T>
T failed(T result) {
  failure_note_errno(errno);
  return result;
}

constexpr const char* kNotRegularFile = "not a regular file";

// Opens without waiting (a FIFO opened for reading would wait for a writer) and keeps
// only a regular file, put back to blocking mode. -2 with errno EISDIR or ENODEV when
// the path names something else, -1 with errno when the system refuses.
int open_regular(const std::string& path, int access) {
  int fd;
  do {
    fd = ::open(path.c_str(), access | O_NONBLOCK | kOpenFlags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return -2;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Notes why open_regular failed and gives -1.
int open_failed(int result) {
  if (result == -2 && errno == ENODEV) failure_note(kNotRegularFile);
  else failure_note_errno(errno);
  return -1;
}

// A path that exists but names no regular file is refused before anything opens it:
// opening some devices has effects of its own.
bool refused_as_not_regular(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
  if (S_ISDIR(st.st_mode)) failure_note_errno(EISDIR);
  else failure_note(kNotRegularFile);
  return true;
}
// Makes a change the armed fault strikes fail: true with errno set, after moving half
// of a torn call's bytes through `half`; a fault that kills ends the process here.
template <class Half>
bool struck_by(const FileFaultStrike& strike, Half half) {
  if (!strike.fail) return false;
  if (strike.torn) half();
  if (strike.kill) ::raise(SIGKILL);
  errno = strike.error_number;
  return true;
}
// Counts one change; true when it is to fail. `fd` and `length_after` tell whether
// the change makes its file longer (see file_fault_count_change).
template <class Half>
bool injected_fault(int fd, int64_t length_after, Half half) {
  return struck_by(file_fault_count_change(fd, length_after), half);
}
bool injected_fault(int fd = -1, int64_t length_after = -1) {
  return injected_fault(fd, length_after, [] {});
}
}  // namespace

int file_open_existing(const std::string& path, bool* read_only) {
  if (refused_as_not_regular(path)) return -1;
  int fd = open_regular(path, O_RDWR);
  if (fd >= 0) {
    // A file nobody may write is read-only even for a user (root) whom the system
    // would let write it, as the read-only attribute was on the systems these tables
    // come from.
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      ::close(fd);
      fd = open_regular(path, O_RDONLY);
      if (fd < 0) return open_failed(fd);
      if (read_only) *read_only = true;
      return fd;
    }
    if (read_only) *read_only = false;
    return fd;
  }
  if (fd == -2 || (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY))
    return open_failed(fd);
  fd = open_regular(path, O_RDONLY);
  if (fd < 0) return open_failed(fd);
  if (read_only) *read_only = true;
  return fd;
}

int file_create_new(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? failed(-1) : fd;
}

int file_create_fresh(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failed(-1);
  return file_create_new(path);
}

int file_close(int fd) {
  if (fd < 0) return -1;
  file_read_ahead(fd, false);
  return ::close(fd) == 0 || errno == EINTR ? 0 : failed(-1);
}

int64_t file_length(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return failed(int64_t{-1});
  return static_cast<int64_t>(st.st_size);
}

namespace {
// Moves count bytes at an offset with pread or pwrite, over short transfers and EINTR.
template <class Transfer, class Pointer>
int64_t transfer_all(Transfer transfer, int fd, int64_t offset, Pointer buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = transfer(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      failure_note_errno(errno);
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}
}  // namespace

namespace {

// The read-ahead of a descriptor: four windows, the least recently used replaced, so
// that a walk that leaves its run of pages for pages elsewhere (a tree's upper pages,
// a second run that an index build wrote beside the first) and comes back finds the
// run still there. Every kMeasure window reads the size is looked at again: halved when
// the windows served few reads, doubled when they served most of their pages.
constexpr size_t kFirstWindow = 64 << 10, kLargestWindow = 512 << 10,
                 kSmallestWindow = 8 << 10;
constexpr int kMeasure = 8;
constexpr int kWindows = 4;
constexpr int kBackShare = 8;
constexpr int kPlainReads = 256;  // plain reads before a window is tried again

struct Window {
  std::vector<unsigned char> bytes;
  int64_t start = 0, length = 0;  // what `bytes` holds of the file; length 0 none
  uint64_t used = 0;              // when it last served, by the descriptor's clock
};

struct ReadAhead {
  int fd = -1;
  size_t size = kFirstWindow;  // 0: plain reads for now
  Window windows[kWindows];
  uint64_t clock = 0;
  int64_t window_reads = 0, served_bytes = 0;  // since the size was last looked at
  int plain_reads = 0;
};
ReadAhead read_aheads[4];
int read_aheads_on = 0;

ReadAhead* read_ahead_of(int fd) {
  if (read_aheads_on == 0 || fd < 0) return nullptr;
  for (ReadAhead& r : read_aheads)
    if (r.fd == fd) return &r;
  return nullptr;
}

void resize_windows(ReadAhead& r) {
  int64_t read_bytes = r.window_reads * static_cast<int64_t>(r.size);
  if (r.served_bytes * 8 < read_bytes) r.size /= 2;  // under an eighth used
  else if (r.served_bytes * 2 >= read_bytes && r.size < kLargestWindow) r.size *= 2;
  if (r.size < kSmallestWindow) r.size = 0;
  r.window_reads = r.served_bytes = 0;
}

// Serves the read from a window, reading one when both miss; false when it is left
// to a plain read (windows shrank away, or reading one failed).
bool read_ahead_serve(ReadAhead& r, int64_t offset, unsigned char* out, size_t count,
                      int64_t* got) {
  const auto count64 = static_cast<int64_t>(count);
  Window* hit = nullptr;
  for (Window& w : r.windows)
    if (w.length > 0 && offset >= w.start && offset + count64 <= w.start + w.length) hit = &w;
  if (!hit) {
    if (r.size == 0) {
      if (++r.plain_reads < kPlainReads) return false;
      r.plain_reads = 0;
      r.size = kSmallestWindow;
    }
    if (r.size < 4 * count) return false;
    hit = &r.windows[0];
    for (Window& w : r.windows)
      if (w.used < hit->used) hit = &w;
    hit->bytes.resize(r.size);
    // A window starts a little before the read: a walk steps back a page or two now
    // and then (an index's pages lie only roughly in its order).
    int64_t start = offset - static_cast<int64_t>(r.size / kBackShare);
    start = start < 0 ? 0 : start & ~int64_t{4095};
    int64_t n = transfer_all(::pread, r.fd, start, hit->bytes.data(), r.size);
    hit->length = 0;
    if (n <= offset - start) return false;
    hit->start = start;
    hit->length = n;
    if (++r.window_reads >= kMeasure) resize_windows(r);
  }
  int64_t available = hit->start + hit->length - offset;
  int64_t take = count64 < available ? count64 : available;
  std::memcpy(out, hit->bytes.data() + (offset - hit->start), static_cast<size_t>(take));
  hit->used = ++r.clock;
  r.served_bytes += take;
  *got = take;
  return true;
}

}  // namespace

void file_read_ahead(int fd, bool on) {
  ReadAhead* r = read_ahead_of(fd);
  if (!on) {
    if (!r) return;
    *r = ReadAhead{};
    --read_aheads_on;
    return;
  }
  if (r || fd < 0) return;
  for (ReadAhead& free : read_aheads)
    if (free.fd < 0) {
      free = ReadAhead{};
      free.fd = fd;
      ++read_aheads_on;
      return;
    }
}

void file_read_ahead_drop(int fd) {
  if (ReadAhead* r = read_ahead_of(fd))
    for (Window& w : r->windows) w.length = 0;
}

int64_t file_read_at(int fd, int64_t offset, void* buffer, size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  if (ReadAhead* r = read_ahead_of(fd)) {
    int64_t got = 0;
    if (read_ahead_serve(*r, offset, out, count, &got)) return got;
  }
  return transfer_all(::pread, fd, offset, out, count);
}

int64_t file_read_at_quietly(int fd, int64_t offset, void* buffer, size_t count, int* error) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      *error = errno;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t file_write_at(int fd, int64_t offset, const void* buffer, size_t count) {
  file_read_ahead_drop(fd);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  int64_t torn = 0;
  if (injected_fault(fd, offset + static_cast<int64_t>(count),
                     [&] { torn = transfer_all(::pwrite, fd, offset, bytes, count / 2); })) {
    failure_note_errno(errno);
    return torn > 0 ? torn : -1;
  }
  return transfer_all(::pwrite, fd, offset, bytes, count);
}

int file_truncate(int fd, int64_t length) {
  file_read_ahead_drop(fd);
  if (injected_fault(fd, length)) return failed(-1);
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : failed(-1);
}

int file_sync(int fd) {
  if (injected_fault()) return failed(-1);
  return ::fsync(fd) == 0 ? 0 : failed(-1);
}

int file_delete(const std::string& path) {
  if (struck_by(file_fault_count_delete(), [] {})) return failed(-1);
  if (::unlink(path.c_str()) == 0) return 0;
  // A file already gone is no reason worth showing for whatever fails next.
  return errno == ENOENT ? -1 : failed(-1);
}

int file_rename(const std::string& from, const std::string& to) {
  if (injected_fault()) return failed(-1);
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : failed(-1);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directory_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_is_read_only(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0;
}

bool file_identity(const std::string& path, FileIdentity* identity) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool file_identity(int fd, FileIdentity* identity) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

std::string last_error_text() { return std::strerror(errno); }

}  // namespace kovu
