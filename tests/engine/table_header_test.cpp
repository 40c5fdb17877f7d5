// The header's record count and record length against the file and the fields, and
// their corrections: exactly the field's bytes change, a failed or torn write leaves
// the file as it was, a kill at the write leaves the old value or a value the next
// check finds wrong again, and other programs on the table are respected (the count is
// corrected beside them under the append lock, the record length is refused).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/lock_wait.h"
#include "engine/table.h"
#include "engine/table_header.h"
#include "platform/failure_reason.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "support/table_files.h"

namespace kovu {
namespace {

using testing::Child;
using testing::field_spec;
using testing::get_u16;
using testing::get_u32;
using testing::helper_path;
using testing::put_u16;
using testing::put_u32;
using testing::read_file;
using testing::write_file;

class TableHeaderTest : public testing::TableTest {
 protected:
  // NAME C10, QTY N5: record length 16; five records.
  std::string make(uint32_t stored_count, uint16_t stored_length, int extra_bytes = 0) {
    std::vector<std::string> records;
    for (int i = 0; i < 5; ++i) records.push_back(" name" + std::to_string(i) + "     " + "   1" + std::to_string(i));
    std::string p = make_table("t.dbf", {field_spec("NAME", 'C', 10), field_spec("QTY", 'N', 5)},
                               records);
    std::vector<uint8_t> bytes = read_file(p);
    put_u32(bytes, 4, stored_count);
    put_u16(bytes, 10, stored_length);
    bytes.insert(bytes.end() - 1, static_cast<size_t>(extra_bytes), 'x');
    write_file(p, bytes);
    return p;
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    lock_wait_install(nullptr);
    TableTest::TearDown();
  }
};

// Every byte but the `n` at `at` is as before, and those hold `value`.
void expect_only_field_changed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                               size_t at, size_t n, uint32_t value) {
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i)
    if (i < at || i >= at + n) {
      EXPECT_EQ(before[i], after[i]) << "byte " << i;
    }
  EXPECT_EQ(n == 4 ? get_u32(after, at) : get_u16(after, at), value);
}

TEST_F(TableHeaderTest, FactsCompareTheStoredValuesWithTheFileAndTheFields) {
  struct Case {
    uint32_t count;
    uint16_t length;
    int extra;  // bytes beyond the last whole record (no record of their own)
    int32_t computed_count;
  } cases[] = {
      {5, 16, 0, 5},          // sound
      {10, 16, 0, 5},         // count too high
      {2, 16, 0, 5},          // count too low
      {5, 17, 0, 5},          // record length one too large
      {5, 16, 14, 5},         // a cut-off record is no record
      {5, 16, 15, 6},         // with the end mark it fills one
      {0xFFFFFFFF, 16, 0, 5}, // shown as a signed count
  };
  for (const Case& c : cases) {
    std::string p = make(c.count, c.length, c.extra);
    int area = table_open(p);
    ASSERT_GE(area, 0);
    HeaderFacts f;
    ASSERT_EQ(table_header_facts(area, &f), 0);
    EXPECT_EQ(f.stored_count, static_cast<int32_t>(c.count));
    EXPECT_EQ(f.computed_count, c.computed_count);
    EXPECT_EQ(f.stored_length, c.length);
    EXPECT_EQ(f.computed_length, 16);
    table_close(area);
  }
}

