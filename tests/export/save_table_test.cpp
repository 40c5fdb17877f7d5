// Saving records to a table: memo texts travel with their records into a memo file of
// the source's kind (read back by python3-dbfread and XBase), records are laid field by
// field (the deletion flag kept with all fields, "*" or blank with the shown fields),
// an existing table with the same fields is appended to and one with other fields left
// alone, the current table is never the target, a table made for nothing is removed,
// and a write failing at any point stops with the records written so far, which are
// exactly the records the target holds. Also the command on the headless screen.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "commands/filter_command.h"
#include "engine/memo_kind.h"
#include "engine/table.h"
#include "export/record_walk.h"
#include "export/table_export.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "session/view_state.h"
#include "support/fpt_files.h"
#include "support/main_screen_driver.h"
#include "support/memo_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field;
using testing::keys;
using testing::row_text;
using testing::run_main_screen;
using testing::TableSpec;
using testing::type_text;

constexpr uint16_t Ak(int n) { return function_key(n, 3); }
constexpr uint16_t F(int n) { return function_key(n, 0); }

std::string screen() {
  std::string s;
  for (int r = 0; r < 25; ++r) s += row_text(r) + "\n";
  return s;
}

// The stored records of a table file: delete flag and fields.
std::vector<std::string> stored(const std::string& path) {
  std::vector<uint8_t> b = testing::read_file(path);
  std::vector<std::string> out;
  if (b.size() < 12) return out;
  size_t header = b[8] | (b[9] << 8), length = b[10] | (b[11] << 8);
  for (size_t at = header; at + length <= b.size(); at += length)
    out.emplace_back(reinterpret_cast<const char*>(b.data()) + at, length);
  return out;
}

// The record with its memo fields blanked (their block numbers differ between copies).
std::string without_memos(int area, std::string record) {
  WorkArea* wa = table_area(area);
  for (int i = 0; i < wa->field_count; ++i)
    if (wa->fields[i].type == 'M') record.replace(wa->fields[i].offset, wa->fields[i].length, wa->fields[i].length, ' ');
  return record;
}

struct Source {
  const char* name;
  const char* table;
  const char* memo;
  unsigned char version;  // the copy's
};

const Source kSources[] = {
    {"dBASE III by python3-dbf", "staff3.dbf", "staff3.dbt", 0x83},
    {"dBASE IV by XBase", nullptr, nullptr, 0x8B},
    {"FoxPro by python3-dbf", "parts_fp.dbf", "parts_fp.fpt", 0xF5},
    {"FoxPro by another engine", "notes.dbf", "notes.fpt", 0xF5},
};

std::vector<int> all_fields(int area) {
  std::vector<int> f;
  for (int i = 0; i < table_area(area)->field_count; ++i) f.push_back(i);
  return f;
}

class SaveTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filter_expression.clear();
    export_set_block_bytes(0);
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    export_set_block_bytes(0);
    engine_shutdown();
  }
  std::string prepare(const Source& s, const std::string& stem) {
    std::string table = dir.file(stem + ".dbf");
    if (!s.table) {
      EXPECT_TRUE(testing::write_dbt4_table(table, 50));
      return table;
    }
    testing::copy_file(testing::fixture_path(s.table), table);
    std::string memo = s.memo;
    testing::copy_file(testing::fixture_path(s.memo), dir.file(stem + memo.substr(memo.find('.'))));
    return table;
  }
  testing::TempDir dir;
};

TEST_F(SaveTableTest, MemoTextsTravelIntoAMemoFileOfTheSourcesKind) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  int n = 0;
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    const std::string stem = "src" + std::to_string(++n);
    std::string table = prepare(s, stem);
    const std::vector<std::string> memos = testing::independent_memos(table);
    int area = table_open(table);
    ASSERT_GE(area, 0);
    const std::vector<std::string> records = stored(table);
    export_set_block_bytes(n % 2 ? 700 : 0);  // blocks of a few records, or one block
    RecordChoice choice;
    choice.start = 2;
    choice.end = table_record_count(area) - 1;
    TableExport target;
    target.path = dir.file("copy" + std::to_string(n) + ".dbf");
    target.fields = all_fields(area);
    TableExportOutcome outcome;
    ASSERT_EQ(export_table(area, choice, target, nullptr, &outcome), kExportDone) << failure_reason();
    EXPECT_EQ(outcome.written, choice.end - 1);
    EXPECT_EQ(outcome.unreadable_memos, 0);
    EXPECT_EQ(testing::read_file(target.path)[0], s.version);
    std::vector<std::string> want(memos.begin() + 1, memos.end() - 1);
    EXPECT_EQ(testing::independent_memos(target.path), want);
    EXPECT_EQ(testing::dbfread_memos(target.path), want) << "python3-dbfread";
    const std::vector<std::string> copied = stored(target.path);
    ASSERT_EQ(copied.size(), want.size());
    for (size_t i = 0; i < copied.size(); ++i)
      EXPECT_EQ(without_memos(area, copied[i]), without_memos(area, records[i + 1])) << i;
    table_close(area);
  }
}

