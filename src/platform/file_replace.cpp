// See file_replace.h.
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovu {

int directory_sync(const std::string& directory) {
  std::string path = directory.empty() ? "." : directory;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
  ::close(fd);
  return result;
}

int file_copy_permissions(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return -1;
  return ::chmod(to.c_str(), st.st_mode & 07777) == 0 ? 0 : -1;
}

std::string file_real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out = real;
  std::free(real);
  return out;
}

}  // namespace kovu
