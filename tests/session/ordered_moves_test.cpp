// Positions in index order over every kind of order (NTX, unique NTX, CDX tags
// ascending, descending, with a FOR condition that leaves the deleted records out, and
// unique), on tables with many equal keys, one record or none: position n is the n-th
// record of the order worked out by sorting the records, whether it is reached from the
// last entry (Ctrl-PgDn and the rows above it), the first, the last place reached or a
// jump into the middle; a record's position, counted to the nearer end, agrees; and the
// estimate of an entry's place from its page path is exact at both ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "session/ordered_positions.h"
#include "session/visible_positions.h"
#include "support/ordered_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::OrderedCase;
using testing::OrderKind;

class OrderedMoves : public ::testing::TestWithParam<OrderedCase> {
 protected:
  void SetUp() override {
    const OrderedCase& c = GetParam();
    table = dir.file("t.dbf");
    ASSERT_EQ(testing::make_table(table, testing::ordered_table(c.records, c.distinct)), 0);
    index = testing::make_order_index(table, c);
    ASSERT_FALSE(index.empty());
    area = table_open(table);
    ASSERT_GE(area, 0);
    filter_off();
    ASSERT_EQ(testing::open_order_index(area, c, index), 0);
    expected = expected_order(c);
    entries = static_cast<int32_t>(expected.size());
  }
  void TearDown() override {
    ntx_close_all(area);
    cdx_close_all(area);
    table_close(area);
  }
  // The record at position n (from 1), or the negated result of the move.
  int32_t at(int32_t n) {
    int rc = go_to_position(area, n);
    return rc == kMoved ? table_recno(area) : -rc;
  }
  int32_t want(int32_t n) const { return expected[static_cast<size_t>(n - 1)]; }

  testing::TempDir dir;
  std::string table, index;
  int area = -1;
  std::vector<int32_t> expected;  // position - 1 -> record number
  int32_t entries = 0;
};

TEST_P(OrderedMoves, PositionsAreTheSortedOrderFromEitherEnd) {
  ASSERT_EQ(visible_count(area), entries);
  if (entries == 0) {
    EXPECT_EQ(go_to_position(area, 1), kNoRecord);
    EXPECT_EQ(position_of_record(area, 1), 0);
    return;
  }
  // Ctrl-PgDn: the last position first, then the rows above it one by one.
  ordered_positions_forget();
  for (int32_t n = entries; n >= 1 && n > entries - 30; --n) ASSERT_EQ(at(n), want(n)) << n;
  // Ctrl-PgUp and the rows below it.
  ordered_positions_forget();
  for (int32_t n = 1; n <= entries && n <= 30; ++n) ASSERT_EQ(at(n), want(n)) << n;
  // Jumps, each from the last place reached and again from nothing remembered.
  const std::vector<int32_t> jumps = {entries / 2, entries / 3 + 1, entries - 1, 2, entries,
                                      (2 * entries) / 3, 1, entries - 21, entries / 2 + 20};
  for (int32_t n : jumps) {
    if (n < 1 || n > entries) continue;
    ASSERT_EQ(at(n), want(n)) << "jump to " << n;
    ordered_positions_forget();
    ASSERT_EQ(at(n), want(n)) << "jump to " << n << " from nothing remembered";
  }
  // A page down and up from a jump into the middle.
  const int32_t middle = (entries + 1) / 2;
  ASSERT_EQ(at(middle), want(middle));
  for (int32_t n = middle + 20; n >= middle - 20; n -= 5)
    if (n >= 1 && n <= entries) {
      ASSERT_EQ(at(n), want(n)) << n;
    }
  // Past the last position: no record, a blank buffer.
  EXPECT_EQ(go_to_position(area, entries + 1), kNoRecord);
  WorkArea* wa = table_area(area);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record), wa->record_length),
            std::string(wa->record_length, ' '));
  EXPECT_EQ(at(entries), want(entries)) << "and back to the last";
}

