// The record text scan: what counts as a match (within one field, a to z folded only,
// the first 999 characters), ranges, block edges, and stopping.
#include <gtest/gtest.h>

#include <tuple>

#include "engine/table.h"
#include "engine/text_search.h"
#include "support/table_files.h"

namespace kovu {
namespace {

using testing::field_spec;

// Record layout: flag, NAME C6, QTY N5.2, NOTE C4.
std::string rec(const char* name6, const char* qty5, const char* note4, bool deleted = false) {
  return std::string(deleted ? "*" : " ") + name6 + qty5 + note4;
}

class TextSearchTest : public testing::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    fields = {field_spec("NAME", 'C', 6), field_spec("QTY", 'N', 5, 2), field_spec("NOTE", 'C', 4)};
  }
  void TearDown() override {
    engine_set_search_block_records(0);
    TableTest::TearDown();
  }
  int open(const std::vector<std::string>& records) {
    return table_open(make_table("s.dbf", fields, records));
  }
  std::vector<FieldSpec> fields;
};

TEST_F(TextSearchTest, WhatMatches) {
  int area = open({
      rec("xabcx ", "   15", "    "),        // 1
      rec("      ", " 5.00", "    "),        // 2
      rec("\xA1\xA1\xA1   ", "     ", "    "),  // 3: Cyrillic small letters
      rec("    AB", "     ", "CD  "),        // 4: ABCD only across two fields
      rec("      ", "     ", "zz99", true),  // 5: deleted records are searched too
  });
  ASSERT_GE(area, 0);
  struct Case {
    const char* text;
    int field;
    int32_t first;
    int32_t expected;
  } cases[] = {
      {"ABC", kSearchAllFields, 1, 1},
      {"ABC", 0, 1, 1},
      {"ABC", 2, 1, 0},
      {"5", 1, 1, 1},      // "   15"
      {"5", 1, 2, 2},      // " 5.00"
      {"5.0", kSearchAllFields, 1, 2},
      {"\x81", kSearchAllFields, 1, 0},  // capital Б does not match small б
      {"\xA1\xA1", kSearchAllFields, 1, 3},
      {"ABCD", kSearchAllFields, 1, 0},  // never across fields
      {"CD", kSearchAllFields, 1, 4},   // found in the last field
      {"ZZ99", kSearchAllFields, 1, 5},
      {"ABC", kSearchAllFields, 2, 0},
      {"", kSearchAllFields, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(table_find_text(area, c.first, 99, c.text, c.field, nullptr), c.expected)
        << '"' << c.text << "\" field " << c.field << " from " << c.first;
}

TEST_F(TextSearchTest, RangesAreClampedToTheTable) {
  int area = open({rec("a     ", "     ", "    "), rec("b     ", "     ", "    "),
                   rec("a     ", "     ", "    ")});
  EXPECT_EQ(table_find_text(area, -5, 1, "A", kSearchAllFields, nullptr), 1);
  EXPECT_EQ(table_find_text(area, 2, 1000, "A", kSearchAllFields, nullptr), 3);
  EXPECT_EQ(table_find_text(area, 3, 2, "A", kSearchAllFields, nullptr), 0);
  EXPECT_EQ(table_find_text(area, 4, 9, "A", kSearchAllFields, nullptr), 0);
}

TEST_F(TextSearchTest, HitsAcrossBlockEdgesAndOverlappingCandidates) {
  std::vector<std::string> records;
  for (int i = 1; i <= 20; ++i) records.push_back(rec("      ", "     ", "    "));
  records[6] = rec("    QQ", "     ", "Q   ");   // QQQ only across fields
  records[13] = rec("  QQQ ", "     ", "    ");  // record 14
  int area = open(records);
  for (int per_block : {1, 2, 3, 7, 100}) {
    engine_set_search_block_records(per_block);
    EXPECT_EQ(table_find_text(area, 1, 20, "QQQ", kSearchAllFields, nullptr), 14) << per_block;
    EXPECT_EQ(table_find_text(area, 1, 20, "QQ", kSearchAllFields, nullptr), 7) << per_block;
  }
}

TEST_F(TextSearchTest, OnlyTheFirst999CharactersOfAFieldCount) {
  fields = {field_spec("LONG", 'C', 1200)};
  std::string at990 = " " + std::string(990, '.') + "NEEDLE" + std::string(204, '.');
  std::string at997 = " " + std::string(997, '.') + "NEEDLE" + std::string(197, '.');
  int area = table_open(make_table("l.dbf", fields, {at997, at990}));
  EXPECT_EQ(table_find_text(area, 1, 2, "NEEDLE", kSearchAllFields, nullptr), 2);
}

TEST_F(TextSearchTest, ProgressFollowsTheRecordNumberAndCanStop) {
  std::vector<std::string> records(10, rec("      ", "     ", "    "));
  int area = open(records);
  engine_set_search_block_records(2);
  struct Seen {
    std::vector<int64_t> done;
    int asked = 0;
    int stop_at = 0;
  } seen;
  Progress progress;
  progress.context = &seen;
  progress.show = [](void* c, int64_t done, int64_t total) {
    EXPECT_EQ(total, 10);
    static_cast<Seen*>(c)->done.push_back(done);
  };
  progress.stop_requested = [](void* c) {
    auto* s = static_cast<Seen*>(c);
    return ++s->asked == s->stop_at;
  };
  EXPECT_EQ(table_find_text(area, 5, 10, "X", kSearchAllFields, &progress), 0);
  EXPECT_EQ(seen.done, (std::vector<int64_t>{0, 6, 8, 10}));
  seen = Seen{};
  seen.stop_at = 2;
  EXPECT_EQ(table_find_text(area, 1, 10, "X", kSearchAllFields, &progress), -2);
}

// Over many blocks the scan is spread over threads: the record found, the records
// marked, what the bar is shown and when Esc is asked are those of a scan block by block.
TEST_F(TextSearchTest, ManyBlocksGiveWhatOneThreadGives) {
  std::vector<std::string> records;
  for (int i = 1; i <= 3000; ++i) {
    const char* name = i % 331 == 0 ? "  qQq " : i % 97 == 0 ? "    QQ" : "      ";
    records.push_back(rec(name, "     ", i % 97 == 0 ? "Q   " : "    ", i % 5 == 0));
  }
  int area = open(records);
  std::vector<int32_t> expected_marks;
  for (int i = 331; i <= 3000; i += 331) expected_marks.push_back(i);
  for (int per_block : {1, 5, 64, 3000}) {
    SCOPED_TRACE(per_block);
    engine_set_search_block_records(per_block);
    for (auto [first, last, found] : {std::tuple{1, 3000, 331}, std::tuple{332, 3000, 662},
                                      std::tuple{2980, 3000, 0},
                                      std::tuple{1, 330, 0}}) {
      EXPECT_EQ(table_find_text(area, first, last, "QQQ", kSearchAllFields, nullptr), found)
          << first << ".." << last;
    }
    RecordMarks marks;
    ASSERT_EQ(table_mark_text(area, "QQQ", kSearchAllFields, nullptr, &marks), 0);
    std::vector<int32_t> marked;
    for (int32_t r = 1; r <= 3000; ++r)
      if (marks.has(r)) marked.push_back(r);
    EXPECT_EQ(marked, expected_marks);
  }
  engine_set_search_block_records(5);
  struct Seen {
    std::vector<int64_t> done;
    int asked = 0;
  } seen;
  Progress progress;
  progress.context = &seen;
  progress.show = [](void* c, int64_t done, int64_t) { static_cast<Seen*>(c)->done.push_back(done); };
  progress.stop_requested = [](void* c) { return ++static_cast<Seen*>(c)->asked == 3; };
  EXPECT_EQ(table_find_text(area, 1, 3000, "NOWHERE", kSearchAllFields, &progress), -2);
  EXPECT_EQ(seen.done, (std::vector<int64_t>{0, 5, 10, 15}));
}

}  // namespace
}  // namespace kovu
