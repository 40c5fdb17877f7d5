// Record, append and whole-file locks: their offsets, what releases what, and real
// processes that hold locks or append at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "engine/table.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::Child;
using testing::field_spec;
using testing::helper_path;
using testing::region_locked;

class TableLocksTest : public testing::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    file = make_table("t.dbf", {field_spec("KEY", 'C', 10), field_spec("COPY", 'C', 10)},
                      {" one", " two", " three"});
  }
  std::unique_ptr<Child> hold(int32_t what) {
    auto child = std::make_unique<Child>(
        std::vector<std::string>{helper_path("table_lock_holder"), file, std::to_string(what)});
    EXPECT_EQ(child->read_line(), "locked");
    return child;
  }
  void release(Child& child) {
    child.close_input();
    EXPECT_EQ(child.read_line(), "released");
  }
  std::string file;
};

// Everything from the lock base up to the share byte at 0x7FFFFFFF, which an open
// table holds all the time.
constexpr int64_t kLockArea = 0x7FFFFFFF - kLockBase;

TEST_F(TableLocksTest, LocksLieAtTheirOffsets) {
  int area = table_open(file);
  ASSERT_GE(area, 0);
  EXPECT_FALSE(region_locked(file, kLockBase, kLockArea));
  EXPECT_TRUE(region_locked(file, 0x7FFFFFFF, 1));
  ASSERT_EQ(table_lock(area, 2, false), 0);
  EXPECT_TRUE(region_locked(file, kLockBase + 2, 1));
  EXPECT_FALSE(region_locked(file, kLockBase + 1, 1));
  EXPECT_FALSE(region_locked(file, kLockBase + 3, 1));
  EXPECT_FALSE(region_locked(file, kLockBase, 1));
  EXPECT_EQ(table_area(area)->locked_record, 2);
  // Locking another record first lets go of this one.
  ASSERT_EQ(table_lock(area, 3, false), 0);
  EXPECT_FALSE(region_locked(file, kLockBase + 2, 1));
  EXPECT_TRUE(region_locked(file, kLockBase + 3, 1));
  ASSERT_EQ(table_lock(area, 0, false), 0);
  EXPECT_TRUE(region_locked(file, kLockBase, 1));
  EXPECT_EQ(table_area(area)->lock_state, kAppendLock);
  EXPECT_EQ(table_lock(area, 0, false), 0);  // held already
  // 0 releases only the append lock, n the record lock whatever its number.
  ASSERT_EQ(table_unlock(area, 0), 0);
  EXPECT_FALSE(region_locked(file, kLockBase, 1));
  EXPECT_TRUE(region_locked(file, kLockBase + 3, 1));
  ASSERT_EQ(table_unlock(area, 77), 0);
  EXPECT_FALSE(region_locked(file, kLockBase + 3, 1));
  EXPECT_EQ(table_area(area)->locked_record, 0);
  // The whole file: a billion bytes from the base, and every request then granted.
  ASSERT_EQ(table_lock(area, 5, false), 0);
  ASSERT_EQ(table_lock(area, -7, false), 0);  // below -1 counts as -1
  EXPECT_EQ(table_area(area)->lock_state, kWholeFileLock);
  EXPECT_EQ(table_area(area)->locked_record, 0);
  EXPECT_TRUE(region_locked(file, kLockBase, 1));
  EXPECT_TRUE(region_locked(file, kLockBase + 999999999, 1));
  EXPECT_FALSE(region_locked(file, kLockBase + 1000000000, 1));
  EXPECT_FALSE(region_locked(file, kLockBase - 1, 1));
  EXPECT_EQ(table_lock(area, 9, false), 0);
  EXPECT_EQ(table_lock(area, 0, false), 0);
  ASSERT_EQ(table_unlock(area, -1), 0);
  EXPECT_FALSE(region_locked(file, kLockBase, kLockArea));
  EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
}