TEST_P(OrderedMoves, ARecordsPositionIsCountedToTheNearerEnd) {
  if (entries == 0) return;
  std::vector<bool> listed(static_cast<size_t>(GetParam().records) + 1, false);
  for (int32_t r : expected) listed[static_cast<size_t>(r)] = true;
  for (int32_t n : {1, 2, entries / 4, entries / 2, entries / 2 + 1, (3 * entries) / 4,
                    entries - 1, entries}) {
    if (n < 1 || n > entries) continue;
    ordered_positions_forget();
    ASSERT_EQ(position_of_record(area, want(n)), n) << n;
    EXPECT_EQ(table_recno(area), want(n)) << "the record is left current";
    if (n > 1) {
      ASSERT_EQ(at(n - 1), want(n - 1)) << "the walk goes on from there";
    }
  }
  // A record the order leaves out (deleted, or a second record of a unique key).
  for (int32_t r = 1; r <= GetParam().records; ++r) {
    if (listed[static_cast<size_t>(r)]) continue;
    EXPECT_EQ(position_of_record(area, r), 0) << r;
    break;
  }
}

// Walked from the first entry to the last, the estimate of each entry's place never
// goes back, and only the first entry is first, only the last one last.
TEST_P(OrderedMoves, AnEntrysPlaceIsExactAtBothEnds) {
  const int handle = table_area(area)->order;
  Move rc = order_top(handle);
  if (entries == 0) {
    EXPECT_EQ(rc, kPastEnd);
    order_flush(handle);
    return;
  }
  ASSERT_EQ(rc, kMoved);
  double before = 0;
  for (int32_t n = 1; n <= entries; ++n) {
    EntryPlace place;
    ASSERT_TRUE(order_place(handle, &place)) << n;
    EXPECT_EQ(place.first, n == 1) << n;
    EXPECT_EQ(place.last, n == entries) << n;
    if (n == 1) {
      EXPECT_EQ(place.fraction, 0.0);
    }
    if (n == entries && n > 1) {
      EXPECT_EQ(place.fraction, 1.0);
    }
    // Entries either side of a page's edge may share an estimate, to the last bit.
    EXPECT_GE(place.fraction, before - 1e-12) << n;
    EXPECT_LE(place.fraction, 1.0) << n;
    before = place.fraction;
    if (n < entries) {
      ASSERT_EQ(order_skip(handle, 1), 1) << n;
    }
  }
  EXPECT_EQ(order_skip(handle, 1), 0) << "the last entry ends the order";
  order_flush(handle);
}

// The rows of one drawing are read under one hold of the index's lock, given back at
// the release so that other programs can change the index while the screen waits;
// a read outside a run gives it back at once.
TEST_P(OrderedMoves, ARunOfReadsHoldsTheLockUntilItsRelease) {
  if (entries == 0) return;
  const int order = table_area(area)->order;
  auto locked = [&] {
    if (order_is_cdx(order)) return cdx_file(cdx_tag_record(order_cdx_tag(order))->file)->locked;
    return ntx_handle(order)->locked;
  };
  ASSERT_EQ(at(entries), want(entries));
  EXPECT_FALSE(locked());
  ordered_reads_hold();
  for (int32_t n = entries; n >= 1 && n > entries - 20; --n) {
    ASSERT_EQ(at(n), want(n)) << n;
    EXPECT_TRUE(locked()) << n;
  }
  ordered_reads_hold();  // runs nest
  ASSERT_EQ(at(1), want(1));
  ordered_reads_release(area);
  EXPECT_TRUE(locked());
  EXPECT_EQ(position_of_record(area, want(entries)), entries);
  ordered_reads_release(area);
  EXPECT_FALSE(locked());
  EXPECT_FALSE(ordered_reads_held());
}

const OrderedCase kCases[] = {
    {"Ntx", OrderKind::kNtx, 3000, 45},
    {"NtxAllKeysDiffer", OrderKind::kNtx, 3000, 997},
    {"NtxUnique", OrderKind::kNtxUnique, 997, 997},
    {"Cdx", OrderKind::kCdx, 3000, 45},
    {"CdxDescending", OrderKind::kCdxDescending, 3000, 45},
    {"CdxWithoutDeleted", OrderKind::kCdxNotDeleted, 3000, 45},
    {"CdxUnique", OrderKind::kCdxUnique, 3000, 997},
    {"NtxOneRecord", OrderKind::kNtx, 1, 1},
    {"CdxOneRecord", OrderKind::kCdx, 1, 1},
    {"CdxDescendingTwoRecords", OrderKind::kCdxDescending, 2, 2},
    {"NtxEmpty", OrderKind::kNtx, 0, 1},
    {"CdxEmpty", OrderKind::kCdx, 0, 1},
    {"CdxWithoutDeletedEmpty", OrderKind::kCdxNotDeleted, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Orders, OrderedMoves, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OrderedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kovu
