// The walk of an order's entries, which reads each leaf for its record numbers alone:
// over whole NTX indexes and CDX tags (ascending, descending, with a FOR condition,
// many equal keys, leaves of several entry widths from small and large record numbers)
// it gives the record numbers a step-by-step walk gives, stops where it is told and
// leaves the index on that entry, and a damaged leaf it reaches ends it with an error
// after the entries before the damage, never with a wrong list.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/order_walk.h"
#include "engine/table.h"
#include "support/ntx_tables.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using Bytes = std::vector<uint8_t>;

constexpr int kRecords = 3000;

// Names shared by many records (about 15 each), in an order unlike the records'.
std::string name_of(int r) { return "n" + std::to_string((r * 7919) % 200); }

// Record numbers of entries this program adds beyond the table's, which give CDX leaves
// wider entries: 17, 25 and 31 bits.
const int32_t kLargeRecnos[] = {70000, 16777300, 2147483000};

std::vector<int32_t> step_by_step(int order) {
  std::vector<int32_t> recnos;
  for (Move rc = order_top(order); rc == kMoved;) {
    recnos.push_back(order_recno(order));
    if (order_skip(order, 1) != 1 || order_at_end(order)) break;
  }
  order_flush(order);
  return recnos;
}

struct Collect {
  std::vector<int32_t> recnos;
  size_t stop_after = 0;  // 0: never
};

int walk_collecting(int area, Collect* c) {
  OrderWalk walk;
  walk.context = c;
  walk.visit = [](void* context, int32_t position, int32_t recno) {
    auto* c = static_cast<Collect*>(context);
    EXPECT_EQ(static_cast<size_t>(position), c->recnos.size() + 1);
    c->recnos.push_back(recno);
    return c->stop_after == 0 || c->recnos.size() < c->stop_after;
  };
  return order_walk(area, walk, nullptr);
}

class OrderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area = testing::make_table(dir.file("t.dbf"),
                               {field_spec("NAME", 'C', 12), field_spec("NUM", 'N', 6)});
    ASSERT_GE(area, 0);
    for (int r = 1; r <= kRecords; ++r)
      ASSERT_EQ(testing::put_record(area, {name_of(r), std::to_string((r * 37) % 500)}), 0);
    table_unlock(area, -1);
  }
  void TearDown() override {
    engine_set_order_walk_checkpoint(0);
    engine_shutdown();
  }

  // Entries for the large record numbers, under names among the table's.
  void add_large_ntx(int handle) {
    for (int32_t base : kLargeRecnos)
      for (int i = 0; i < 300; ++i) {
        std::string key = name_of(i);
        key.resize(12, ' ');
        ASSERT_EQ(ntx_add_key(handle, reinterpret_cast<const unsigned char*>(key.data()), base + i), 0);
      }
    ntx_flush(handle);
  }
  void add_large_cdx(int tag) {
    for (int32_t base : kLargeRecnos)
      for (int i = 0; i < 300; ++i) {
        std::string key = name_of(i);
        key.resize(12, ' ');
        ASSERT_EQ(cdx_add_key(tag, reinterpret_cast<const unsigned char*>(key.data()), base + i), 0);
      }
    order_flush(order_of_cdx_tag(tag));
  }

  // Every entry walked, whole and with checkpoints every 7 entries; and stops at
  // entries through the order, each leaving the index on its entry.
  void expect_walks_agree(int order, const std::string& what) {
    SCOPED_TRACE(what);
    table_select(area);
    order_select(order);
    ASSERT_EQ(table_area(area)->order, order);
    std::vector<int32_t> expected = step_by_step(order);
    ASSERT_GT(expected.size(), 100u);
    for (int32_t every : {0, 7, 1}) {
      engine_set_order_walk_checkpoint(every);
      Collect all;
      ASSERT_EQ(walk_collecting(area, &all), kWalkDone) << "checkpoint " << every;
      EXPECT_EQ(all.recnos, expected) << "checkpoint " << every;
    }
    engine_set_order_walk_checkpoint(0);
    for (size_t stop : {size_t{1}, size_t{2}, size_t{23}, size_t{64}, size_t{65}, size_t{200},
                        expected.size() / 2, expected.size() - 1, expected.size()}) {
      Collect some;
      some.stop_after = stop;
      ASSERT_EQ(walk_collecting(area, &some), kWalkDone);
      ASSERT_EQ(some.recnos.size(), stop);
      EXPECT_TRUE(std::equal(some.recnos.begin(), some.recnos.end(), expected.begin()));
      EXPECT_EQ(order_recno(order), expected[stop - 1]) << "stopped after " << stop;
      if (stop < expected.size()) {
        EXPECT_EQ(order_skip(order, 1), 1);
        EXPECT_EQ(order_recno(order), expected[stop]) << "the step after " << stop;
      }
      order_flush(order);
    }
  }

  testing::TempDir dir;
  int area = -1;
};

