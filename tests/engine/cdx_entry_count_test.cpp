// The entry count of CDX tags that leave records out (FOR conditions, unique keys), as
// the view asks for it: kept across this program's own record writes (deletion marks
// and recalls, appends, edits that move a key into or out of a condition or only within
// its tag, a unique key's holder leaving it), and counted afresh after another
// program's change, a write that failed at any of its changes, a pack and a rebuild.
// After each, the count must be the number of entries an independent reader of the
// file finds in the tag.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/table.h"
#include "engine/table_pack.h"
#include "engine/work_area.h"
#include "platform/file_faults.h"
#include "support/cdx_check.h"
#include "support/ntx_tables.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;

// The first tag is the one the other program (tests/helpers/cdx_writer) changes.
std::vector<CdxTagSpec> counted_tags() {
  return {
      {"LIVE", "NAME", ".NOT. DELETED()", false, false},
      {"BIG", "NAME", "N > 50", false, true},
      {"UCODE", "CODE", "", true, false},
      {"ULIVE", "K2", ".NOT. DELETED()", true, false},
  };
}

class CdxEntryCount : public ::testing::Test {
 protected:
  void TearDown() override {
    file_fault_set(FileFault{});
    engine_shutdown();
  }

  // 200 records: N runs 0..99 twice; twenty codes, each held in UCODE by one of
  // records 1..20; K2 the same for records r and r + 150 (r up to 50), held in ULIVE
  // by the first of them that is not marked. (A write that would give a unique key a
  // second record is refused, so the tests recall only records whose key is free.)
  void make() {
    area = testing::make_table(dir.file("t.dbf"), {field_spec("NAME", 'C', 10), field_spec("N", 'N', 3),
                                                    field_spec("CODE", 'C', 4), field_spec("K2", 'C', 4)});
    ASSERT_GE(area, 0);
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(testing::put_record(area, {"n" + std::to_string(i * 37 % 200), std::to_string(i % 100),
                                           "c" + std::to_string(i % 20), "k" + std::to_string(i % 150)}),
                0);
    file = cdx_create(dir.file("t.cdx"), counted_tags(), true);
    ASSERT_GE(file, 0);
    table_unlock(area, -1);
  }

  void set(int32_t recno, int field, const std::string& value) {
    ASSERT_EQ(table_go(area, recno), kMoved);
    WorkArea* wa = table_area(area);
    const FieldDesc& d = wa->fields[field];
    std::memset(wa->record + d.offset, ' ', d.length);
    std::string text = field == 1 ? std::string(d.length - std::min<size_t>(value.size(), d.length), ' ') + value
                                  : value;
    std::memcpy(wa->record + d.offset, text.data(), std::min<size_t>(text.size(), d.length));
    ASSERT_EQ(table_write_record(area, recno), kRecordWritten);
  }

  void mark(int32_t recno, bool deleted) {
    ASSERT_EQ(table_go(area, recno), kMoved);
    table_area(area)->record[0] = deleted ? '*' : ' ';
    ASSERT_EQ(table_write_record(area, recno), kRecordWritten);
  }

  // Every tag's count, as the view asks for it, against the entries the file holds.
  void expect_counts(const std::string& when) {
    ASSERT_EQ(cdx_flush(file), 0);
    table_unlock(area, -1);
    auto report = testing::cdx_check_file(dir.file("t.cdx"));
    ASSERT_TRUE(report.valid) << when << ": " << report.problem;
    ASSERT_EQ(static_cast<int>(report.tags.size()), cdx_tag_count(file));
    for (int i = 0; i < cdx_tag_count(file); ++i)
      EXPECT_EQ(order_entry_count(order_of_cdx_tag(cdx_tag(file, i))),
                static_cast<int32_t>(report.tags[i].entries.size()))
          << when << ", tag " << report.tags[i].name;
    EXPECT_FALSE(cdx_file(file)->locked) << when;
  }

  // The other program adds `adds` keys to the first tag and removes `removes`.
  void other_program_changes(int adds, int removes, int seed) {
    std::string out;
    std::string helper = std::string(KOVU_BINARY_DIR) + "/test-helpers/cdx_writer";
    ASSERT_EQ(testing::run_command(helper + " " + dir.file("t.dbf") + " " + dir.file("t.cdx") + " " +
                                       std::to_string(adds) + " " + std::to_string(removes) + " " +
                                       std::to_string(seed),
                                   &out),
              0)
        << out;
  }

  testing::TempDir dir;
  int area = -1;
  int file = -1;
};

