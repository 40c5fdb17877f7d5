// Thousands of interleaved adds and removes on two indexes at once, against a
// reference multiset, with the whole tree checked after every batch; and damaged
// index files, which must give errors, never a crash or an endless walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/ntx_page_cache.h"
#include "engine/table.h"
#include "engine/work_area.h"
#include "platform/failure_reason.h"
#include "support/ntx_check.h"
#include "support/ntx_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::make_table;
using testing::ntx_check_file;
using testing::NtxEntryCopy;
using Reference = std::set<std::pair<std::string, int32_t>>;

class NtxRandom : public ::testing::Test {
 protected:
  void TearDown() override { engine_shutdown(); }
  testing::TempDir dir;
};

void expect_matches(const std::string& path, const Reference& ref, int handle) {
  ntx_flush(handle);
  auto r = ntx_check_file(path);
  ASSERT_TRUE(r.valid) << r.problem;
  std::vector<std::pair<std::string, int32_t>> got;
  for (auto& e : r.entries) got.emplace_back(e.key, e.recno);
  // Exactly the reference's entries, equal keys in record-number order.
  ASSERT_TRUE(std::equal(got.begin(), got.end(), ref.begin(), ref.end()))
      << "index holds " << got.size() << " entries, reference " << ref.size();
  auto walked = testing::engine_entries(handle);
  ASSERT_EQ(walked.size(), r.entries.size());
  ASSERT_TRUE(walked == r.entries);
  // Every page buffer in exactly one place, whichever buffers the walks evicted.
  ASSERT_TRUE(cache_sound());
}

// The page pool as the engine sizes it, and one held to 16 pages, so that released
// pages are evicted (dirty ones written) and read back all the time.
class NtxRandomPool : public NtxRandom, public ::testing::WithParamInterface<int> {};

