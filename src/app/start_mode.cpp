// The start-mode word in the user's configuration directory. See start_mode.h.
#include "app/start_mode.h"

#include "base/byte_order.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

std::string start_mode_path() {
  std::string dir = user_config_directory();
  return dir.empty() ? std::string() : dir + "/start-mode";
}

uint16_t read_start_mode(const std::string& path, bool toggle) {
  auto refuse = [] {
    console_write("Error opening file.\n");
    return kDeliveredStartMode;
  };
  if (path.empty()) return refuse();
  uint16_t word = kDeliveredStartMode;
  if (file_exists(path)) {
    bool read_only = false;
    int fd = file_open_existing(path, &read_only);
    if (fd < 0 || (toggle && read_only)) {
      if (fd >= 0) file_close(fd);
      return refuse();
    }
    unsigned char bytes[2];
    if (file_read_at(fd, 0, bytes, 2) == 2) word = get_le16(bytes);
    file_close(fd);
  }
  if (!toggle) return word;
  word = word == 0 ? 1 : 0;
  if (make_directories(directory_of(path)) != 0) return refuse();
  // Written beside and renamed over, so a crash never leaves half a word.
  std::string temporary = path + ".new";
  int fd = file_create_fresh(temporary);
  if (fd < 0) return refuse();
  unsigned char bytes[2];
  put_le16(bytes, word);
  bool ok = file_write_at(fd, 0, bytes, 2) == 2;
  ok = file_close(fd) == 0 && ok;
  if (!ok || file_rename(temporary, path) != 0) {
    file_delete(temporary);
    return refuse();
  }
  return word;
}

}  // namespace kovu
