// See file_replace.h.
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure_reason.h"

namespace kovu {

int directory_sync(const std::string& directory) {
  std::string path = directory.empty() ? "." : directory;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure_note_errno(errno);
    return -1;
  }
  int result = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) {
    failure_note_errno(errno);
    result = -1;
  }
  ::close(fd);
  return result;
}

int file_copy_permissions(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0 || ::chmod(to.c_str(), st.st_mode & 07777) != 0) {
    failure_note_errno(errno);
    return -1;
  }
  return 0;
}

int file_give_new_file_permissions(const std::string& path) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::chmod(path.c_str(), 0666 & ~mask) != 0) {
    failure_note_errno(errno);
    return -1;
  }
  return 0;
}

std::string file_real_path(const std::string& path) {
  // realpath gives memory of malloc, which is the system's to free.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return path;
  return real.get();
}

}  // namespace kovu
