// What pack, zap and insert tell the user when a write fails part-way, through the main
// loop: the failure and the system's reason when the table is as it was; that the work
// was finished when it had to be; what state a table is in that could not be finished,
// refused changes meanwhile and finished before the next one once there is room; and a
// journal beside the table that was left alone when it was opened.
#include <gtest/gtest.h>

#include <cerrno>

#include "command_fixture.h"
#include "engine/table_pack.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"

namespace kovu::testing {
namespace {

class RewriteReportTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    engine_set_removal_block_bytes(2 * 29);  // many steps in a small table
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    engine_set_removal_block_bytes(0);
  }
  // Remembers the screen's box at a step.
  std::string shown;
};

std::string numbers(int from, int to, const std::vector<int>& skip = {}) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    bool skipped = false;
    for (int s : skip) skipped = skipped || s == i;
    if (skipped) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(i);
  }
  return out;
}

TEST_F(RewriteReportTest, APackOnADiskThatStaysFullIsFinishedOnceThereIsRoom) {
  std::vector<int> deleted = {2, 9, 10, 11, 25, 40};
  std::string path = table(numbered(40, {}, deleted));
  std::string failed, refused, finished;
  run_main_screen(path, 0, {
      [&] {
        file_fault_set({3, 0, ENOSPC, false, false});
        keys({Fk(9), kKeyLeft, kKeyEnter});
      },
      [&] {
        failed = whole_screen();
        keys({kKeyEnter});
      },
      [&] {
        // Another change while the disk is still full: refused, the state told again.
        keys({kKeyDel});
      },
      [&] {
        refused = whole_screen();
        keys({kKeyEnter});
        file_fault_set(FileFault{});
      },
      [&] { keys({Fk(9)}); },
      [&] {
        finished = whole_screen();
        keys({kKeyEnter});
      },
      [&] { keys({Fk(10)}); },
  });
  for (const char* line : {"Pack not finished", "Half packed: records may stand twice",
                           "No change is allowed until it is",
                           "finished (next change or open)", "No space left on device"})
    EXPECT_NE(failed.find(line), std::string::npos) << line << "\n" << failed;
  for (const char* line : {"Operation failed", "Half packed: records may stand twice",
                           "No space left on device"})
    EXPECT_NE(refused.find(line), std::string::npos) << line << "\n" << refused;
  EXPECT_NE(finished.find("The half-done pack is finished"), std::string::npos) << finished;
  // The F9 that finished the pack did not pack again, and Del marked nothing.
  EXPECT_EQ(stored_numbers(path), numbers(1, 40, deleted));
}

TEST_F(RewriteReportTest, AFailedWriteIsToldWithWhatItLeft) {
  struct Case {
    const char* name;
    std::vector<uint16_t> command;  // the keys that start and confirm it
    FileFault fault;
    std::vector<std::string> lines;  // what the box says
    std::string file;                // the NUM fields afterwards
  } cases[] = {
      {"pack, one write fails", {Fk(9), kKeyLeft, kKeyEnter}, {4, 1, ENOSPC, false, false},
       {"Pack finished after a failed write", "No space left on device"},
       numbers(1, 30, {3, 7})},
      {"pack, the journal cannot be made", {Fk(9), kKeyLeft, kKeyEnter},
       {1, 0, ENOSPC, false, false}, {"Pack not finished", "No space left on device"},
       "1 2 3* 4 5 6 7* " + numbers(8, 30)},
      {"zap all", {Sk(8), kKeyLeft, kKeyEnter}, {1, 0, EIO, false, false},
       {"Records not removed", "Input/output error"}, "1 2 3* 4 5 6 7* " + numbers(8, 30)},
      {"zap all, the cut fails once", {Sk(8), kKeyLeft, kKeyEnter}, {2, 1, EIO, false, false},
       {"Records removed after a failed write", "Input/output error"}, ""},
      {"insert, the file cannot grow",
       {Sk(4), kKeyLeft, kKeyEnter, kKeyEnter},
       {3, 0, ENOSPC, false, false},
       {"Record not inserted", "No space left on device"},
       "1 2 3* 4 5 6 7* " + numbers(8, 30)},
      {"insert, a later write fails once",
       {Sk(4), kKeyLeft, kKeyEnter, kKeyEnter},
       {5, 1, ENOSPC, false, false},
       {"Record inserted after a failed write", "No space left on device"},
       "0 1 2 3* 4 5 6 7* " + numbers(8, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = table(numbered(30, {}, {3, 7}));
    std::string box;
    run_main_screen(path, 0, {
        [&] {
          file_fault_set(c.fault);
          for (uint16_t k : c.command) keys({k});
        },
        [&] {
          file_fault_set(FileFault{});
          box = whole_screen();
          keys({kKeyEnter});
        },
        [&] { keys({Fk(10)}); },
    });
    for (const std::string& line : c.lines)
      EXPECT_NE(box.find(line), std::string::npos) << line << "\n" << box;
    EXPECT_EQ(stored_numbers(path), c.file);
  }
}

TEST_F(RewriteReportTest, AJournalThatDoesNotDescribeTheTableIsToldAtOpen) {
  std::string path = table(numbered(5));
  // A truncation journal from a table of five records, which now holds six.
  std::string other = table(numbered(5), "other.dbf");
  int area = table_open(other);
  ASSERT_GE(area, 0);
  file_fault_set({2, 0, ENOSPC, false, false});
  table_truncate(area, 0);
  file_fault_set(FileFault{});
  table_close(area);
  engine_shutdown();
  area = table_open(path);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_write_record(area, 0), 0);
  table_close(area);
  engine_shutdown();
  copy_file(other + ".pkj", path + ".pkj");
  std::string box;
  run_main_screen(path, 0, {
      [&] {
        box = whole_screen();
        keys({kKeyEnter});
      },
      [&] { keys({Fk(10)}); },
  });
  EXPECT_NE(box.find("A journal beside this table does not"), std::string::npos) << box;
  EXPECT_NE(box.find("t.dbf.pkj"), std::string::npos) << box;
  EXPECT_EQ(stored_records(path).size(), 6u);
}

}  // namespace
}  // namespace kovu::testing