TEST_F(TableHeaderTest, ACorrectionWritesOnlyItsFieldInOneWrite) {
  struct Case {
    int kind;
    uint32_t count;
    uint16_t length;
    size_t at, n;
    uint32_t wanted;
  } cases[] = {
      {kFixRecordCount, 10, 16, 4, 4, 5},
      {kFixRecordCount, 2, 16, 4, 4, 5},
      {kFixRecordLength, 5, 17, 10, 2, 16},
      {kFixRecordLength, 5, 1, 10, 2, 16},
  };
  for (const Case& c : cases) {
    std::string p = make(c.count, c.length);
    std::vector<uint8_t> before = read_file(p);
    int area = table_open(p);
    ASSERT_GE(area, 0);
    file_fault_set(FileFault{});
    ASSERT_EQ(table_fix_header(area, c.kind), 0) << failure_reason();
    EXPECT_EQ(file_fault_calls(), 1) << "one write";
    WorkArea* wa = table_area(area);
    EXPECT_EQ(c.n == 4 ? get_u32(std::vector<uint8_t>(wa->header, wa->header + 12), c.at)
                       : get_u16(std::vector<uint8_t>(wa->header, wa->header + 12), c.at),
              c.wanted)
        << "the area's copy follows";
    // Nothing left to correct: no write at all.
    file_fault_set(FileFault{});
    EXPECT_EQ(table_fix_header(area, c.kind), 0);
    EXPECT_EQ(file_fault_calls(), 0);
    table_close(area);
    std::vector<uint8_t> after = read_file(p);
    // Closing may write the update date (bytes 1 to 3); the fix never does.
    for (size_t i = 1; i <= 3; ++i) before[i] = after[i];
    expect_only_field_changed(before, after, c.at, c.n, c.wanted);
  }
}

TEST_F(TableHeaderTest, AFailedWriteLeavesTheHeaderAsItWas) {
  for (int kind : {kFixRecordCount, kFixRecordLength})
    for (int error : {EIO, ENOSPC})
      for (bool torn : {false, true}) {
        std::string p = make(9, 18);
        std::vector<uint8_t> before = read_file(p);
        int area = table_open(p);
        ASSERT_GE(area, 0);
        unsigned char copy[12];
        std::memcpy(copy, table_area(area)->header, 12);
        FileFault fault;
        fault.first = 1;
        fault.count = 1;
        fault.error_number = error;
        fault.torn = torn;
        file_fault_set(fault);
        failure_clear();
        EXPECT_EQ(table_fix_header(area, kind), -1);
        EXPECT_EQ(failure_reason(), std::strerror(error)) << "the write's own reason";
        EXPECT_EQ(failure_errno(), error);
        EXPECT_EQ(std::memcmp(copy, table_area(area)->header, 12), 0);
        file_fault_set(FileFault{});
        EXPECT_EQ(read_file(p), before) << kind << " " << error << " torn " << torn;
        table_close(area);
      }
}

// The correction killed at its write, whole or torn, and let run past it: the records
// and the fields are never touched, and whatever the header holds afterwards, the next
// check finds what is still wrong and a correction puts it right.
TEST_F(TableHeaderTest, AKillAtTheWriteLeavesATableTheNextCheckPutsRight) {
  struct Case {
    int kind;
    const char* kill_at;
    bool killed;
  } cases[] = {
      {kFixRecordCount, "1", true},  {kFixRecordCount, "1t", true},  {kFixRecordCount, "2", false},
      {kFixRecordLength, "1", true}, {kFixRecordLength, "1t", true}, {kFixRecordLength, "2", false},
  };
  for (const Case& c : cases) {
    std::string p = make(0x01020309, 0x0211);
    std::vector<uint8_t> before = read_file(p);
    std::string out;
    int status = testing::run_command("KOVU_KILL_AT_WRITE=" + std::string(c.kill_at) + " '" +
                                          helper_path("header_fix_helper") + "' '" + p + "' " +
                                          std::to_string(c.kind),
                                      &out);
    EXPECT_EQ(out, "R");
    EXPECT_EQ(status != 0, c.killed) << c.kill_at;
    std::vector<uint8_t> after = read_file(p);
    ASSERT_EQ(after.size(), before.size());
    const size_t at = c.kind == kFixRecordCount ? 4 : 10, n = c.kind == kFixRecordCount ? 4 : 2;
    for (size_t i = 0; i < before.size(); ++i)
      if ((i < at || i >= at + n) && (i < 1 || i > 3)) {
        EXPECT_EQ(before[i], after[i]) << i;
      }
    if (std::string(c.kill_at) == "1") {
      EXPECT_EQ(after, before) << "killed before the write";
    }
    int area = table_open(p);
    ASSERT_GE(area, 0);
    HeaderFacts f;
    ASSERT_EQ(table_header_facts(area, &f), 0);
    EXPECT_EQ(f.computed_count, 5);
    EXPECT_EQ(f.computed_length, 16);
    if (!c.killed) {
      EXPECT_EQ(c.kind == kFixRecordCount ? f.stored_count : f.stored_length,
                c.kind == kFixRecordCount ? 5 : 16);
    } else {
      EXPECT_NE(c.kind == kFixRecordCount ? f.stored_count : f.stored_length,
                c.kind == kFixRecordCount ? 5 : 16)
          << "still seen wrong";
    }
    ASSERT_EQ(table_fix_header(area, c.kind), 0);
    ASSERT_EQ(table_header_facts(area, &f), 0);
    EXPECT_EQ(c.kind == kFixRecordCount ? f.stored_count : f.stored_length,
              c.kind == kFixRecordCount ? 5 : 16);
    table_close(area);
  }
}

