// Test helpers for the table layer. See table_files.h.
#include "support/table_files.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/lock_wait_hook.h"
#include "platform/clock.h"
#include "platform/file_lock.h"

namespace kovu::testing {

FieldSpec field_spec(const char* name, char type, int length, int decimals) {
  FieldSpec f{};
  std::strncpy(f.name, name, sizeof f.name - 1);
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  return f;
}

int open_descriptor_count() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;  // the directory's own descriptor
}

uint16_t get_u16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void put_u16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::vector<uint8_t> dbf_image(const std::vector<FieldSpec>& fields,
                               const std::vector<std::string>& records) {
  size_t header_length = 32 * (fields.size() + 1) + 1;
  std::vector<uint8_t> image(header_length, 0);
  image[0] = 0x03;
  image[1] = 124;
  image[2] = 1;
  image[3] = 2;
  int record_length = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = image.data() + 32 + 32 * i;
    std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[16] = fields[i].length & 0xFF;
    d[17] = fields[i].type == 'C' ? fields[i].length >> 8 : fields[i].decimals;
    record_length += fields[i].length;
  }
  image[header_length - 1] = 0x0D;
  put_u32(image, 4, static_cast<uint32_t>(records.size()));
  put_u16(image, 8, static_cast<uint16_t>(header_length));
  put_u16(image, 10, static_cast<uint16_t>(record_length));
  for (const std::string& r : records) {
    std::string padded = r;
    padded.resize(record_length, ' ');
    image.insert(image.end(), padded.begin(), padded.end());
  }
  image.push_back(0x1A);
  return image;
}

std::string record_text(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return std::string();
  return std::string(reinterpret_cast<char*>(wa->record), wa->record_length);
}

void set_record(int area, const std::string& text) {
  WorkArea* wa = table_area(area);
  if (!wa) return;
  std::string padded = text;
  padded.resize(wa->record_length, ' ');
  std::memcpy(wa->record, padded.data(), wa->record_length);
}

bool region_locked(const std::string& path, int64_t offset, int64_t length) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = platform_lock_held_elsewhere(fd, offset, length) == 1;
  ::close(fd);
  return held;
}

void TableTest::SetUp() {
  engine_shutdown();
  platform_set_today_for_tests({2024, 6, 15});
  descriptors_ = open_descriptor_count();
}

void TableTest::TearDown() {
  engine_shutdown();
  platform_set_today_for_tests({0, 0, 0});
  EXPECT_EQ(open_descriptor_count(), descriptors_) << "a descriptor was left open";
}

std::string TableTest::make_table(const std::string& name, const std::vector<FieldSpec>& fields,
                                  const std::vector<std::string>& records) {
  std::string p = path(name);
  write_file(p, dbf_image(fields, records));
  return p;
}

std::string helper_path(const std::string& name) {
  return std::string(KOVU_BINARY_DIR) + "/test-helpers/" + name;
}

Child::Child(const std::vector<std::string>& argv) {
  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
}

Child::~Child() {
  close_input();
  if (pid_ > 0) wait();
  if (out_ >= 0) ::close(out_);
}

std::string Child::read_line() {
  for (;;) {
    size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    char buffer[256];
    ssize_t n = out_ >= 0 ? ::read(out_, buffer, sizeof buffer) : 0;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string rest;
      rest.swap(pending_);
      return rest;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

void Child::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

int Child::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
ChangeWhileWaiting* waiting_change = nullptr;
}

ChangeWhileWaiting::ChangeWhileWaiting(const std::string& path, int32_t recno,
                                       int64_t file_offset, const std::string& text)
    : path_(path),
      offset_(file_offset),
      text_(text),
      holder_({helper_path("table_lock_holder"), path, std::to_string(recno)}) {
  EXPECT_EQ(holder_.read_line(), "locked");
  waiting_change = this;
  lock_wait_install(&ChangeWhileWaiting::on_wait);
}

ChangeWhileWaiting::~ChangeWhileWaiting() {
  lock_wait_install(nullptr);
  waiting_change = nullptr;
  holder_.close_input();
  holder_.wait();
}

bool ChangeWhileWaiting::on_wait(const char* what, int64_t) {
  ChangeWhileWaiting* self = waiting_change;
  if (!what || !self || self->changed_) return true;
  int fd = ::open(self->path_.c_str(), O_WRONLY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, self->text_.data(), self->text_.size(), self->offset_),
            static_cast<ssize_t>(self->text_.size()));
  ::close(fd);
  self->changed_ = true;
  self->holder_.close_input();
  EXPECT_EQ(self->holder_.read_line(), "released");
  return true;
}

}  // namespace kovu::testing