TEST_F(OrderWalkTest, NtxRecordNumbersAreThoseOfAStepByStepWalk) {
  int name = ntx_create(dir.file("name.ntx"), "NAME", false, false);
  ASSERT_GE(name, 0);
  int num = ntx_create(dir.file("num.ntx"), "NUM", false, false);
  ASSERT_GE(num, 0);
  expect_walks_agree(name, "NTX on NAME");
  expect_walks_agree(num, "NTX on a number");
  add_large_ntx(name);
  expect_walks_agree(name, "NTX on NAME with large record numbers");
}

TEST_F(OrderWalkTest, CdxRecordNumbersAreThoseOfAStepByStepWalk) {
  int file = cdx_create(dir.file("t.cdx"),
                        {{"NAME", "NAME", "", false, false},
                         {"NAMEDOWN", "NAME", "", false, true},
                         {"SOME", "NAME", "NUM > 120", false, false},
                         {"NUMDOWN", "NUM", "", false, true},
                         {"ONE", "NAME", "", true, false}},
                        false);
  ASSERT_GE(file, 0);
  for (const char* tag : {"NAME", "NAMEDOWN", "SOME", "NUMDOWN", "ONE"})
    expect_walks_agree(order_of_cdx_tag(cdx_tag_by_name(file, tag)), tag);
  for (const char* tag : {"NAME", "NAMEDOWN"}) {
    add_large_cdx(cdx_tag_by_name(file, tag));
    expect_walks_agree(order_of_cdx_tag(cdx_tag_by_name(file, tag)),
                       std::string(tag) + " with large record numbers");
  }
}

// Leaf offsets of a CDX tag in the order of its leaves: from its root down the first
// children, then along the right links.
std::vector<uint32_t> cdx_leaves(const Bytes& b, uint32_t tag_header, int key_length) {
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  };
  uint32_t node = testing::get_u32(b, tag_header);
  while (!(b[node] & 2)) node = be32(node + 12 + key_length + 4);
  std::vector<uint32_t> leaves;
  for (; node != 0xFFFFFFFFu && leaves.size() < 10000; node = testing::get_u32(b, node + 8))
    leaves.push_back(node);
  return leaves;
}

struct LeafDamage {
  const char* what;
  std::function<void(Bytes&, uint32_t leaf)> damage;
};

const LeafDamage kLeafDamage[] = {
    {"count beyond the leaf", [](Bytes& b, uint32_t l) { testing::put_u16(b, l + 2, 400); }},
    {"count one more", [](Bytes& b, uint32_t l) { testing::put_u16(b, l + 2, testing::get_u16(b, l + 2) + 1); }},
    {"count one less", [](Bytes& b, uint32_t l) { testing::put_u16(b, l + 2, testing::get_u16(b, l + 2) - 1); }},
    {"entry width zero", [](Bytes& b, uint32_t l) { b[l + 23] = 0; }},
    {"entry width one more", [](Bytes& b, uint32_t l) { b[l + 23] = static_cast<uint8_t>(b[l + 23] + 1); }},
    {"record number mask against its width", [](Bytes& b, uint32_t l) { b[l + 14] ^= 0x01; }},
    {"duplicate mask against its width", [](Bytes& b, uint32_t l) { b[l + 18] = 0x07; }},
    {"record number width past the entry", [](Bytes& b, uint32_t l) { b[l + 20] = 30; }},
    {"free space wrong", [](Bytes& b, uint32_t l) { testing::put_u16(b, l + 12, 7); }},
    {"record number zero",
     [](Bytes& b, uint32_t l) { std::memset(&b[l + 24 + b[l + 23]], 0, b[l + 23]); }},
    {"neighbour link", [](Bytes& b, uint32_t l) { testing::put_u32(b, l + 4, l); }},
    {"root attribute", [](Bytes& b, uint32_t l) { b[l] |= 1; }},
};