// A record on the screen stays free: reading locks nothing, and a write holds its
// record's lock (or, for an append, the new record's and the append lock) only while
// it writes. A lock the caller took on purpose stays.
TEST_F(TableLocksTest, ReadingLocksNothingAndWritingOnlyWhileItWrites) {
  int area = table_open(file);
  ASSERT_EQ(table_go(area, 2), 0);
  EXPECT_FALSE(region_locked(file, kLockBase, kLockArea));
  EXPECT_EQ(table_area(area)->locked_record, 0);
  testing::set_record(area, " changed");
  ASSERT_EQ(table_write_record(area, 2), 0);
  ASSERT_EQ(table_write_record(area, 0), 0);
  EXPECT_FALSE(region_locked(file, kLockBase, kLockArea));
  EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
  ASSERT_EQ(table_lock(area, 3, false), 0);
  testing::set_record(area, " mine");
  ASSERT_EQ(table_write_record(area, 3), 0);
  EXPECT_TRUE(region_locked(file, kLockBase + 3, 1));
  EXPECT_EQ(table_area(area)->locked_record, 3);
  const char* expected[] = {" one", " changed", " mine", " changed"};
  ASSERT_EQ(table_record_count(area), 4);
  for (int32_t n = 1; n <= 4; ++n) {
    ASSERT_EQ(table_go(area, n), 0);
    EXPECT_EQ(testing::record_text(area).substr(0, 9), std::string(expected[n - 1]).append(9, ' ').substr(0, 9));
  }
  ASSERT_EQ(table_close(area), 0);
}

TEST_F(TableLocksTest, ARecordLockOfAnotherProcessRefusesThenIsGranted) {
  auto holder = hold(2);
  int area = table_open(file);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_lock(area, 2, false), -2);
  EXPECT_EQ(table_area(area)->locked_record, 0);
  EXPECT_EQ(table_lock(area, 1, false), 0);  // other records are free
  EXPECT_EQ(table_lock(area, 0, false), 0);  // and so is the append lock
  release(*holder);
  EXPECT_EQ(table_lock(area, 2, false), 0);
  EXPECT_EQ(table_area(area)->locked_record, 2);
}

// Another program's RLOCK on a record (its user editing it) does not hold up a
// program that only shows it.
TEST_F(TableLocksTest, ARecordLockedElsewhereIsReadAtOnce) {
  auto holder = hold(3);
  int area = table_open(file);
  EXPECT_EQ(table_go(area, 3), 0);
  EXPECT_EQ(testing::record_text(area).substr(0, 6), " three");
  release(*holder);
}

