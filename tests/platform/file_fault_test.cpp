// The fault hook of the file layer: which changes it counts, which of them it fails and
// with what reason, what a torn write leaves in the file, and a full disk that refuses
// only the changes that need room.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/failure_reason.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

class FileFaultTest : public ::testing::Test {
 protected:
  void TearDown() override { file_fault_set(FileFault{}); }
  testing::TempDir dir;
};

TEST_F(FileFaultTest, CountsWritesCutsSyncsAndRenamesAndFailsTheChosenOnes) {
  std::string path = dir.file("f");
  int fd = file_create_new(path);
  ASSERT_GE(fd, 0);
  struct Case {
    FileFault fault;
    // Results of: write, write, truncate, sync, rename (1 = failed).
    int failed[5];
  } cases[] = {
      {{0, 1, ENOSPC, false, false}, {0, 0, 0, 0, 0}},
      {{2, 1, ENOSPC, false, false}, {0, 1, 0, 0, 0}},
      {{3, 0, EIO, false, false}, {0, 0, 1, 1, 1}},
      {{1, 2, ENOSPC, false, false}, {1, 1, 0, 0, 0}},
      {{4, 1, EIO, false, false}, {0, 0, 0, 1, 0}},
      {{5, 1, EIO, false, false}, {0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.fault.first) + " count " +
                 std::to_string(c.fault.count));
    file_fault_set(c.fault);
    failure_clear();
    int results[5] = {
        file_write_at(fd, 0, "abcd", 4) != 4,
        file_write_at(fd, 4, "efgh", 4) != 4,
        file_truncate(fd, 6) != 0,
        file_sync(fd) != 0,
        file_rename(path, path + "2") != 0,
    };
    if (!results[4]) {
      ASSERT_EQ(file_rename(path + "2", path), 0);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(results[i], c.failed[i]) << "call " << i + 1;
    EXPECT_GE(file_fault_calls(), 5);
    bool any = false;
    for (int f : c.failed) any = any || f;
    if (any) {
      EXPECT_EQ(failure_reason(), c.fault.error_number == ENOSPC ? "No space left on device"
                                                                 : "Input/output error");
    }
  }
  file_close(fd);
}

TEST_F(FileFaultTest, ATornWriteMovesHalfItsBytes) {
  std::string path = dir.file("t");
  int fd = file_create_new(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(file_write_at(fd, 0, "........", 8), 8);
  file_fault_set({1, 1, ENOSPC, true, false});
  EXPECT_EQ(file_write_at(fd, 0, "ABCDEFGH", 8), 4);
  file_close(fd);
  auto bytes = testing::read_file(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ABCD....");
}

TEST(FileFaults, AFullDiskRefusesOnlyWhatNeedsRoomAndAnErrorStrikesOnce) {
  testing::TempDir dir;
  int fd = file_create_new(dir.file("f"));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(file_write_at(fd, 0, "abcdef", 6), 6);

  file_fault_set({.first = 2, .count = 0, .error_number = ENOSPC, .growth_only = true});
  EXPECT_EQ(file_write_at(fd, 6, "g", 1), 1) << "change 1 comes before the fault";
  failure_clear();
  EXPECT_EQ(file_write_at(fd, 7, "h", 1), -1) << "growing the file";
  EXPECT_EQ(failure_reason(), "No space left on device");
  EXPECT_EQ(file_write_at(fd, 0, "A", 1), 1) << "writing inside the file";
  EXPECT_EQ(file_truncate(fd, 100), -1);
  EXPECT_EQ(file_truncate(fd, 5), 0);
  EXPECT_TRUE(file_fault_struck());
  EXPECT_EQ(file_fault_calls(), 5);
  file_fault_set(FileFault{});
  EXPECT_EQ(file_write_at(fd, 5, "xyz", 3), 3);

  file_fault_set({.first = 2, .error_number = EIO});
  EXPECT_EQ(file_write_at(fd, 0, "1", 1), 1);
  EXPECT_EQ(file_write_at(fd, 0, "2", 1), -1);
  EXPECT_EQ(file_write_at(fd, 0, "3", 1), 1);
  file_fault_set(FileFault{});
  EXPECT_EQ(testing::read_file(dir.file("f")), (std::vector<uint8_t>{'3', 'b', 'c', 'd', 'e', 'x', 'y', 'z'}));
  file_close(fd);
}

TEST_F(FileFaultTest, DeletionsCountWhenAskedAndKeepTheirFileWhenTheyFail) {
  std::string path = dir.file("d");
  for (bool deletes : {false, true}) {
    SCOPED_TRACE(deletes ? "deletions counted" : "deletions not counted");
    int fd = file_create_fresh(path);
    ASSERT_GE(fd, 0);
    file_close(fd);
    file_fault_set({.first = 1, .error_number = EIO, .deletes = deletes});
    EXPECT_EQ(file_delete(path), deletes ? -1 : 0);
    EXPECT_EQ(file_exists(path), deletes);
    EXPECT_EQ(file_fault_calls(), deletes ? 1 : 0);
    EXPECT_EQ(file_fault_struck(), deletes);
  }
}

}  // namespace
}  // namespace kovu