TEST_F(SaveTableTest, ModifyAppendsToTheSameFieldsAndRefusesOthers) {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 8), field("QTY", 'N', 5)};
  spec.records = 3;
  spec.value = [](int r, int f) { return f == 0 ? "n" + std::to_string(r) : std::string("   ") + std::to_string(r); };
  std::string table = dir.file("a.dbf"), same = dir.file("same.dbf"), other = dir.file("other.dbf");
  ASSERT_EQ(testing::make_table(table, spec), 0);
  TableSpec same_spec = spec;
  same_spec.fields = {field("name", 'C', 8), field("Qty", 'N', 5)};
  same_spec.records = 1;
  ASSERT_EQ(testing::make_table(same, same_spec), 0);
  TableSpec other_spec = spec;
  other_spec.fields = {field("NAME", 'C', 9), field("QTY", 'N', 5)};
  ASSERT_EQ(testing::make_table(other, other_spec), 0);
  const std::vector<uint8_t> other_before = testing::read_file(other);

  int area = table_open(table);
  ASSERT_GE(area, 0);
  RecordChoice choice;
  choice.end = 3;
  TableExport target;
  target.mode = kTargetModify;
  target.fields = all_fields(area);
  TableExportOutcome outcome;
  target.path = same;
  ASSERT_EQ(export_table(area, choice, target, nullptr, &outcome), kExportDone);
  std::vector<std::string> rows = stored(same), source = stored(table);
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[static_cast<size_t>(i + 1)], source[static_cast<size_t>(i)]);
  target.path = other;
  EXPECT_EQ(export_table(area, choice, target, nullptr, &outcome), kExportFieldsDiffer);
  EXPECT_EQ(testing::read_file(other), other_before);
  // A table whose header names a structural compound index it lacks takes the records
  // (the index is missing, the table opens without it, as on the main screen); one
  // whose index cannot be read here takes none.
  std::vector<uint8_t> indexed = testing::read_file(same);
  indexed[28] |= 0x01;
  testing::write_file(same, indexed);
  target.path = same;
  ASSERT_EQ(export_table(area, choice, target, nullptr, &outcome), kExportDone);
  EXPECT_EQ(stored(same).size(), 7u);
  indexed = testing::read_file(same);
  testing::write_file(dir.file("same.cdx"), std::string("not an index"));
  failure_clear();
  EXPECT_EQ(export_table(area, choice, target, nullptr, &outcome), kExportOpenFailed);
  EXPECT_NE(failure_reason().find("cannot be read"), std::string::npos) << failure_reason();
  EXPECT_EQ(testing::read_file(same), indexed);
  target.path = table;  // the table itself, by any mode
  for (TableTargetMode m : {kTargetModify, kTargetOverwrite, kTargetNew}) {
    target.mode = m;
    EXPECT_EQ(export_table(area, choice, target, nullptr, &outcome), kExportIsSource);
  }
  EXPECT_EQ(stored(table), source);
  EXPECT_EQ(table_current(), area);
  table_close(area);
}

TEST_F(SaveTableTest, AWriteFailingAtAnyPointStopsWithWhatTheTargetHolds) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  std::string table = prepare(kSources[2], "faulty");
  int area = table_open(table);
  ASSERT_GE(area, 0);
  const std::vector<std::string> memos = testing::engine_memos(area);
  export_set_block_bytes(2000);
  RecordChoice choice;
  choice.end = table_record_count(area);
  TableExport target;
  target.fields = all_fields(area);
  bool finished = false;
  for (int64_t n = 1; n < 300 && !finished; ++n) {
    target.path = dir.file("f" + std::to_string(n) + ".dbf");
    FileFault fault;
    fault.first = n;
    fault.count = n % 3 == 0 ? 1 : 0;
    fault.error_number = n % 2 ? ENOSPC : EIO;
    file_fault_set(fault);
    failure_clear();
    TableExportOutcome outcome;
    int rc = export_table(area, choice, target, nullptr, &outcome);
    finished = file_fault_calls() < n;
    file_fault_set(FileFault{});
    if (finished) {
      EXPECT_EQ(rc, kExportDone);
    } else {
      EXPECT_LT(rc, 0) << n;
      EXPECT_FALSE(failure_reason().empty()) << n;
    }
    if (outcome.written == 0) {
      EXPECT_FALSE(file_exists(target.path)) << "a table made for nothing is removed, write " << n;
      continue;
    }
    int copy = table_open(target.path);
    ASSERT_GE(copy, 0) << n;
    EXPECT_EQ(table_record_count(copy), outcome.written) << "write " << n;
    std::vector<std::string> copied = testing::engine_memos(copy);
    table_close(copy);
    table_select(area);
    ASSERT_EQ(copied.size(), static_cast<size_t>(outcome.written));
    for (size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(copied[i], memos[i]) << "record " << i + 1 << ", write " << n;
  }
  EXPECT_TRUE(finished);
  table_close(area);
}

