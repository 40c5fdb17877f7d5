// Read-ahead of a descriptor: every read gives what a plain read gives, in file order,
// jumping about and at the end of the file; and nothing read ahead outlives a write, a
// truncation or an unlock of the descriptor, after which another program may have
// changed the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

constexpr int kPage = 1024;

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("pages");
    fd = file_create_new(path);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> bytes(kPages * kPage + 100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / kPage);
    ASSERT_EQ(file_write_at(fd, 0, bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
    other = ::open(path.c_str(), O_RDWR);  // another program's description of the file
    ASSERT_GE(other, 0);
  }
  void TearDown() override {
    file_read_ahead(fd, false);
    file_close(fd);
    ::close(other);
  }
  // A read through the read-ahead next to a plain one through the other descriptor.
  void expect_same(int64_t offset, size_t count) {
    std::vector<unsigned char> got(count, 0xEE), want(count, 0xEE);
    int64_t n = file_read_at(fd, offset, got.data(), count);
    ssize_t m = ::pread(other, want.data(), count, offset);
    ASSERT_EQ(n, m) << "at " << offset;
    EXPECT_EQ(got, want) << "at " << offset;
  }
  static constexpr int kPages = 600;
  testing::TempDir dir;
  std::string path;
  int fd = -1, other = -1;
};

TEST_F(ReadAheadTest, ReadsGiveWhatPlainReadsGive) {
  file_read_ahead(fd, true);
  std::vector<int64_t> offsets;
  // In file order with an upper page every twenty, backwards, far apart, and past the end.
  for (int p = 1; p < kPages; ++p) {
    offsets.push_back(int64_t{p} * kPage);
    if (p % 20 == 0) offsets.push_back(int64_t{kPages - p / 20} * kPage);
  }
  for (int p = kPages - 1; p >= 0; p -= 3) offsets.push_back(int64_t{p} * kPage);
  for (int p = 0; p < kPages; p += 97) offsets.push_back(int64_t{(p * 389) % kPages} * kPage + 13);
  offsets.push_back(int64_t{kPages} * kPage);       // the 100-byte tail: a short read
  offsets.push_back(int64_t{kPages} * kPage + 500);  // past the end: nothing
  for (int64_t offset : offsets) expect_same(offset, kPage);
  expect_same(5, 3 * kPage + 1);
}

TEST_F(ReadAheadTest, NothingReadAheadOutlivesAWriteATruncationOrAnUnlock) {
  file_read_ahead(fd, true);
  expect_same(10 * kPage, kPage);  // the window now holds the pages after page 10
  unsigned char mine[kPage];
  std::fill(mine, mine + kPage, 'a');
  ASSERT_EQ(file_write_at(fd, 11 * kPage, mine, kPage), kPage);
  expect_same(11 * kPage, kPage);

  // Another program's change, made while this one held the region and so seen only after
  // the unlock that let it in.
  ASSERT_EQ(platform_lock(fd, 1000000000, 1, false), kLockGranted);
  expect_same(20 * kPage, kPage);
  std::fill(mine, mine + kPage, 'b');
  ASSERT_EQ(::pwrite(other, mine, kPage, 21 * kPage), kPage);
  ASSERT_EQ(platform_unlock(fd, 1000000000, 1), 0);
  expect_same(21 * kPage, kPage);

  expect_same(30 * kPage, kPage);
  ASSERT_EQ(file_truncate(fd, 31 * kPage + 10), 0);
  expect_same(31 * kPage, kPage);
  expect_same(32 * kPage, kPage);
}

}  // namespace
}  // namespace kovu
