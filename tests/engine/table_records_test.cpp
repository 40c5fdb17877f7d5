// Reading, appending and rewriting records; the bell on a read-only table; the update
// date written back at close.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bell.h"
#include "engine/table.h"
#include "engine/table_order.h"
#include "platform/clock.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::get_u32;
using testing::read_file;
using testing::record_text;
using testing::set_record;

int bells = 0;
void count_bell() { ++bells; }

class TableRecordsTest : public testing::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    bells = 0;
    bell_install(count_bell);
  }
  void TearDown() override {
    bell_install(nullptr);
    TableTest::TearDown();
  }
  // A table of one C6 field with the given records, opened.
  int open_table(const std::vector<std::string>& records) {
    file = make_table("t.dbf", {field_spec("NAME", 'C', 6)}, records);
    return table_open(file);
  }
  std::string file;
};

TEST_F(TableRecordsTest, GoReadsTheRecordAsStored) {
  int area = open_table({" alpha", "*beta", " gamma"});
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_go(area, 2), 0);
  EXPECT_EQ(record_text(area), "*beta  ");
  EXPECT_EQ(table_recno(area), 2);
  EXPECT_EQ(table_go(area, 3), 0);
  EXPECT_EQ(record_text(area), " gamma ");
  EXPECT_EQ(table_area(area)->record[7], '\0');
}

TEST_F(TableRecordsTest, GoOutsideTheTableBlanksAndKeepsThePosition) {
  int area = open_table({" alpha", " beta"});
  ASSERT_EQ(table_go(area, 2), 0);
  for (int32_t n : {0, 3, -1, 1000000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(table_go(area, n), 1);
    EXPECT_EQ(record_text(area), std::string(7, ' '));
    EXPECT_EQ(table_area(area)->recno, 2);
  }
  EXPECT_EQ(table_go(-1, 1), -1);
  EXPECT_EQ(table_go(7, 1), -1);
}

// Reads go to the file without taking its length each time; what another program
// appends or cuts away is still what the next read finds: past the count read before,
// the length is taken again, and a record the file no longer holds whole is no record.
TEST_F(TableRecordsTest, ReadsSeeAnotherProgramsAppendsAndTruncations) {
  file = make_table("t.dbf", {field_spec("KEY", 'C', 10), field_spec("COPY", 'C', 10)},
                    {" first     first", " second    second"});
  int area = table_open(file);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_go(area, 2), kMoved);
  EXPECT_EQ(table_go(area, 3), kNoRecord);

  testing::Child appender({testing::helper_path("table_appender"), file, "7", "3"});
  ASSERT_EQ(appender.read_line(), "ready");
  appender.close_input();
  ASSERT_EQ(appender.read_line(), "appended 0");
  ASSERT_EQ(appender.wait(), 0);
  struct Read { int32_t recno; Move result; const char* key; };
  const Read after_append[] = {{5, kMoved, "P07R00003"}, {3, kMoved, "P07R00001"},
                               {6, kNoRecord, nullptr}};
  for (const Read& r : after_append) {
    SCOPED_TRACE(r.recno);
    ASSERT_EQ(table_go(area, r.recno), r.result);
    if (r.key) EXPECT_EQ(record_text(area).substr(1, 9), r.key);
  }
  ASSERT_EQ(table_go(area, 2), kMoved);
  ASSERT_EQ(table_skip(area, 2), kMoved);
  EXPECT_EQ(record_text(area).substr(1, 9), "P07R00002");

  // Cut inside record 4: records 4 and 5 are gone, 3 is whole.
  const WorkArea* wa = table_area(area);
  ASSERT_EQ(truncate(file.c_str(), wa->header_length + 3 * wa->record_length + 5), 0);
  const Read after_cut[] = {{5, kNoRecord, nullptr}, {4, kNoRecord, nullptr},
                            {3, kMoved, "P07R00001"}};
  ASSERT_EQ(table_go(area, 2), kMoved);
  for (const Read& r : after_cut) {
    SCOPED_TRACE(r.recno);
    ASSERT_EQ(table_go(area, r.recno), r.result);
    if (r.key) {
      EXPECT_EQ(record_text(area).substr(1, 9), r.key);
    } else {
      EXPECT_EQ(record_text(area), std::string(21, ' '));
      EXPECT_EQ(table_recno(area), 2) << "a read that finds nothing keeps the position";
    }
  }
  EXPECT_EQ(table_skip(area, 1), kPastEnd);
  ASSERT_EQ(table_go(area, 3), kMoved);
  ASSERT_EQ(truncate(file.c_str(), wa->header_length + 2 * wa->record_length), 0);
  EXPECT_EQ(table_skip(area, -1), kMoved) << "from a record cut away, one back is still there";
  EXPECT_EQ(table_recno(area), 2);
}

