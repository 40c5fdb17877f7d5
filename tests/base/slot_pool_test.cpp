// Slot pools: numbers that survive growth, the free list, the links and the
// neighbour that pool_free returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/slot_pool.h"

namespace kovu {
namespace {

struct Rec {
  PoolLinks links;
  int32_t value;
};

class SlotPoolTest : public ::testing::Test {
 protected:
  void TearDown() override { pool_destroy(pool); }
  Rec* rec(int slot) { return pool_get<Rec>(pool, slot); }
  // The list reached from `from` through prev (or next), as slot numbers.
  std::vector<int> walk(int from, bool backwards) {
    std::vector<int> order;
    for (int s = from; s >= 0 && order.size() < 100;
         s = backwards ? rec(s)->links.prev : rec(s)->links.next)
      order.push_back(s);
    return order;
  }
  SlotPool pool;
};

TEST_F(SlotPoolTest, CreateChainsEveryRecordIntoTheFreeList) {
  ASSERT_EQ(pool_create(pool, 4, sizeof(Rec), 2), 0);
  EXPECT_EQ(pool_capacity(pool), 4);
  EXPECT_EQ(pool_record_size(pool), static_cast<int>(sizeof(Rec)));
  EXPECT_EQ(pool_free_head(pool), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rec(i)->links.next, i + 1);
  EXPECT_EQ(pool_record(pool, 4), nullptr);
  EXPECT_EQ(pool_record(pool, -1), nullptr);
}

TEST_F(SlotPoolTest, SizesBelowOneBecomeOne) {
  ASSERT_EQ(pool_create(pool, 0, sizeof(Rec), 0), 0);
  EXPECT_EQ(pool_capacity(pool), 1);
  EXPECT_EQ(pool_alloc(pool, -1), 0);
  EXPECT_EQ(pool_alloc(pool, -1), 1);  // growth of 1
  EXPECT_EQ(pool_capacity(pool), 2);
}

TEST_F(SlotPoolTest, GrowthKeepsNumbersAndContents) {
  ASSERT_EQ(pool_create(pool, 1, sizeof(Rec), 3), 0);
  int first = pool_alloc(pool, -1);
  ASSERT_EQ(first, 0);
  rec(first)->value = 4711;
  int second = pool_alloc(pool, first);
  ASSERT_EQ(second, 1);
  EXPECT_EQ(pool_capacity(pool), 4);
  EXPECT_EQ(rec(first)->value, 4711);
  EXPECT_EQ(rec(first)->links.next, second);
  EXPECT_EQ(rec(second)->links.prev, first);
  // The records added by growth are free and handed out in order.
  EXPECT_EQ(pool_alloc(pool, second), 2);
  EXPECT_EQ(pool_alloc(pool, 2), 3);
  EXPECT_EQ(pool_capacity(pool), 4);
  EXPECT_EQ(walk(3, true), (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(SlotPoolTest, PageBufferPoolStopsBelowTheBlockLimit) {
  ASSERT_EQ(pool_create(pool, 12, 1036, 5), 0);
  int last = -1;
  for (int i = 0; i < 62; ++i) {
    int slot = pool_alloc(pool, last);
    ASSERT_EQ(slot, i);
    pool_get<Rec>(pool, slot)->value = i;
    last = slot;
  }
  EXPECT_EQ(pool_capacity(pool), 62);
  unsigned char* block = pool.block;
  // 67 records of 1036 bytes and the header are 69,420 bytes: more than a block holds.
  EXPECT_EQ(pool_alloc(pool, last), -1);
  EXPECT_EQ(pool.block, block);
  EXPECT_EQ(pool_capacity(pool), 62);
  EXPECT_EQ(pool_free_head(pool), 62);
  EXPECT_EQ(rec(last)->links.next, -1);
  for (int i = 0; i < 62; ++i) EXPECT_EQ(rec(i)->value, i);
  // A freed record can still be had.
  pool_free(pool, 10);
  EXPECT_EQ(pool_alloc(pool, -1), 10);
}

TEST_F(SlotPoolTest, AllocZeroesAllButTheLinks) {
  ASSERT_EQ(pool_create(pool, 2, sizeof(Rec), 1), 0);
  int a = pool_alloc(pool, -1);
  rec(a)->value = -1;
  pool_free(pool, a);
  int again = pool_alloc(pool, -1);
  EXPECT_EQ(again, a);  // the free list is last in, first out
  EXPECT_EQ(rec(again)->value, 0);
  EXPECT_EQ(rec(again)->links.next, -1);
  EXPECT_EQ(rec(again)->links.prev, -1);
}

TEST_F(SlotPoolTest, AllocAfterAMiddleRecordInsertsIt) {
  ASSERT_EQ(pool_create(pool, 5, sizeof(Rec), 1), 0);
  int a = pool_alloc(pool, -1);
  int b = pool_alloc(pool, a);
  int c = pool_alloc(pool, a);  // between a and b
  EXPECT_EQ(walk(a, false), (std::vector<int>{a, c, b}));
  EXPECT_EQ(walk(b, true), (std::vector<int>{b, c, a}));
}

TEST_F(SlotPoolTest, FreeJoinsTheNeighboursAndReturnsOne) {
  ASSERT_EQ(pool_create(pool, 5, sizeof(Rec), 1), 0);
  int a = pool_alloc(pool, -1);
  int b = pool_alloc(pool, a);
  int c = pool_alloc(pool, b);
  EXPECT_EQ(pool_free(pool, b), a);  // the middle one: its prev
  EXPECT_EQ(walk(a, false), (std::vector<int>{a, c}));
  EXPECT_EQ(walk(c, true), (std::vector<int>{c, a}));
  EXPECT_EQ(pool_free(pool, a), c);  // the first one: its next
  EXPECT_EQ(rec(c)->links.prev, -1);
  EXPECT_EQ(pool_free(pool, c), -1);  // alone
  EXPECT_EQ(pool_free_head(pool), c);
}

TEST_F(SlotPoolTest, FreeOutsideThePoolChangesNothing) {
  ASSERT_EQ(pool_create(pool, 3, sizeof(Rec), 1), 0);
  int a = pool_alloc(pool, -1);
  EXPECT_EQ(pool_free(pool, -1), -2);
  EXPECT_EQ(pool_free(pool, 3), -2);
  EXPECT_EQ(pool_free(pool, 32767), -2);
  EXPECT_EQ(pool_free_head(pool), 1);
  EXPECT_EQ(pool_alloc(pool, a), 1);
}

TEST_F(SlotPoolTest, FreeChainReturnsAWholeListToTheFreeList) {
  ASSERT_EQ(pool_create(pool, 4, sizeof(Rec), 4), 0);
  int a = pool_alloc(pool, -1);
  int b = pool_alloc(pool, a);
  int c = pool_alloc(pool, b);
  int other = pool_alloc(pool, -1);  // a list of its own, left alone
  pool_free_chain(pool, b);
  EXPECT_EQ(pool_free_head(pool) < 4, true);
  // Exactly the three freed records can be had again without growing.
  std::vector<int> got;
  for (int i = 0; i < 3; ++i) got.push_back(pool_alloc(pool, -1));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{a, b, c}));
  EXPECT_EQ(pool_capacity(pool), 4);
  EXPECT_NE(other, a);
  EXPECT_EQ(pool_alloc(pool, -1), 4);  // now it grows
}

TEST_F(SlotPoolTest, LinkAfterMovesARecordBetweenLists) {
  ASSERT_EQ(pool_create(pool, 6, sizeof(Rec), 1), 0);
  int a = pool_alloc(pool, -1);
  int b = pool_alloc(pool, a);
  int x = pool_alloc(pool, -1);
  int y = pool_alloc(pool, x);
  EXPECT_EQ(pool_link_after(pool, a, y, false), y);
  EXPECT_EQ(walk(a, false), (std::vector<int>{a, y, b}));
  EXPECT_EQ(walk(x, false), (std::vector<int>{x}));
  // Before: y takes b's place, b follows it.
  EXPECT_EQ(pool_link_after(pool, b, x, true), x);
  EXPECT_EQ(walk(a, false), (std::vector<int>{a, y, x, b}));
  EXPECT_EQ(walk(b, true), (std::vector<int>{b, x, y, a}));
  // Before the head of a list: the moved record becomes the head.
  int z = pool_alloc(pool, -1);
  pool_link_after(pool, a, z, true);
  EXPECT_EQ(rec(z)->links.prev, -1);
  EXPECT_EQ(walk(z, false), (std::vector<int>{z, a, y, x, b}));
}

TEST_F(SlotPoolTest, LinkAfterEdgeArguments) {
  ASSERT_EQ(pool_create(pool, 4, sizeof(Rec), 1), 0);
  int a = pool_alloc(pool, -1);
  int b = pool_alloc(pool, a);
  EXPECT_EQ(pool_link_after(pool, a, a, false), a);  // a onto itself: nothing
  EXPECT_EQ(walk(a, false), (std::vector<int>{a, b}));
  EXPECT_EQ(pool_link_after(pool, a, -1, false), -1);  // no b: nothing
  EXPECT_EQ(walk(a, false), (std::vector<int>{a, b}));
  EXPECT_EQ(pool_link_after(pool, -1, b, false), b);  // no a: b alone
  EXPECT_EQ(rec(b)->links.prev, -1);
  EXPECT_EQ(rec(b)->links.next, -1);
  EXPECT_EQ(rec(a)->links.next, -1);
}

TEST_F(SlotPoolTest, UnlinkReturnsPrevElseNext) {
  ASSERT_EQ(pool_create(pool, 4, sizeof(Rec), 1), 0);
  int a = pool_alloc(pool, -1);
  int b = pool_alloc(pool, a);
  int c = pool_alloc(pool, b);
  EXPECT_EQ(pool_unlink(pool, b), a);
  EXPECT_EQ(rec(b)->links.next, -1);
  EXPECT_EQ(rec(b)->links.prev, -1);
  EXPECT_EQ(walk(a, false), (std::vector<int>{a, c}));
  EXPECT_EQ(pool_unlink(pool, a), c);
  EXPECT_EQ(pool_unlink(pool, c), -1);
  EXPECT_EQ(pool_unlink(pool, -1), -1);
  // Unlinked records are still in use: the free list did not get them.
  EXPECT_EQ(pool_alloc(pool, -1), 3);
}

}  // namespace
}  // namespace kovu
