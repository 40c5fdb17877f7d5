// Byte-range locks by the descriptor's access mode: a descriptor opened for writing
// holds its region exclusively, one opened read-only holds it shared (it cannot hold a
// write lock). Two opens of one file are two holders, as two programs would be.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kovu {
namespace {

constexpr int64_t kAt = 1000000000;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("f");
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  int open_as(int mode) {
    int fd = ::open(path.c_str(), mode);
    EXPECT_GE(fd, 0);
    fds.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds) ::close(fd);
  }
  testing::TempDir dir;
  std::string path;
  std::vector<int> fds;
};

TEST_F(FileLockTest, TheKindOfLockFollowsTheDescriptorsAccessMode) {
  struct Case {
    const char* what;
    int holder, other;
    LockResult other_gets;
  } cases[] = {
      {"written, then written", O_RDWR, O_RDWR, kLockRefused},
      {"written, then read", O_RDWR, O_RDONLY, kLockRefused},
      {"read, then written", O_RDONLY, O_RDWR, kLockRefused},
      {"read, then read: shared", O_RDONLY, O_RDONLY, kLockGranted},
      {"write only, then read", O_WRONLY, O_RDONLY, kLockRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int holder = open_as(c.holder), other = open_as(c.other);
    ASSERT_EQ(platform_lock(holder, kAt, 1, false), kLockGranted);
    EXPECT_EQ(platform_lock(other, kAt, 1, false), c.other_gets);
    EXPECT_EQ(platform_lock_held_elsewhere(other, kAt, 1), 1);
    ASSERT_EQ(platform_unlock(holder, kAt, 1), 0);
    if (c.other_gets == kLockGranted) {
      ASSERT_EQ(platform_unlock(other, kAt, 1), 0);
    }
    // Once let go, the other takes it.
    EXPECT_EQ(platform_lock(other, kAt, 1, false), kLockGranted);
    ASSERT_EQ(platform_unlock(other, kAt, 1), 0);
  }
}

TEST_F(FileLockTest, AClosedDescriptorFailsRatherThanTakingALock) {
  int fd = open_as(O_RDWR);
  ::close(fd);
  fds.pop_back();
  EXPECT_EQ(platform_lock(fd, kAt, 1, false), kLockFailed);
}

}  // namespace
}  // namespace kovu
