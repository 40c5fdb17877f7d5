// The header's table-flags byte: bits ORed in and the others kept, under the append
// lock (another program holding it keeps the byte as it was until the wait is given
// up or the lock is let go), never on a read-only table; and an area turned read-only
// refuses every write from then on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/lock_wait.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::Child;
using testing::field_spec;
using testing::helper_path;
using testing::read_file;
using testing::write_file;

class TableFlags : public testing::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    file = make_table("t.dbf", {field_spec("NAME", 'C', 8)}, {" one", " two"});
  }
  void TearDown() override {
    lock_wait_install(nullptr);
    TableTest::TearDown();
  }
  void set_byte(uint8_t value) {
    std::vector<uint8_t> bytes = read_file(file);
    bytes[28] = value;
    write_file(file, bytes);
  }
  std::string file;
};

TEST_F(TableFlags, BitsAreOredIntoWhatTheFileHolds) {
  struct Case {
    uint8_t before, bits, after;
  } cases[] = {{0x00, 0x01, 0x01}, {0x02, 0x01, 0x03}, {0x07, 0x01, 0x07}, {0x04, 0x01, 0x05}};
  for (const Case& c : cases) {
    set_byte(c.before);
    std::vector<uint8_t> original = read_file(file);
    int area = table_open(file);
    ASSERT_GE(area, 0);
    EXPECT_EQ(table_header_flags(area), c.before);
    // Another program's change since the open counts: the byte is read again.
    set_byte(static_cast<uint8_t>(c.before | 0x80));
    ASSERT_EQ(table_set_header_flags(area, c.bits), 0);
    EXPECT_EQ(table_header_flags(area), c.after | 0x80);
    EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
    ASSERT_EQ(table_close(area), 0);
    std::vector<uint8_t> now = read_file(file);
    EXPECT_EQ(now[28], c.after | 0x80);
    // Nothing else moved but the update date (bytes 1 to 3) the close may write.
    ASSERT_EQ(now.size(), original.size());
    for (size_t i = 0; i < now.size(); ++i)
      if (i != 28 && (i < 1 || i > 3)) {
        EXPECT_EQ(now[i], original[i]) << "byte " << i;
      }
  }
}

TEST_F(TableFlags, WaitsForTheAppendLockOfAnotherProgram) {
  int area = table_open(file);
  ASSERT_GE(area, 0);
  Child holder({helper_path("table_lock_holder"), file, "0"});
  ASSERT_EQ(holder.read_line(), "locked");
  lock_wait_install([](const char*, int64_t waited) { return waited < 200; });
  failure_clear();
  EXPECT_EQ(table_set_header_flags(area, 0x01), kLockGivenUp);
  EXPECT_EQ(read_file(file)[28], 0);
  holder.close_input();
  ASSERT_EQ(holder.read_line(), "released");
  EXPECT_EQ(table_set_header_flags(area, 0x01), 0);
  EXPECT_EQ(read_file(file)[28], 1);
  holder.wait();
}

TEST_F(TableFlags, AHeldLockIsKeptAndNotTakenTwice) {
  int area = table_open(file);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_lock(area, -1, true), 0);
  ASSERT_EQ(table_set_header_flags(area, 0x01), 0);
  EXPECT_EQ(table_area(area)->lock_state, kWholeFileLock);
  EXPECT_TRUE(testing::region_locked(file, kLockBase, 1));
  table_unlock(area, -1);
}

TEST_F(TableFlags, ReadOnlyTablesAreNotMarked) {
  chmod(file.c_str(), 0444);
  int area = table_open(file);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_read_only(area), 1);
  failure_clear();
  EXPECT_EQ(table_set_header_flags(area, 0x01), -1);
  EXPECT_EQ(failure_reason(), "the table is read-only");
  table_close(area);
  chmod(file.c_str(), 0644);
  EXPECT_EQ(read_file(file)[28], 0);
}

TEST_F(TableFlags, AnAreaMadeReadOnlyRefusesWrites) {
  int area = table_open(file);
  ASSERT_GE(area, 0);
  std::vector<uint8_t> before = read_file(file);
  ASSERT_EQ(table_make_read_only(area), 0);
  EXPECT_EQ(table_read_only(area), 1);
  EXPECT_EQ(table_writable(area), nullptr);
  ASSERT_EQ(table_go(area, 1), 0);
  table_area(area)->record[1] = 'X';
  EXPECT_LT(table_write_record(area, 1), 0);
  EXPECT_LT(table_write_record(area, 0), 0);
  EXPECT_EQ(table_set_header_flags(area, 0x01), -1);
  EXPECT_EQ(table_exclusive_begin(area), -1);
  table_close(area);
  EXPECT_EQ(read_file(file), before);
}

}  // namespace
}  // namespace kovu