void PrintTo(const LeafDamage& c, std::ostream* os) { *os << c.what; }

class CdxLeafDamage : public OrderWalkTest, public ::testing::WithParamInterface<LeafDamage> {};

TEST_P(CdxLeafDamage, EndsTheWalkWithAnErrorAfterTheEntriesBeforeIt) {
  int file = cdx_create(dir.file("t.cdx"), {{"NAME", "NAME", "", false, false}}, false);
  ASSERT_GE(file, 0);
  int order = order_of_cdx_tag(cdx_tag_by_name(file, "NAME"));
  order_select(order);
  std::vector<int32_t> expected = step_by_step(order);
  ASSERT_EQ(cdx_close(file), 0);
  Bytes bytes = testing::read_file(dir.file("t.cdx"));
  std::vector<uint32_t> leaves = cdx_leaves(bytes, 1024, 12);
  ASSERT_GE(leaves.size(), 6u);
  // A leaf the walk reaches after the one the first entry stands on.
  const uint32_t leaf = leaves[leaves.size() / 2];
  size_t before = 0;
  for (size_t i = 0; i < leaves.size() / 2; ++i) before += testing::get_u16(bytes, leaves[i] + 2);
  GetParam().damage(bytes, leaf);
  testing::write_file(dir.file("t.cdx"), bytes);
  table_select(area);
  file = cdx_open(dir.file("t.cdx"));
  ASSERT_GE(file, 0);  // opening reads the tree's first leaves only
  order = order_of_cdx_tag(cdx_tag_by_name(file, "NAME"));
  order_select(order);
  ASSERT_EQ(table_area(area)->order, order);
  for (int32_t every : {0, 5}) {
    engine_set_order_walk_checkpoint(every);
    Collect c;
    EXPECT_EQ(walk_collecting(area, &c), kWalkFailed) << "checkpoint " << every;
    EXPECT_LE(c.recnos.size(), before);
    EXPECT_TRUE(std::equal(c.recnos.begin(), c.recnos.end(), expected.begin()))
        << "the entries given before the damage are not the index's";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CdxLeafDamage, ::testing::ValuesIn(kLeafDamage),
                         [](const ::testing::TestParamInfo<LeafDamage>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// An NTX leaf damaged by another program while the index is open (opening checks every
// page): a count past the page's, a slot table pointing outside it.
TEST_F(OrderWalkTest, NtxLeafDamagedElsewhereEndsTheWalkWithAnError) {
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "count" : "slot table");
    std::string path = dir.file("name" + std::to_string(kind) + ".ntx");
    int handle = ntx_create(path, "NAME", false, false);
    ASSERT_GE(handle, 0);
    table_select(area);
    order_select(handle);
    std::vector<int32_t> expected = step_by_step(handle);
    Bytes bytes = testing::read_file(path);
    // The leaf in the file's middle that holds no entry of the first leaf.
    uint32_t leaf = 0;
    for (size_t at = (bytes.size() / 2) & ~size_t{1023}; at + 1024 <= bytes.size(); at += 1024) {
      uint32_t item = testing::get_u16(bytes, at + 2);
      if (testing::get_u32(bytes, at + item) == 0 &&
          testing::get_u32(bytes, at + item + 4) != static_cast<uint32_t>(expected[0])) {
        leaf = static_cast<uint32_t>(at);
        break;
      }
    }
    ASSERT_NE(leaf, 0u);
    if (kind == 0) testing::put_u16(bytes, leaf, 900);
    else testing::put_u16(bytes, leaf + 2 + 2 * 3, 1020);
    testing::put_u16(bytes, 2, static_cast<uint16_t>(testing::get_u16(bytes, 2) + 1));  // version
    testing::write_file(path, bytes);
    Collect c;
    EXPECT_EQ(walk_collecting(area, &c), kWalkFailed);
    EXPECT_LT(c.recnos.size(), expected.size());
    EXPECT_TRUE(std::equal(c.recnos.begin(), c.recnos.end(), expected.begin()));
    ntx_close(handle);
  }
}

}  // namespace
}  // namespace kovu