TEST_F(TableLocksTest, ARewriteWaitsForTheRecordLockAndReadsUnderIt) {
  int area = table_open(file);
  ASSERT_EQ(table_go(area, 2), 0);
  ASSERT_EQ(table_unlock(area, -1), 0);
  auto holder = hold(2);
  testing::set_record(area, " changed");
  std::atomic<int> rc{-5};
  std::thread writer([&] { rc = table_write_record(area, 2); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(rc.load(), -5);
  EXPECT_EQ(testing::read_file(file)[97 + 21 + 1], 't');  // " two" still there
  release(*holder);
  writer.join();
  EXPECT_EQ(rc.load(), 0);
  EXPECT_EQ(table_area(area)->locked_record, 0);
  std::vector<uint8_t> image = testing::read_file(file);
  EXPECT_EQ(std::string(image.begin() + 97 + 21, image.begin() + 97 + 30), " changed ");
}

TEST_F(TableLocksTest, AWholeFileLockElsewhereRefusesEveryLock) {
  int area = table_open(file);
  ASSERT_GE(area, 0);
  auto holder = hold(-1);
  EXPECT_EQ(table_lock(area, 1, false), -2);
  EXPECT_EQ(table_lock(area, 0, false), -2);
  EXPECT_EQ(table_lock(area, -1, false), -2);
  EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
  release(*holder);
  EXPECT_EQ(table_lock(area, -1, false), 0);
}

TEST_F(TableLocksTest, OpeningWaitsForTheAppendLock) {
  auto holder = hold(0);
  std::atomic<int> area{-5};
  std::thread opener([&] { area = table_open(file); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(area.load(), -5);
  release(*holder);
  opener.join();
  EXPECT_GE(area.load(), 0);
}

TEST_F(TableLocksTest, EightProcessesAppendingAtOnceLoseNothing) {
  constexpr int kProcesses = 8, kEach = 1000;
  file = make_table("many.dbf", {field_spec("KEY", 'C', 10), field_spec("COPY", 'C', 10)}, {});
  std::vector<std::unique_ptr<Child>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(std::make_unique<Child>(std::vector<std::string>{
        helper_path("table_appender"), file, std::to_string(p), std::to_string(kEach)}));
    ASSERT_EQ(children.back()->read_line(), "ready");
  }
  for (auto& c : children) c->close_input();
  for (auto& c : children) {
    EXPECT_EQ(c->read_line(), "appended 0");
    EXPECT_EQ(c->wait(), 0);
  }
  std::vector<uint8_t> image = testing::read_file(file);
  EXPECT_EQ(testing::get_u32(image, 4), static_cast<uint32_t>(kProcesses * kEach));
  EXPECT_EQ(image.back(), 0x1A);
  int area = table_open(file);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_record_count(area), kProcesses * kEach);
  std::map<int, int> last_of_process;  // each process's records come in its order
  for (int32_t n = 1; n <= kProcesses * kEach; ++n) {
    ASSERT_EQ(table_go(area, n), 0);
    std::string r = testing::record_text(area);
    ASSERT_EQ(r[0], ' ') << n;
    ASSERT_EQ(r.substr(1, 10), r.substr(11, 10)) << "record " << n << " is torn";
    int p = std::stoi(r.substr(2, 2)), k = std::stoi(r.substr(5, 5));
    ASSERT_EQ(k, last_of_process[p] + 1) << "record " << n;
    last_of_process[p] = k;
  }
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(last_of_process[p], kEach);
}

}  // namespace
}  // namespace kovu

namespace kovu {
namespace {

// Reading a record, changing one field and writing it back under one hold: another
// program's change to the other field, made while this one waited for the record's
// lock, is read after the wait and kept. A lock held before the hold stays after it.
TEST_F(TableLocksTest, ARecordHeldWhileChangedKeepsAnotherProgramsChange) {
  int area = table_open(file);
  ASSERT_GE(area, 0);
  const WorkArea* wa = table_area(area);
  const int64_t record2 = wa->header_length + wa->record_length;
  {
    testing::ChangeWhileWaiting other(file, 2, record2 + 11, "theirs    ");
    ASSERT_EQ(table_go(area, 2), kMoved);  // read before the hold: what a screen shows
    TableRecordHold hold(area, 2);
    ASSERT_EQ(hold.result, kLockGranted);
    EXPECT_TRUE(other.changed());
    ASSERT_EQ(table_go(area, 2), kMoved);
    std::memcpy(table_area(area)->record + 1, "ours      ", 10);
    ASSERT_EQ(table_write_record(area, 2), kRecordWritten);
    EXPECT_TRUE(region_locked(file, kLockBase + 2, 1));  // until the hold goes
  }
  EXPECT_FALSE(region_locked(file, kLockBase + 2, 1));
  ASSERT_EQ(table_go(area, 2), kMoved);
  EXPECT_EQ(testing::record_text(area), " ours      theirs    ");

  // Locks held already are the caller's: the hold leaves them as they were.
  for (int32_t held : {2, -1}) {
    SCOPED_TRACE(held);
    ASSERT_EQ(table_lock(area, held, false), kLockGranted);
    { TableRecordHold hold(area, 2); EXPECT_EQ(hold.result, kLockGranted); }
    EXPECT_TRUE(region_locked(file, kLockBase + 2, 1));
    ASSERT_EQ(table_unlock(area, -1), 0);
  }
  table_close(area);
}

}  // namespace
}  // namespace kovu
