// Visible positions in the order of the controlling NTX index: position n is the n-th
// record in key order however the positions are visited (one by one, backwards, in
// jumps near and far, after reads of other records), and stays so after a write that
// moves a key, after another program's changes to the index, and across a change of
// index; a record's position counted from its own entry agrees. While the positions
// are read, other programs can still change the index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "session/ordered_positions.h"
#include "session/visible_positions.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

constexpr int kRecords = 20000;

std::string key_of(int r) {
  char text[16];
  std::snprintf(text, sizeof text, "%010d", static_cast<int>((static_cast<int64_t>(r) * 7919) % kRecords));
  return text;
}

class OrderedPositions : public ::testing::Test {
 protected:
  void SetUp() override {
    table = dir.file("t.dbf");
    testing::TableSpec spec;
    spec.fields = {testing::field("K", 'C', 10), testing::field("R", 'N', 6)};
    spec.records = kRecords;
    spec.value = [](int r, int f) { return f == 0 ? key_of(r) : std::to_string(r + 1); };
    ASSERT_EQ(testing::make_table(table, spec), 0);
    area = table_open(table);
    ASSERT_GE(area, 0);
    filter_off();
    ASSERT_GE(ntx_create(dir.file("k.ntx"), "K", false, false), 0);
    table_unlock(area, -1);
    ordered_positions_forget();
    // Key k belongs to the record r with r * 7919 = k (mod kRecords).
    expected.assign(kRecords + 1, 0);
    for (int r = 0; r < kRecords; ++r)
      expected[static_cast<size_t>(std::stoi(key_of(r)) + 1)] = r + 1;
  }
  void TearDown() override {
    ntx_close_all(area);
    table_close(area);
  }
  // The record at position n, or 0 when there is none.
  int32_t at(int32_t n) {
    int rc = go_to_position(area, n);
    return rc == 0 ? table_recno(area) : -rc;
  }

  testing::TempDir dir;
  std::string table;
  int area = -1;
  std::vector<int32_t> expected;  // position -> record number
};

TEST_F(OrderedPositions, EveryWayOfVisitingGivesKeyOrder) {
  for (int32_t n = 1; n <= kRecords; ++n) ASSERT_EQ(at(n), expected[n]) << n;
  for (int32_t n = kRecords; n >= 1; --n) ASSERT_EQ(at(n), expected[n]) << n;
  uint32_t seed = 12345;
  for (int k = 0; k < 400; ++k) {
    seed = seed * 1103515245u + 12345u;
    int32_t n = static_cast<int32_t>((seed >> 8) % kRecords) + 1;
    if (k % 7 == 0) n = kRecords - static_cast<int32_t>(k % 3);  // the far end
    if (k % 11 == 0) {
      ASSERT_EQ(table_go(area, static_cast<int32_t>(seed % kRecords) + 1), 0);
    }
    ASSERT_EQ(at(n), expected[n]) << n;
    ASSERT_EQ(at(n), expected[n]) << "again " << n;
    if (n > 20) {
      ASSERT_EQ(at(n - 20), expected[n - 20]);
    }
  }
  EXPECT_EQ(go_to_position(area, kRecords + 1), 1) << "past the end";
  WorkArea* wa = table_area(area);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record), 11), std::string(11, ' '));
  EXPECT_EQ(at(kRecords), expected[kRecords]) << "and back";
}

TEST_F(OrderedPositions, ARecordsPositionIsCountedFromItsEntry) {
  std::vector<int32_t> sample = {1, 2, 3, kRecords - 1, kRecords};
  for (int32_t n = 997; n < kRecords; n += 997) sample.push_back(n);
  for (int32_t n : sample) {
    ASSERT_EQ(position_of_record(area, expected[n]), n) << n;
    EXPECT_EQ(table_recno(area), expected[n]) << "the record is left current";
    if (n < kRecords) {
      ASSERT_EQ(at(n + 1), expected[n + 1]) << "and the walk goes on from there";
    }
  }
  // A key the index does not hold: the next key's position; above every key: the last.
  const unsigned char between[] = "000000010 ";  // after 0000000099, before 0000000100
  EXPECT_EQ(ordered_position_from_key(area, between, 1), 101);
  EXPECT_EQ(table_recno(area), expected[101]);
  EXPECT_EQ(ordered_position_from_key(area, reinterpret_cast<const unsigned char*>("9999999999"), 1),
            kRecords);
  EXPECT_EQ(table_recno(area), expected[kRecords]);
  // The key of a record held by that record: its own entry.
  std::string key = key_of(expected[500] - 1);
  EXPECT_EQ(ordered_position_from_key(area, reinterpret_cast<const unsigned char*>(key.data()),
                                      expected[500]),
            500);
  EXPECT_EQ(at(499), expected[499]);
}

TEST_F(OrderedPositions, AWriteThatMovesAKeyIsSeenAtOnce) {
  ASSERT_EQ(at(10), expected[10]);
  ASSERT_EQ(at(11), expected[11]);
  WorkArea* wa = table_area(area);
  ASSERT_EQ(table_go(area, expected[10]), 0);
  std::memcpy(wa->record + 1, "9999999999", 10);
  ASSERT_EQ(table_write_record(area, expected[10]), 0);
  table_unlock(area, -1);
  EXPECT_EQ(at(11), expected[12]) << "everything after it moved up one place";
  EXPECT_EQ(at(10), expected[11]);
  EXPECT_EQ(at(kRecords), expected[10]) << "the renamed record is last";
  EXPECT_EQ(at(9), expected[9]);
}

TEST_F(OrderedPositions, AnotherIndexReordersThePositions) {
  ASSERT_EQ(at(5000), expected[5000]);
  table_select(area);
  ASSERT_GE(ntx_create(dir.file("r.ntx"), "R", false, false), 0);  // record order
  table_unlock(area, -1);
  ordered_positions_forget();
  EXPECT_EQ(at(5000), 5000);
  EXPECT_EQ(at(5001), 5001);
  ntx_select(ntx_find(dir.file("k.ntx")));
  ordered_positions_forget();
  EXPECT_EQ(at(5001), expected[5001]);
}

TEST_F(OrderedPositions, OtherProgramsChangeTheIndexMeanwhile) {
  ASSERT_EQ(at(100), expected[100]);
  ASSERT_EQ(at(101), expected[101]);
  // Another program appends two records, WX1000 and WX1001, and renames the record at
  // position 100 to EDITED: after the digits, before the W. It could not have waited
  // for the index while the positions were read: they give the lock back.
  const std::string writer = "timeout 60 " + std::string(KOVU_BINARY_DIR) +
                             "/test-helpers/ntx_writer " + table + " " + dir.file("k.ntx") +
                             " 2 " + std::to_string(expected[100]) + " X";
  std::string out;
  ASSERT_EQ(testing::run_command(writer, &out), 0) << out;
  EXPECT_EQ(at(101), expected[102]);
  EXPECT_EQ(at(100), expected[101]);
  EXPECT_EQ(at(kRecords - 1), expected[kRecords]);
  EXPECT_EQ(at(kRecords), expected[100]);
  EXPECT_EQ(at(kRecords + 1), kRecords + 1);
  EXPECT_EQ(at(kRecords + 2), kRecords + 2);
  EXPECT_EQ(visible_count(area), kRecords + 2);
  // Counted from the records' entries, after the other program's change.
  EXPECT_EQ(position_of_record(area, expected[100]), kRecords);
  EXPECT_EQ(position_of_record(area, expected[101]), 100);
  EXPECT_EQ(position_of_record(area, kRecords + 2), kRecords + 2);
}

}  // namespace
}  // namespace kovu
