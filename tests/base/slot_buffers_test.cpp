// Blocks owned per pool slot: they stay where they are while the pool's records move
// as it grows, each role of a slot is replaced or let go on its own, and a slot let go
// takes all of its blocks (the sanitizer build's leak check sees any left behind).
#include "base/slot_buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/slot_pool.h"

namespace kovu {
namespace {

struct Holder {
  PoolLinks links;
  char* name;
  unsigned char* data;
};

enum Role { kName, kData };

TEST(SlotBuffers, BlocksStayPutWhileThePoolGrowsUnderTheirRecords) {
  SlotPool pool;
  ASSERT_EQ(pool_create(pool, 2, sizeof(Holder), 2), 0);
  SlotBuffers blocks;
  std::vector<int> slots;
  for (int i = 0; i < 12; ++i) {
    int slot = pool_alloc(pool, slots.empty() ? -1 : slots.back());
    ASSERT_GE(slot, 0);
    slots.push_back(slot);
    Holder* h = pool_get<Holder>(pool, slot);
    h->name = blocks.copy_text(slot, kName, "table" + std::to_string(i) + ".dbf");
    h->data = blocks.make(slot, kData, 64);
    ASSERT_NE(h->name, nullptr);
    ASSERT_NE(h->data, nullptr);
    h->data[63] = static_cast<unsigned char>(i);
  }
  EXPECT_GT(pool_capacity(pool), 2);
  for (size_t i = 0; i < slots.size(); ++i) {
    const Holder* h = pool_get<Holder>(pool, slots[i]);
    EXPECT_STREQ(h->name, ("table" + std::to_string(i) + ".dbf").c_str());
    EXPECT_EQ(h->data[63], i);
    EXPECT_EQ(h->data[0], 0);
  }
  for (int slot : slots) blocks.drop_all(slot);
  pool_destroy(pool);
}

TEST(SlotBuffers, EachRoleIsReplacedAndLetGoOnItsOwn) {
  SlotBuffers blocks;
  char* name = blocks.copy_text(3, kName, "PEOPLE.DBF");
  unsigned char* data = blocks.make(3, kData, 16);
  std::memset(data, 0xFF, 16);
  // A new block for a role comes zeroed, whatever the old one held.
  data = blocks.make(3, kData, 32);
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(data[i], 0) << i;
  EXPECT_STREQ(name, "PEOPLE.DBF");
  blocks.drop(3, kData);
  EXPECT_STREQ(name, "PEOPLE.DBF");
  // Empty text still has its terminator.
  char* empty = blocks.copy_text(3, kName, "");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  blocks.drop_all(3);
}

TEST(SlotBuffers, SlotsAndRolesOutsideWhatItHoldsAreRefusedOrIgnored) {
  SlotBuffers blocks;
  EXPECT_EQ(blocks.make(-1, kName, 8), nullptr);
  EXPECT_EQ(blocks.make(0, -1, 8), nullptr);
  EXPECT_EQ(blocks.copy_text(-1, kName, "x"), nullptr);
  // Letting go of what was never made does nothing.
  blocks.drop(7, kData);
  blocks.drop(-1, kData);
  blocks.drop_all(9);
  blocks.drop_all(-1);
  EXPECT_NE(blocks.make(0, kData, 0), nullptr);
  blocks.drop_all(0);
}

}  // namespace
}  // namespace kovu