// Another program with the table open: the count, which every append writes, is
// corrected beside it; the record length, by which it reads the records, is not.
TEST_F(TableHeaderTest, AnotherProgramOnTheTable) {
  struct Holder {
    const char* name;
    std::vector<std::string> args;
  } holders[] = {
      {"this engine in another process", {"table_lock_holder", "", "open"}},
      {"an engine announcing a shared open", {"other_engine_holder", "", "flock-shared"}},
      {"an engine holding the share byte", {"other_engine_holder", "", "byte-read"}},
  };
  for (const Holder& h : holders) {
    std::string p = make(9, 18);
    std::vector<std::string> argv = h.args;
    argv[0] = helper_path(argv[0]);
    argv[1] = p;
    Child holder(argv);
    ASSERT_EQ(holder.read_line(), "locked") << h.name;
    int area = table_open(p);
    ASSERT_GE(area, 0) << h.name;
    std::vector<uint8_t> before = read_file(p);
    failure_clear();
    EXPECT_EQ(table_fix_header(area, kFixRecordLength), -2) << h.name;
    EXPECT_EQ(failure_reason(), kOpenElsewhereText);
    EXPECT_EQ(read_file(p), before) << h.name;
    EXPECT_EQ(table_fix_header(area, kFixRecordCount), 0) << h.name << ": " << failure_reason();
    expect_only_field_changed(before, read_file(p), 4, 4, 5);
    holder.close_input();
    EXPECT_EQ(holder.read_line(), "released");
    EXPECT_EQ(holder.wait(), 0);
    // Once it has gone, the record length is corrected too.
    EXPECT_EQ(table_fix_header(area, kFixRecordLength), 0) << h.name;
    EXPECT_EQ(get_u16(read_file(p), 10), 16);
    table_close(area);
  }
}

// While another program appends (it holds the append lock) the header is neither read
// for the check nor written; giving the wait up says so and changes nothing.
TEST_F(TableHeaderTest, TheAppendLockOfAnotherProgramIsWaitedFor) {
  std::string p = make(9, 16);
  int area = table_open(p);
  ASSERT_GE(area, 0);
  Child appender({helper_path("other_engine_holder"), p, "record", "0"});
  ASSERT_EQ(appender.read_line(), "locked");
  lock_wait_install([](const char*, int64_t) { return false; });
  std::vector<uint8_t> before = read_file(p);
  HeaderFacts f;
  EXPECT_EQ(table_header_facts(area, &f), kLockGivenUp);
  EXPECT_EQ(table_fix_header(area, kFixRecordCount), kLockGivenUp);
  EXPECT_FALSE(failure_reason().empty());
  EXPECT_EQ(read_file(p), before);
  appender.close_input();
  EXPECT_EQ(appender.read_line(), "released");
  EXPECT_EQ(appender.wait(), 0);
  EXPECT_EQ(table_fix_header(area, kFixRecordCount), 0);
  EXPECT_EQ(get_u32(read_file(p), 4), 5u);
  table_close(area);
}

TEST_F(TableHeaderTest, AReadOnlyTableIsNotWritten) {
  std::string p = make(9, 18);
  ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
  std::vector<uint8_t> before = read_file(p);
  int area = table_open(p);
  ASSERT_GE(area, 0);
  for (int kind : {kFixRecordCount, kFixRecordLength}) {
    failure_clear();
    EXPECT_EQ(table_fix_header(area, kind), -1);
    EXPECT_EQ(failure_reason(), "the table is read-only");
  }
  table_close(area);
  EXPECT_EQ(read_file(p), before);
}

}  // namespace
}  // namespace kovu
