// Record order through a controlling NTX index: top, bottom and skip walk the key
// order, a skip from a record reached by number starts at that record's entry, and
// pack, range removal and insertion leave the open indexes rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "engine/table_insert.h"
#include "engine/table_order.h"
#include "engine/table_pack.h"
#include "support/ntx_check.h"
#include "support/ntx_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

class NtxOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area = testing::make_table(dir.file("o.dbf"), {testing::field_spec("NAME", 'C', 8)});
    ASSERT_GE(area, 0);
    for (int i = 1; i <= kCount; ++i) {
      names.push_back(name_of(i));
      ASSERT_EQ(testing::put_record(area, {names.back()}), 0);
    }
    index = ntx_create(dir.file("o.ntx"), "NAME", false, false);
    ASSERT_GE(index, 0);
    table_select(area);
    ntx_select(index);
  }
  void TearDown() override { engine_shutdown(); }
  // Distinct names in an order unlike the record numbers.
  static std::string name_of(int i) {
    std::string s = "K" + std::to_string((i * 37) % 101 + 100);
    return s + std::string(8 - s.size(), ' ');
  }
  std::string name_at_current() {
    return std::string(reinterpret_cast<char*>(table_area(area)->record) + 1, 8);
  }
  // The records in key order, as record numbers.
  std::vector<int32_t> key_order() {
    std::vector<int32_t> order;
    for (int i = 1; i <= static_cast<int>(names.size()); ++i) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](int32_t a, int32_t b) { return names[a - 1] < names[b - 1]; });
    return order;
  }
  void expect_index_matches_table() {
    ntx_flush(index);
    testing::NtxReport report = testing::ntx_check_file(dir.file("o.ntx"));
    ASSERT_TRUE(report.valid) << report.problem;
    std::vector<int32_t> recnos;
    for (auto& e : report.entries) recnos.push_back(e.recno);
    EXPECT_EQ(recnos, key_order());
  }
  static constexpr int kCount = 60;
  testing::TempDir dir;
  int area = -1, index = -1;
  std::vector<std::string> names;
};

TEST_F(NtxOrderTest, TopBottomAndSkipFollowTheKeys) {
  std::vector<int32_t> order = key_order();
  ASSERT_EQ(table_top(area), 0);
  std::vector<int32_t> walked = {table_recno(area)};
  while (table_skip(area, 1) == 0) walked.push_back(table_recno(area));
  EXPECT_EQ(walked, order);
  EXPECT_EQ(table_area(area)->recno, -1);
  // From past the end, one step back lands on the last key.
  EXPECT_EQ(table_skip(area, -1), 0);
  EXPECT_EQ(table_recno(area), order.back());
  ASSERT_EQ(table_bottom(area), 0);
  EXPECT_EQ(table_recno(area), order.back());
  EXPECT_EQ(table_skip(area, -3), 0);
  EXPECT_EQ(table_recno(area), order[order.size() - 4]);
  ASSERT_EQ(table_top(area), 0);
  EXPECT_EQ(table_skip(area, 1), 0);
  EXPECT_EQ(table_skip(area, -5), 1);  // ran out at the first key
  EXPECT_EQ(table_recno(area), order.front());
}

TEST_F(NtxOrderTest, ASkipStartsFromARecordReachedByNumber) {
  std::vector<int32_t> order = key_order();
  ASSERT_EQ(table_top(area), 0);
  int32_t target = order[20];
  ASSERT_EQ(table_go(area, target), 0);
  EXPECT_EQ(table_skip(area, 2), 0);
  EXPECT_EQ(table_recno(area), order[22]);
  EXPECT_EQ(name_at_current(), names[order[22] - 1]);
}

TEST_F(NtxOrderTest, RemovalsAndInsertionRebuildTheIndex) {
  // Mark every third record, pack.
  for (int32_t r = 3; r <= kCount; r += 3) {
    ASSERT_EQ(table_go(area, r), 0);
    table_area(area)->record[0] = '*';
    ASSERT_EQ(table_write_record(area, r), 0);
  }
  ASSERT_EQ(table_pack(area, nullptr), 0);
  std::vector<std::string> kept;
  for (int i = 1; i <= kCount; ++i)
    if (i % 3 != 0) kept.push_back(names[i - 1]);
  names = kept;
  expect_index_matches_table();

  ASSERT_EQ(table_remove_range(area, 5, 9, nullptr), 0);
  names.erase(names.begin() + 4, names.begin() + 9);
  expect_index_matches_table();

  std::string record = " K999    ";
  ASSERT_EQ(table_insert_record(area, 3, reinterpret_cast<const unsigned char*>(record.data()),
                                nullptr),
            kInserted);
  names.insert(names.begin() + 2, "K999    ");
  expect_index_matches_table();
  EXPECT_EQ(table_bottom(area), 0);
  EXPECT_EQ(table_recno(area), 3);
}

}  // namespace
}  // namespace kovu