TEST_F(TableRecordsTest, AppendsWithZeroAndCountPlusOne) {
  int area = open_table({" alpha"});
  struct Case { int32_t n; const char* text; };
  const Case cases[] = {{0, " two"}, {2 + 1, " three"}, {-5, " four"}, {99, " five"}};
  int32_t count = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    set_record(area, c.text);
    ASSERT_EQ(table_write_record(area, c.n), 0);
    ++count;
    EXPECT_EQ(table_record_count(area), count);
    EXPECT_EQ(table_recno(area), count);
    std::vector<uint8_t> image = read_file(file);
    EXPECT_EQ(image.size(), 33u + 7 * count + 1 + 32);
    EXPECT_EQ(image.back(), 0x1A);
    EXPECT_EQ(get_u32(image, 4), static_cast<uint32_t>(count));
    EXPECT_EQ(get_u32(std::vector<uint8_t>(table_area(area)->header, table_area(area)->header + 12), 4),
              static_cast<uint32_t>(count));
  }
  EXPECT_EQ(table_go(area, 3), 0);
  EXPECT_EQ(record_text(area), " three ");
  EXPECT_EQ(table_go(area, 5), 0);
  EXPECT_EQ(record_text(area), " five  ");
}

TEST_F(TableRecordsTest, AppendToATableWithoutEndMarkOrWithAPartialRecord) {
  file = make_table("t.dbf", {field_spec("NAME", 'C', 6)}, {" one", " two"});
  std::vector<uint8_t> image = read_file(file);
  image.pop_back();            // no 0x1A
  image.push_back('x');        // and a stray byte of a broken append
  testing::write_file(file, image);
  int area = table_open(file);
  set_record(area, " three");
  ASSERT_EQ(table_write_record(area, 0), 0);
  EXPECT_EQ(table_record_count(area), 3);
  image = read_file(file);
  EXPECT_EQ(std::string(image.begin() + 65 + 14, image.end()), " three \x1A");
}

TEST_F(TableRecordsTest, RewriteChangesTheRecordInPlace) {
  int area = open_table({" alpha", " beta"});
  ASSERT_EQ(table_go(area, 1), 0);
  set_record(area, "*omega");
  ASSERT_EQ(table_write_record(area, 1), 0);
  std::vector<uint8_t> image = read_file(file);
  EXPECT_EQ(std::string(image.begin() + 65, image.end()), "*omega  beta  \x1A");
  EXPECT_EQ(table_recno(area), 1);
  // The record lock was held for the write only.
  EXPECT_EQ(table_area(area)->locked_record, 0);
  EXPECT_FALSE(testing::region_locked(file, kLockBase + 1, 1));
  // The old contents went to old_record, where the index layer finds the old keys.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table_area(area)->old_record), 7), " alpha ");
  // Writing record 2 from the buffer as it is rewrites it, not an append.
  ASSERT_EQ(table_write_record(area, 2), 0);
  EXPECT_EQ(table_record_count(area), 2);
  image = read_file(file);
  EXPECT_EQ(std::string(image.begin() + 72, image.end()), "*omega \x1A");
}

TEST_F(TableRecordsTest, AnUnchangedRecordIsNotWritten) {
  int area = open_table({" alpha", " beta"});
  ASSERT_EQ(table_go(area, 2), 0);
  // An old modification time: any write would move it to now.
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
  platform_set_today_for_tests({2030, 1, 1});
  EXPECT_EQ(table_write_record(area, 2), 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // Nothing written, so the update date stays as it was.
  EXPECT_EQ(table_area(area)->header[1], 124);
  ASSERT_EQ(table_close(area), 0);
  EXPECT_EQ(read_file(file)[1], 124);
}

TEST_F(TableRecordsTest, AReadOnlyTableRingsTheBellAndWritesNothing) {
  file = make_table("t.dbf", {field_spec("NAME", 'C', 6)}, {" alpha"});
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  int area = table_open(file);
  ASSERT_GE(area, 0);
  std::vector<uint8_t> before = read_file(file);
  ASSERT_EQ(table_go(area, 1), 0);
  set_record(area, " other");
  EXPECT_EQ(table_write_record(area, 1), -1);
  EXPECT_EQ(table_write_record(area, 0), -1);
  EXPECT_EQ(bells, 2);
  EXPECT_EQ(table_close(area), 0);
  EXPECT_EQ(read_file(file), before);
}

TEST_F(TableRecordsTest, TheDefaultBellIsByteSevenOnStandardOutput) {
  bell_install(nullptr);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  fflush(stdout);
  int saved = dup(1);
  dup2(pipe_fds[1], 1);
  bell_ring();
  dup2(saved, 1);
  close(saved);
  close(pipe_fds[1]);
  char got[8];
  ssize_t n = read(pipe_fds[0], got, sizeof got);
  close(pipe_fds[0]);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(got[0], '\a');
}

TEST_F(TableRecordsTest, AFailedAppendLeavesTheFileAsItWas) {
  int area = open_table({" alpha"});
  std::vector<uint8_t> before = read_file(file);
  // Room for only part of the next record.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = before.size() + 3;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  set_record(area, " second");
  int rc = table_write_record(area, 0);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(rc, -1);
  std::vector<uint8_t> after = read_file(file);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after, before);
  EXPECT_EQ(table_record_count(area), 1);
  EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
  EXPECT_FALSE(testing::region_locked(file, kLockBase, 1));
  // The next append goes where the failed one would have.
  ASSERT_EQ(table_write_record(area, 0), 0);
  EXPECT_EQ(table_record_count(area), 2);
  EXPECT_EQ(table_go(area, 2), 0);
  EXPECT_EQ(record_text(area), " second");
}

