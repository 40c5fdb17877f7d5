// Building a filter list over a real table: the records that pass, in every block size,
// expressions that read the record number and the deletion flag, a list far longer
// than 4,999 records, what is given back afterwards, and unusable expressions.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/expr.h"
#include "engine/record_filter.h"
#include "engine/table.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

class RecordFilterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine_set_filter_block_records(0);
    for (unsigned char* f : forms) expr_free(f);
    engine_shutdown();
  }
  int open(int count) {
    std::string path = dir.file("f.dbf");
    testing::make_identity_table(path, count, [](int i) { return i % 4 == 0; });
    return table_open(path);
  }
  const unsigned char* compile(const char* text) {
    unsigned char* form = nullptr;
    EXPECT_GT(expr_compile(text, &form), 0) << text;
    forms.push_back(form);
    return form;
  }
  // The record numbers 1..count for which pass(i) holds.
  static std::vector<int32_t> expected(int count, bool (*pass)(int)) {
    std::vector<int32_t> out;
    for (int i = 1; i <= count; ++i)
      if (pass(i)) out.push_back(i);
    return out;
  }
  testing::TempDir dir;
  std::vector<unsigned char*> forms;
};

TEST_F(RecordFilterTest, ListsThePassingRecordsInEveryBlockSize) {
  int area = open(50);
  struct Case {
    const char* text;
    bool (*pass)(int);
  } cases[] = {
      {"AMOUNT > 40", [](int i) { return i * 1.25 > 40; }},
      {"DELETED()", [](int i) { return i % 4 == 0; }},
      {"RECNO() >= 45 .OR. RECNO() = 2", [](int i) { return i >= 45 || i == 2; }},
      {"OK", [](int i) { return i % 2 == 1; }},
      {"ID = 17 .AND. .NOT. DELETED()", [](int i) { return i == 17; }},
  };
  for (int per_block : {0, 1, 3, 7}) {
    engine_set_filter_block_records(per_block);
    for (const Case& c : cases) {
      std::vector<int32_t> list;
      EXPECT_EQ(filter_build(area, compile(c.text), &list, nullptr), kFilterBuilt);
      EXPECT_EQ(list, expected(50, c.pass)) << c.text << " in blocks of " << per_block;
    }
  }
}

TEST_F(RecordFilterTest, TheListIsNotLimitedTo4999) {
  int area = open(12000);
  std::vector<int32_t> list;
  EXPECT_EQ(filter_build(area, compile(".NOT. DELETED()"), &list, nullptr), kFilterBuilt);
  EXPECT_EQ(list.size(), 9000u);
  EXPECT_EQ(list.back(), 11999);
}

TEST_F(RecordFilterTest, TheCurrentRecordIsGivenBack) {
  int area = open(30);
  ASSERT_EQ(table_go(area, 7), 0);
  std::string before(reinterpret_cast<char*>(table_area(area)->record), testing::kIdentityRecordLength);
  std::vector<int32_t> list;
  EXPECT_EQ(filter_build(area, compile("ID > 20"), &list, nullptr), kFilterBuilt);
  WorkArea* wa = table_area(area);
  EXPECT_EQ(wa->recno, 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record), testing::kIdentityRecordLength), before);
  EXPECT_EQ(before, testing::identity_record(7, false));
}

TEST_F(RecordFilterTest, ExpressionsThatGiveNoLogicalValueAreRefused) {
  int area = open(10);
  std::vector<int32_t> list{1, 2};
  EXPECT_EQ(filter_build(area, compile("AMOUNT + 1"), &list, nullptr), kFilterNotLogical);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(filter_build(area, compile("NAME"), &list, nullptr), kFilterNotLogical);
}

TEST_F(RecordFilterTest, AnEmptyTableGivesAnEmptyListAndStoppingGivesNone) {
  int empty_area = open(0);
  std::vector<int32_t> list;
  EXPECT_EQ(filter_build(empty_area, compile("OK"), &list, nullptr), kFilterBuilt);
  EXPECT_TRUE(list.empty());
  table_close(empty_area);

  int area = open(100);
  engine_set_filter_block_records(10);
  Progress stop_at_once;
  stop_at_once.stop_requested = [](void*) { return true; };
  EXPECT_EQ(filter_build(area, compile("OK"), &list, &stop_at_once), kFilterStopped);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace kovu