// The command on the screen: marked fields (F2) and marked records make a new table
// of the shown fields whose records carry "*" or a blank; the current table as the
// target is refused; a filter no record passes makes no table at all.
TEST_F(SaveTableTest, TheCommandOnTheScreen) {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 8), field("QTY", 'N', 5), field("CITY", 'C', 6)};
  spec.records = 5;
  spec.value = [](int r, int f) {
    const char* cities[] = {"Riga", "Oslo", "Kazan", "Bonn", "Turku"};
    return f == 0 ? "n" + std::to_string(r + 1) : f == 1 ? std::string("   ") + std::to_string(r + 1) : std::string(cities[r]);
  };
  spec.deleted = [](int r) { return r == 1 || r == 3; };
  std::string table = dir.file("main.dbf");
  ASSERT_EQ(testing::make_table(table, spec), 0);
  run_main_screen(table, 0,
                  {[] { keys({F(2)}); },
                   [] { keys({' ', kKeyDown, kKeyDown, ' ', kKeyEsc}); },  // NAME and CITY shown
                   [] { keys({Ak(5)}); },
                   [] { keys({kKeyEnter, kKeyEnter}); },
                   // Marked records (Enter), Marked fields (Enter), the name "out", Ok.
                   [] {
                     keys({kKeyEnter, kKeyEnter, kKeySpace});
                     type_text("out");
                     keys({kKeyEnter, kKeyEnter});
                   },
                   [] { keys({F(10)}); }});
  std::vector<std::string> rows = stored(dir.file("out.dbf"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "*n2      Oslo  ");
  EXPECT_EQ(rows[1], "*n4      Bonn  ");

  std::string box;
  run_main_screen(table, 0,
                  {[] { keys({Ak(5)}); },
                   [] { keys({kKeyEnter, kKeyEnter}); },
                   // All records, the table's own name offered, Overwrite.
                   [] { keys({kKeyLeft, kKeyEnter, kKeySpace}); type_text("main"); keys({kKeyEnter, kKeyEnter}); },
                   [&] {
                     box = screen();
                     keys({kKeyEnter});
                   },
                   [] { keys({F(10)}); }});
  EXPECT_NE(box.find("Error create base!"), std::string::npos) << box;
  EXPECT_EQ(stored(table).size(), 5u);

  run_main_screen(table, 0,
                  {[] {
                     keys({function_key(10, 1)});
                     type_text("QTY > 100");
                     keys({kKeyEnter});
                   },
                   [] { keys({Ak(5)}); },
                   [] { keys({kKeyEnter, kKeyEnter}); },
                   // All records, Filtered records, the name "none", Ok.
                   [] { keys({kKeyLeft, kKeyEnter, kKeyLeft, kKeyEnter, kKeySpace}); type_text("none"); keys({kKeyEnter, kKeyEnter}); },
                   [] { keys({F(10)}); }});
  EXPECT_FALSE(file_exists(dir.file("none.dbf")));
}

TEST_F(SaveTableTest, EscDuringTheCopyStopsItAndTellsTheCount) {
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 8)};
  spec.records = 2000;
  spec.value = [](int r, int) { return std::to_string(r + 1); };
  std::string table = dir.file("long.dbf");
  ASSERT_EQ(testing::make_table(table, spec), 0);
  export_set_block_bytes(900);  // 100 records a block
  std::string box;
  run_main_screen(table, 1,
                  {[] { keys({Ak(5)}); },
                   [] { keys({kKeyEnter, kKeyEnter}); },
                   // The name "part", Ok, and Esc with Cancel waiting for the first block.
                   [] {
                     keys({kKeySpace});
                     type_text("part");
                     keys({kKeyEnter, kKeyEnter, kKeyEsc, kKeyLeft, kKeyEnter});
                   },
                   [&] {
                     box = screen();
                     keys({kKeyEnter});
                   },
                   [] { keys({F(10)}); }});
  EXPECT_NE(box.find("Stopped: 100 records written"), std::string::npos) << box;
  EXPECT_EQ(stored(dir.file("part.dbf")).size(), 100u);
}

}  // namespace
}  // namespace kovu