TEST_F(TableRecordsTest, NoAreaNoWrite) {
  EXPECT_EQ(table_write_record(0, 0), -1);
  EXPECT_EQ(table_record_count(0), -1);
  EXPECT_EQ(table_recno(0), 0);
  EXPECT_EQ(table_read_only(0), 0);
  EXPECT_EQ(table_close(0), -1);
}

// The update date is written back at close only when it is later than the file's.
struct DateCase {
  const char* what;
  uint8_t stored[3];
  bool write_a_record;
  uint8_t after[3];
};

const DateCase kDateCases[] = {
    {"an older date and a write", {99, 12, 31}, true, {124, 6, 15}},
    {"an older day of the month", {124, 6, 14}, true, {124, 6, 15}},
    {"today already", {124, 6, 15}, true, {124, 6, 15}},
    {"a later date", {125, 1, 1}, true, {125, 1, 1}},
    {"a later day of the month", {124, 6, 16}, true, {124, 6, 16}},
    {"an older date and no write", {99, 12, 31}, false, {99, 12, 31}},
};

TEST_F(TableRecordsTest, TheUpdateDateAtClose) {
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE(c.what);
    file = make_table("t.dbf", {field_spec("NAME", 'C', 6)}, {" alpha"});
    std::vector<uint8_t> image = read_file(file);
    std::memcpy(&image[1], c.stored, 3);
    testing::write_file(file, image);
    int area = table_open(file);
    ASSERT_GE(area, 0);
    if (c.write_a_record) {
      set_record(area, " new");
      ASSERT_EQ(table_write_record(area, 0), 0);
    }
    ASSERT_EQ(table_close(area), 0);
    image = read_file(file);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 1, image.begin() + 4),
              std::vector<uint8_t>(c.after, c.after + 3));
  }
}

TEST_F(TableRecordsTest, ClosingMakesTheNewestRemainingAreaCurrent) {
  std::vector<FieldSpec> f{field_spec("A", 'C', 2)};
  int a = table_open(make_table("a.dbf", f, {}));
  int b = table_open(make_table("b.dbf", f, {}));
  int c = table_open(make_table("c.dbf", f, {}));
  EXPECT_EQ(table_select(a), c);
  EXPECT_EQ(table_current(), a);
  EXPECT_EQ(table_select(42), a);  // not open: nothing changes
  EXPECT_EQ(table_current(), a);
  ASSERT_EQ(table_close(b), 0);
  EXPECT_EQ(engine().newest_area, c);
  EXPECT_EQ(table_current(), c);
  EXPECT_EQ(table_area(c)->links.prev, a);
  ASSERT_EQ(table_close(c), 0);
  EXPECT_EQ(engine().newest_area, a);
  EXPECT_EQ(table_current(), a);
  ASSERT_EQ(table_close(a), 0);
  EXPECT_EQ(engine().newest_area, -1);
  EXPECT_EQ(table_current(), -1);
}

TEST_F(TableRecordsTest, EngineStartAndShutdown) {
  EXPECT_FALSE(engine().started);
  ASSERT_EQ(engine_start(2, 10, 12, 3000), 0);
  EXPECT_EQ(engine_start(10, 10, 12, 3000), 0);  // started already: nothing changes
  EXPECT_EQ(pool_capacity(engine().areas), 2);
  EXPECT_EQ(pool_capacity(engine().page_buffers), 12);
  EXPECT_EQ(engine().work_buffer_size, 3000);
  std::vector<FieldSpec> f{field_spec("A", 'C', 2)};
  std::vector<int> areas;
  for (const char* n : {"a.dbf", "b.dbf", "c.dbf", "d.dbf"}) areas.push_back(table_open(make_table(n, f, {" x"})));
  EXPECT_EQ(areas, (std::vector<int>{0, 1, 2, 3}));  // the pool grew past its two slots
  table_go(areas[1], 1);
  table_select(areas[1]);
  engine_shutdown();
  EXPECT_FALSE(engine().started);
  EXPECT_EQ(engine().newest_area, -1);
  EXPECT_EQ(engine().areas.block, nullptr);
  EXPECT_EQ(engine().work_buffer, nullptr);
  EXPECT_EQ(testing::open_descriptor_count(), descriptors_at_start());
  engine_shutdown();  // twice is harmless
  // The next open starts a fresh engine with the program's sizes.
  int again = table_open(path("a.dbf"));
  EXPECT_EQ(again, 0);
  EXPECT_TRUE(engine().started);
  EXPECT_EQ(pool_capacity(engine().areas), 10);
}

}  // namespace
}  // namespace kovu
