// Top, bottom and skip: the end conditions in natural order, and the index seam.
#include <gtest/gtest.h>

#include <string>

#include "engine/table.h"
#include "engine/table_order.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::identity_record;
using testing::make_identity_table;

class TableOrderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine_set_order_hooks(OrderHooks{});
    engine_shutdown();
  }
  int open_table(int count) {
    std::string path = dir_.file("order.dbf");
    make_identity_table(path, count, [](int) { return false; });
    return table_open(path);
  }
  std::string current(int area) {
    WorkArea* wa = table_area(area);
    return std::string(reinterpret_cast<char*>(wa->record), wa->record_length);
  }
  static std::string blank() { return std::string(testing::kIdentityRecordLength, ' '); }
  testing::TempDir dir_;
};

TEST_F(TableOrderTest, SkipPastEitherEnd) {
  int area = open_table(10);
  ASSERT_GE(area, 0);
  // Right after open a skip starts at the first record, then moves.
  EXPECT_EQ(table_skip(area, 1), 0);
  EXPECT_EQ(table_recno(area), 2);
  EXPECT_EQ(current(area), identity_record(2, false));

  ASSERT_EQ(table_bottom(area), 0);
  EXPECT_EQ(table_recno(area), 10);
  EXPECT_EQ(table_skip(area, 1), 3);
  EXPECT_EQ(table_area(area)->recno, -1);
  EXPECT_EQ(current(area), blank());
  // From past the end a step back lands on the last record.
  EXPECT_EQ(table_skip(area, -1), 0);
  EXPECT_EQ(table_recno(area), 10);
  EXPECT_EQ(current(area), identity_record(10, false));

  ASSERT_EQ(table_go(area, 3), 0);
  EXPECT_EQ(table_skip(area, -5), 1);
  EXPECT_EQ(table_recno(area), 1);
  EXPECT_EQ(current(area), identity_record(1, false));
}

TEST_F(TableOrderTest, SkipCounts) {
  struct Case {
    int32_t start;  // 0 fresh, -1 past the end, else a record
    int32_t n;
    int result;
    int32_t recno;  // area's recno afterwards
  } cases[] = {
      {0, 0, 0, 1},   {0, 2, 0, 3},       {5, 0, 0, 5},         {5, 5, 0, 10},
      {5, 6, 3, -1},  {5, -4, 0, 1},      {5, -5, 1, 1},        {-1, -3, 0, 8},
      {-1, 0, 3, -1}, {-1, 1, 3, -1},     {1, INT32_MAX, 3, -1}, {10, INT32_MIN, 1, 1},
      {-1, INT32_MAX, 3, -1},
  };
  int area = open_table(10);
  ASSERT_GE(area, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " n " + std::to_string(c.n));
    if (c.start > 0) {
      ASSERT_EQ(table_go(area, c.start), 0);
    } else {
      table_area(area)->recno = c.start;
    }
    EXPECT_EQ(table_skip(area, c.n), c.result);
    EXPECT_EQ(table_area(area)->recno, c.recno);
    EXPECT_EQ(current(area), c.recno > 0 ? identity_record(c.recno, false) : blank());
  }
}

TEST_F(TableOrderTest, EmptyTable) {
  int area = open_table(0);
  ASSERT_GE(area, 0);
  for (Move (*move)(int) : {table_top, table_bottom}) {
    table_area(area)->recno = 0;
    EXPECT_EQ(move(area), 3);
    EXPECT_EQ(table_area(area)->recno, -1);
    EXPECT_EQ(current(area), blank());
  }
  for (int32_t start : {0, -1}) {
    for (int32_t n : {-1, 0, 1}) {
      table_area(area)->recno = start;
      EXPECT_EQ(table_skip(area, n), 3) << start << " " << n;
      EXPECT_EQ(table_area(area)->recno, -1);
    }
  }
  EXPECT_EQ(table_skip(area + 1, 1), -1);
  EXPECT_EQ(table_top(area + 1), -1);
}

// A stand-in index that orders the records backwards, to show which path moves.
struct ReverseIndex {
  static inline int32_t count = 0;
  static inline int32_t entry = 0;  // the index's current entry's record
  static inline int resyncs = 0;
  static inline bool broken = false;
  static Move index_end(int, bool last, int32_t* recno) {
    if (broken) return kMoveFailed;
    if (count == 0) return kPastEnd;
    entry = *recno = last ? 1 : count;
    return kMoved;
  }
  static Move index_skip(int area, int32_t n, int32_t* recno) {
    if (broken) return kMoveFailed;
    if (entry != *recno) {
      ++resyncs;
      entry = *recno;
    }
    int64_t target = static_cast<int64_t>(entry) - n;
    if (target < 1 || target > count) return kRanOut;
    entry = *recno = static_cast<int32_t>(target);
    return kMoved;
  }
};

TEST_F(TableOrderTest, ControllingIndexDecidesTheOrder) {
  int area = open_table(6);
  ASSERT_GE(area, 0);
  OrderHooks hooks;
  hooks.index_end = ReverseIndex::index_end;
  hooks.index_skip = ReverseIndex::index_skip;
  engine_set_order_hooks(hooks);
  ReverseIndex::count = 6;
  table_area(area)->order = 0;

  EXPECT_EQ(table_top(area), 0);
  EXPECT_EQ(table_recno(area), 6);
  EXPECT_EQ(table_skip(area, 2), 0);
  EXPECT_EQ(table_recno(area), 4);
  // A read elsewhere leaves the index's entry behind: the skip starts from the record.
  ASSERT_EQ(table_go(area, 2), 0);
  int before = ReverseIndex::resyncs;
  EXPECT_EQ(table_skip(area, 1), 0);
  EXPECT_EQ(table_recno(area), 1);
  EXPECT_EQ(ReverseIndex::resyncs, before + 1);
  EXPECT_EQ(current(area), identity_record(1, false));
  EXPECT_EQ(table_skip(area, 1), 3);
  EXPECT_EQ(table_area(area)->recno, -1);
  EXPECT_EQ(table_skip(area, -1), 0);
  EXPECT_EQ(table_recno(area), 1);
  EXPECT_EQ(table_skip(area, -9), 1);
  EXPECT_EQ(table_recno(area), 6);
  EXPECT_EQ(table_bottom(area), 0);
  EXPECT_EQ(table_recno(area), 1);

  // An entry naming a record the table does not have is a failure, not an end.
  ReverseIndex::count = 9;
  EXPECT_EQ(table_top(area), -1);
  ReverseIndex::count = 0;
  EXPECT_EQ(table_top(area), 3);
  EXPECT_EQ(table_area(area)->recno, -1);
  ReverseIndex::count = 6;
  ReverseIndex::broken = true;
  EXPECT_EQ(table_top(area), -1);
  EXPECT_EQ(table_skip(area, 1), -1);
  ReverseIndex::broken = false;

  // Without an index layer an ordered area cannot move.
  engine_set_order_hooks(OrderHooks{});
  EXPECT_EQ(table_top(area), -1);
  EXPECT_EQ(table_skip(area, 1), -1);
  table_area(area)->order = -1;
}

}  // namespace
}  // namespace kovu