TEST_F(CdxEntryCount, ThisProgramsOwnWritesKeepEveryTagsCountRight) {
  make();
  expect_counts("after the build");  // each tag counted once here, then kept
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"a record marked", [&] { mark(60, true); }},
      {"the same record recalled", [&] { mark(60, false); }},
      {"a unique key's holder marked (the next record of its key takes its place)", [&] { mark(1, true); }},
      {"the last record of that key marked", [&] { mark(151, true); }},
      {"the first one recalled, its key free again", [&] { mark(1, false); }},
      {"marks and recalls on many records",
       [&] {
         for (int32_t r = 51; r <= 150; r += 7) mark(r, true);
         for (int32_t r = 51; r <= 150; r += 21) mark(r, false);
       }},
      {"a marked record marked again", [&] { mark(58, true); }},
      {"appends in and out of N > 50",
       [&] {
         for (int i = 0; i < 12; ++i)
           ASSERT_EQ(testing::put_record(area, {"a" + std::to_string(i), i % 2 ? "90" : "10",
                                                "x" + std::to_string(i), "y" + std::to_string(i)}),
                     0);
       }},
      {"edits moving keys into and out of N > 50, and within it",
       [&] {
         set(2, 1, "99");
         set(60, 1, "0");
         set(61, 1, "51");
         set(62, 1, "50");
       }},
      {"an edit moving a key within every tag that holds it", [&] { set(3, 0, "zzz"); }},
      {"a unique key's holder taking a new key (the next record of the old one takes it)",
       [&] { set(2, 2, "new"); }},
      {"the only record of a unique key taking another", [&] { set(2, 2, "new2"); }},
      {"a marked record edited out of N > 50", [&] { set(58, 1, "7"); }},
      {"a marked record given a new key, then recalled",
       [&] {
         set(65, 3, "only");
         mark(65, false);
       }},
  };
  for (const Step& step : steps) {
    step.run();
    expect_counts(step.what);
  }
  // Another tag in charge, and back: each kept its own count.
  order_select(order_of_cdx_tag(cdx_tag(file, 1)));
  mark(140, true);
  order_select(order_of_cdx_tag(cdx_tag(file, 3)));
  mark(140, false);
  expect_counts("tags switched between writes");
  ASSERT_EQ(cdx_reindex(file), 0);
  expect_counts("after a rebuild");
  for (int32_t r = 1; r <= 50; r += 3) mark(r, true);
  expect_counts("before the pack");
  ASSERT_EQ(table_pack(area, nullptr), 0);
  expect_counts("after the pack");
  mark(1, true);
  expect_counts("a mark after the pack");
  ASSERT_EQ(cdx_close(file), 0);
  file = cdx_open(dir.file("t.cdx"));
  ASSERT_GE(file, 0);
  expect_counts("closed and opened again");
}

// Another program's change between two counts, and between a count and this
// program's own write: the count is taken afresh, never moved on from the one before.
TEST_F(CdxEntryCount, AnotherProgramsChangeIsCountedAfresh) {
  make();
  expect_counts("after the build");
  other_program_changes(9, 2, 1);
  expect_counts("after the other program added 9 keys and removed 2");
  mark(60, true);
  expect_counts("this program's mark after it");
  other_program_changes(5, 0, 2);
  mark(70, true);  // no count between the other program's change and this write
  expect_counts("this program's mark straight after another change");
  other_program_changes(0, 7, 3);
  ASSERT_EQ(testing::put_record(area, {"late", "80", "late", "late"}), 0);
  mark(60, false);
  expect_counts("an append and a recall straight after the other program removed 7 keys");
}

// A mark and an append that fail at each of their changes to the files in turn (the
// table's record and header, the marker, each page of each tag: the append splits the
// full leaves a build leaves), whole or torn: what a tag is counted to hold afterwards
// is what the file holds, however far the write went.
TEST_F(CdxEntryCount, AWriteThatFailsPartWayLeavesNoWrongCount) {
  struct Write {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Write> writes = {
      {"a mark of a unique key's holder",
       [&] {
         ASSERT_EQ(table_go(area, 1), kMoved);  // record 1 holds k0 in ULIVE, record 151 next
         table_area(area)->record[0] = '*';
         table_write_record(area, 1);
       }},
      {"an append into every tag", [&] { testing::put_record(area, {"n1x", "90", "new", "new"}); }},
  };
  for (const Write& write : writes) {
    int checked = 0;
    for (bool torn : {false, true}) {
      for (int64_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(write.what) + ", " + (torn ? "torn" : "whole") + " failure at change " +
                     std::to_string(n));
        engine_shutdown();
        // The index and its update marker made anew: the last round set the file aside.
        std::filesystem::remove(dir.file("t.cdx"));
        std::filesystem::remove(cdx_marker_path(dir.file("t.cdx")));
        make();
        expect_counts("before the write");
        file_fault_set(FileFault{.first = n, .torn = torn});
        write.run();
        const bool struck = file_fault_struck();
        file_fault_set(FileFault{});
        cdx_flush(file);
        table_unlock(area, -1);
        auto report = testing::cdx_check_file(dir.file("t.cdx"));
        if (report.valid && struck) ++checked;
        if (report.valid) {
          for (int i = 0; i < cdx_tag_count(file); ++i)
            EXPECT_EQ(order_entry_count(order_of_cdx_tag(cdx_tag(file, i))),
                      static_cast<int32_t>(report.tags[i].entries.size()))
                << "tag " << report.tags[i].name;
        }
        if (!struck) break;
        ASSERT_LT(n, 200);
      }
    }
    EXPECT_GT(checked, 4) << write.what << ": too few failed writes left a file to count";
  }
}

}  // namespace
}  // namespace kovu
