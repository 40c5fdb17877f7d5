// Memo texts of other programs' files read here whole, and memos edited here read back
// by the other programs' readers: the dBASE III DBT of python3-dbf, a dBASE IV DBT of
// Perl's XBase, the FoxPro FPTs of python3-dbf and of another xBase engine. Edits of
// every placement (into the old blocks, at the end, emptied, a first memo, a memo whose
// blocks another record shares) must read back exactly with python3-dbfread and XBase,
// and every other record's memo must read as it did.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/memo_kind.h"
#include "engine/memo_save.h"
#include "engine/memo_text.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "support/fpt_files.h"
#include "support/memo_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::hex_text;

struct Source {
  const char* name;
  const char* table;  // fixture; nullptr for the dBASE IV table XBase writes
  const char* memo;
};

const Source kSources[] = {
    {"dBASE III by python3-dbf", "staff3.dbf", "staff3.dbt"},
    {"dBASE IV by XBase", nullptr, nullptr},
    {"FoxPro by python3-dbf", "parts_fp.dbf", "parts_fp.fpt"},
    {"FoxPro by another engine", "notes.dbf", "notes.fpt"},
};

int memo_index(int area) {
  WorkArea* wa = table_area(area);
  for (int i = 0; i < wa->field_count; ++i)
    if (wa->fields[i].type == 'M') return i;
  return -1;
}

class MemoEditReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  }
  void TearDown() override { engine_shutdown(); }
  std::string prepare(const Source& s, const std::string& stem) {
    std::string table = dir.file(stem + ".dbf");
    if (!s.table) {
      EXPECT_TRUE(testing::write_dbt4_table(table, 60));
      return table;
    }
    testing::copy_file(testing::fixture_path(s.table), table);
    std::string memo = s.memo;
    testing::copy_file(testing::fixture_path(s.memo), dir.file(stem + memo.substr(memo.find('.'))));
    return table;
  }
  testing::TempDir dir;
};

TEST_F(MemoEditReadersTest, WholeMemosOfOtherProgramsReadExactly) {
  int n = 0;
  size_t long_ones = 0;
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    std::string table = prepare(s, "whole" + std::to_string(++n));
    std::vector<std::string> expected = testing::independent_memos(table);
    int area = table_open(table);
    ASSERT_GE(area, 0);
    std::vector<std::string> here = testing::engine_memos(area);
    EXPECT_EQ(here, expected);
    for (const std::string& h : here) long_ones += h.size() > 2 * 515;
    table_close(area);
  }
  EXPECT_GT(long_ones, 0u) << "some memos are longer than the screen's short reader shows";
}

TEST_F(MemoEditReadersTest, EditedMemosReadBackAndTheOthersStay) {
  int n = 0;
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    std::string table = prepare(s, "edit" + std::to_string(++n));
    int area = table_open(table);
    ASSERT_GE(area, 0);
    const int field = memo_index(area);
    std::vector<std::string> expected = testing::engine_memos(area);
    ASSERT_EQ(expected, testing::independent_memos(table));
    // Records by what they hold: the longest memo, two others, one without.
    std::vector<int32_t> with, without;
    size_t longest = 0;
    int32_t long_memo = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      int32_t r = static_cast<int32_t>(i + 1);
      (expected[i].empty() ? without : with).push_back(r);
      if (expected[i].size() > longest) {
        longest = expected[i].size();
        long_memo = r;
      }
    }
    ASSERT_GE(with.size(), 4u);
    ASSERT_GE(without.size(), 1u);
    int32_t others[2] = {0, 0};
    for (int32_t r : with)
      if (r != long_memo) {
        if (!others[0]) {
          others[0] = r;
        } else if (!others[1]) {
          others[1] = r;
        }
      }
    // The second of them shares the longest memo's blocks, as a record copied with the
    // record buffer does.
    ASSERT_EQ(table_go(area, long_memo), 0);
    WorkArea* wa = table_area(area);
    const FieldDesc f = wa->fields[field];
    std::string pointer(reinterpret_cast<char*>(wa->record + f.offset), f.length);
    ASSERT_EQ(table_go(area, others[1]), 0);
    std::memcpy(table_area(area)->record + f.offset, pointer.data(), pointer.size());
    ASSERT_EQ(table_write_record(area, others[1]), 0);
    expected[static_cast<size_t>(others[1] - 1)] = expected[static_cast<size_t>(long_memo - 1)];

    const std::string cyrillic = "\x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0!";
    struct Edit {
      int32_t recno;
      std::string text;
    };
    const std::vector<Edit> edits = {
        {others[1], "shares no more\r\n" + cyrillic},
        {long_memo, std::string(longest / 4, 'x') + "\r\nlast line"},
        {others[0], std::string(5000, 'y') + "\r\n" + cyrillic + "\r\n"},
        {without[0], "a first memo"},
        {others[0], ""},
    };
    for (const Edit& e : edits) {
      ASSERT_EQ(memo_save(area, field, e.recno, e.text.data(), e.text.size()), kMemoSaved)
          << failure_reason();
      expected[static_cast<size_t>(e.recno - 1)] = hex_text(e.text);
    }
    EXPECT_EQ(testing::engine_memos(area), expected);
    table_close(area);
    EXPECT_EQ(testing::xbase_memos(table), expected) << "XBase";
    std::vector<std::string> dbfread = testing::dbfread_memos(table);
    ASSERT_EQ(dbfread.size(), expected.size());
    for (const Edit& e : edits) {
      size_t at = static_cast<size_t>(e.recno - 1);
      EXPECT_EQ(dbfread[at], expected[at]) << "python3-dbfread, record " << e.recno;
    }
    if (s.table) {
      EXPECT_EQ(dbfread, expected) << "python3-dbfread, every record";
    }
  }
}

}  // namespace
}  // namespace kovu