TEST_P(NtxRandomPool, InterleavedAddsAndRemovesKeepTheTreeValid) {
  // Keys of 100 bytes give 8 keys a page and deep trees; keys of 4 bytes wide pages.
  int area = make_table(dir.file("t.dbf"), {field_spec("WIDE", 'C', 100), field_spec("NARROW", 'C', 4)});
  ASSERT_GE(area, 0);
  if (GetParam() > 0) {
    SlotPool& pages = engine().page_buffers;
    pages.max_bytes = kPoolHeaderBytes + static_cast<size_t>(GetParam()) * pool_record_size(pages);
  }
  int wide = ntx_create(dir.file("wide.ntx"), "WIDE", false, false);
  int narrow = ntx_create(dir.file("narrow.ntx"), "NARROW", false, false);
  table_unlock(area, -1);
  ASSERT_GE(wide, 0);
  ASSERT_GE(narrow, 0);
  struct Side {
    int handle;
    int size;
    std::string file;
    Reference ref;
  } sides[] = {{wide, 100, dir.file("wide.ntx"), {}}, {narrow, 4, dir.file("narrow.ntx"), {}}};
  std::mt19937 rng(20261220);
  size_t largest = 0;
  int deepest = 0;
  for (int batch = 0; batch < 48; ++batch) {
    for (int op = 0; op < 500; ++op) {
      Side& s = sides[rng() % 2];
      // Phases that grow and phases that shrink, so pages are freed and reused.
      bool grow = (batch / 8) % 2 == 0 ? rng() % 4 != 0 : rng() % 4 == 0;
      if (grow || s.ref.empty()) {
        std::string key(s.size, ' ');
        key[0] = static_cast<char>('A' + rng() % 26);
        key[1] = static_cast<char>('A' + rng() % 8);  // many equal keys
        int32_t recno = static_cast<int32_t>(1 + rng() % 100000);
        int expected = s.ref.count({key, recno}) ? 2 : 0;
        ASSERT_EQ(ntx_add_key(s.handle, reinterpret_cast<const unsigned char*>(key.data()), recno),
                  expected);
        s.ref.insert({key, recno});
      } else {
        auto it = s.ref.begin();
        std::advance(it, rng() % s.ref.size());
        ASSERT_EQ(ntx_remove_key(s.handle, reinterpret_cast<const unsigned char*>(it->first.data()),
                                 it->second),
                  0);
        s.ref.erase(it);
        std::string absent(s.size, 'z');
        ASSERT_EQ(ntx_remove_key(s.handle, reinterpret_cast<const unsigned char*>(absent.data()), 1), 1);
      }
    }
    for (Side& s : sides) {
      SCOPED_TRACE(s.file + " after batch " + std::to_string(batch));
      expect_matches(s.file, s.ref, s.handle);
      if (::testing::Test::HasFatalFailure()) return;
      largest = std::max(largest, s.ref.size());
      deepest = std::max(deepest, ntx_check_file(s.file).depth);
    }
  }
  if (GetParam() > 0) {
    EXPECT_LE(pool_capacity(engine().page_buffers), GetParam());
  }
  EXPECT_GE(largest, 1000u);
  EXPECT_GE(deepest, 4) << "the test must reach trees several levels deep";
  // Empty them completely: the root ends up an empty leaf.
  for (Side& s : sides) {
    for (auto& e : s.ref)
      ASSERT_EQ(ntx_remove_key(s.handle, reinterpret_cast<const unsigned char*>(e.first.data()), e.second), 0);
    s.ref.clear();
    expect_matches(s.file, s.ref, s.handle);
    EXPECT_EQ(ntx_top(s.handle), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Pools, NtxRandomPool, ::testing::Values(0, 16));

// A several-level index to damage: 100-byte keys, 600 records.
class NtxDamaged : public NtxRandom {
 protected:
  std::vector<uint8_t> good;
  int area = -1;
  testing::NtxReport report;
  void SetUp() override {
    area = make_table(dir.file("t.dbf"), {field_spec("NAME", 'C', 100)});
    for (int i = 0; i < 600; ++i) testing::put_record(area, {"K" + std::to_string(100000 + (i * 7919) % 600)});
    int h = ntx_create(dir.file("i.ntx"), "NAME", false, false);
    table_unlock(area, -1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(ntx_close(h), 0);
    good = testing::read_file(dir.file("i.ntx"));
    report = ntx_check_file(dir.file("i.ntx"));
    ASSERT_TRUE(report.valid);
    ASSERT_GE(report.depth, 3);
  }
  static uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  }
  static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Offset in the file of the child pointer of slot `slot` of the page at `page`.
  static size_t child_at(const std::vector<uint8_t>& b, uint32_t page, int slot) {
    return page + (b[page + 2 + 2 * slot] | (b[page + 3 + 2 * slot] << 8));
  }
};

// Walks the damaged index every way there is: a failure must show somewhere, and
// every call must come back.
bool walk_reports_an_error(int h, size_t entries) {
  bool error = false;
  int rc = ntx_top(h);
  if (rc < 0) error = true;
  size_t seen = rc == 0 ? 1 : 0;
  for (size_t i = 0; i < entries + 50 && rc == 0; ++i) {
    int32_t moved = ntx_skip(h, 1);
    if (moved < 0) {
      error = true;
      break;
    }
    if (moved == 0) break;
    ++seen;
  }
  if (ntx_bottom(h) < 0) error = true;
  for (int i = 0; i < 20; ++i)
    if (ntx_skip(h, -37) < 0) error = true;
  std::string key(100, ' ');
  key.replace(0, 7, "K100300");
  if (ntx_seek(h, reinterpret_cast<const unsigned char*>(key.data()), 100) < 0) error = true;
  // Changes on a damaged tree must fail cleanly too.
  if (ntx_add_key(h, reinterpret_cast<const unsigned char*>(key.data()), 9999) < 0) error = true;
  if (ntx_remove_key(h, reinterpret_cast<const unsigned char*>(key.data()), 1) < 0) error = true;
  ntx_flush(h);
  return error || seen != entries;
}

TEST_F(NtxDamaged, DamagedPagesAreReportedNotFollowed) {
  uint32_t root = u32(good, 4);
  uint32_t first_child = u32(good, child_at(good, root, 0));
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&, uint32_t root, uint32_t child);
  } cases[] = {
      {"child beyond the file",
       [](auto& b, uint32_t r, uint32_t) { put32(b, child_at(b, r, 1), 0x7FFFFC00u); }},
      {"child not on a page boundary",
       [](auto& b, uint32_t r, uint32_t) { put32(b, child_at(b, r, 0), 1500); }},
      {"child pointing back to the root",
       [](auto& b, uint32_t r, uint32_t c) { put32(b, child_at(b, c, 0), r); }},
      {"child pointing to itself",
       [](auto& b, uint32_t, uint32_t c) { put32(b, child_at(b, c, 1), c); }},
      {"count beyond the page", [](auto& b, uint32_t, uint32_t c) { b[c] = 0xFF; b[c + 1] = 0x7F; }},
      {"slot outside the page", [](auto& b, uint32_t, uint32_t c) { b[c + 4] = 0xF0; b[c + 5] = 0x03; }},
      {"two slots on one item", [](auto& b, uint32_t, uint32_t c) { b[c + 4] = b[c + 2]; b[c + 5] = b[c + 3]; }},
      {"truncated file", [](auto& b, uint32_t, uint32_t) { b.resize(b.size() / 2 + 100); }},
      {"root beyond the file", [](auto& b, uint32_t, uint32_t) { put32(b, 4, 0x40000000u); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    c.damage(bytes, root, first_child);
    // Found when the index is opened: refused as damaged, with a reason.
    testing::write_file(dir.file("d.ntx"), bytes);
    table_select(area);
    failure_clear();
    NtxOpenProblem problem = kNtxOpened;
    EXPECT_LT(ntx_open(dir.file("d.ntx"), &problem), 0);
    EXPECT_EQ(problem, kNtxDamaged);
    EXPECT_NE(failure_reason().find("damaged"), std::string::npos) << failure_reason();
    // Met while the index is in use (the file damaged under it): every walk reports
    // an error and comes back, and the index is set aside.
    std::remove(dir.file("d.ntx.upd").c_str());
    testing::write_file(dir.file("d.ntx"), good);
    table_select(area);
    int h = ntx_open(dir.file("d.ntx"));
    ASSERT_GE(h, 0);
    testing::write_file(dir.file("d.ntx"), bytes);
    EXPECT_TRUE(walk_reports_an_error(h, report.entries.size()));
    EXPECT_NE(ntx_damage(h), kNtxSound);
    EXPECT_EQ(table_area(area)->order, -1) << "a damaged index orders nothing";
    ntx_close(h);
    std::remove(dir.file("d.ntx.upd").c_str());
  }
}

TEST_F(NtxDamaged, ABrokenFreeListIsNotFollowed) {
  auto bytes = good;
  put32(bytes, 8, 0x7FFFFC00u);  // first free page far beyond the file
  testing::write_file(dir.file("d.ntx"), bytes);
  table_select(area);
  NtxOpenProblem problem = kNtxOpened;
  EXPECT_LT(ntx_open(dir.file("d.ntx"), &problem), 0) << "found when opened";
  EXPECT_EQ(problem, kNtxDamaged);
  std::remove(dir.file("d.ntx.upd").c_str());
  // Broken under an open index: the pages it needs come from the end of the file.
  testing::write_file(dir.file("d.ntx"), good);
  table_select(area);
  int h = ntx_open(dir.file("d.ntx"));
  ASSERT_GE(h, 0);
  testing::write_file(dir.file("d.ntx"), bytes);
  for (int i = 0; i < 200; ++i) {
    std::string key = "A" + std::to_string(i);
    key.resize(100, ' ');
    ASSERT_EQ(ntx_add_key(h, reinterpret_cast<const unsigned char*>(key.data()), 1000 + i), 0);
  }
  ntx_flush(h);
  auto r = ntx_check_file(dir.file("d.ntx"));
  ASSERT_TRUE(r.valid) << r.problem;
  EXPECT_EQ(r.entries.size(), report.entries.size() + 200);
}

}  // namespace
}  // namespace kovu
