// NTX indexes through the engine: page geometry per key size, builds of every shape,
// unique indexes, key encoding, seeking, moving, splits, freed pages, the checks at
// open, and the table writes that keep indexes current. Every index built here is
// also walked by the independent reader of tests/support/ntx_check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/ntx.h"
#include "engine/table.h"
#include "support/ntx_check.h"
#include "support/ntx_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::engine_entries;
using testing::field_spec;
using testing::make_table;
using testing::ntx_check_file;
using testing::NtxEntryCopy;
using testing::put_record;

std::string pad(const std::string& s, size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

class NtxIndex : public ::testing::Test {
 protected:
  void TearDown() override {
    engine_shutdown();
    ntx_set_sort_budget(kNtxDefaultSortBudget);
  }
  testing::TempDir dir;

  int table_with_names(const std::vector<std::string>& names, int width = 10) {
    int area = make_table(dir.file("t.dbf"), {field_spec("NAME", 'C', width)});
    EXPECT_GE(area, 0);
    for (const auto& n : names) EXPECT_EQ(put_record(area, {n}), 0);
    return area;
  }
  // Builds and checks the index, returning its handle.
  int build(int area, const std::string& expr, bool unique = false,
            const std::string& file = "i.ntx") {
    table_select(area);
    int h = ntx_create(dir.file(file), expr, unique, false);
    table_unlock(area, -1);
    return h;
  }
  testing::NtxReport check(const std::string& file = "i.ntx") {
    ntx_flush(-1);
    return ntx_check_file(dir.file(file));
  }
};

TEST_F(NtxIndex, PageGeometryFollowsTheKeySize) {
  struct Case {
    int key_size;
    int half;  // 0: the build must fail
  } cases[] = {{1, 45}, {10, 25}, {20, 16}, {100, 4}, {330, 1}, {331, 0}, {338, 0}, {339, 0},
               {400, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_size);
    int area = make_table(dir.file("g.dbf"), {field_spec("NAME", 'C', c.key_size)});
    ASSERT_GE(area, 0);
    ASSERT_EQ(put_record(area, {"x"}), 0);
    if (c.half == 0) {
      // A failed build leaves no file where there was none, and an old file under the
      // name exactly as it was.
      std::remove(dir.file("g.ntx").c_str());
      EXPECT_LT(build(area, "NAME", false, "g.ntx"), 0);
      EXPECT_FALSE(testing::file_exists_for_test(dir.file("g.ntx")));
      testing::write_file(dir.file("g.ntx"), std::string("an old file"));
      EXPECT_LT(build(area, "NAME", false, "g.ntx"), 0);
      std::vector<uint8_t> old_bytes = testing::read_file(dir.file("g.ntx"));
      EXPECT_EQ(std::string(old_bytes.begin(), old_bytes.end()), "an old file");
    } else {
      int h = build(area, "NAME", false, "g.ntx");
      ASSERT_GE(h, 0);
      auto r = check("g.ntx");
      ASSERT_TRUE(r.valid) << r.problem;
      EXPECT_EQ(r.key_size, c.key_size);
      EXPECT_EQ(r.half, c.half);
      EXPECT_EQ(r.max_keys, 2 * c.half);
    }
    table_close(area);
  }
}

TEST_F(NtxIndex, EmptyTableGivesOneEmptyLeaf) {
  int area = table_with_names({});
  ASSERT_GE(build(area, "NAME"), 0);
  auto r = check();
  ASSERT_TRUE(r.valid) << r.problem;
  EXPECT_EQ(r.root, 1024u);
  EXPECT_EQ(testing::read_file(dir.file("i.ntx")).size(), 2048u);
  EXPECT_EQ(r.entries.size(), 0u);
  int h = ntx_find(dir.file("i.ntx"));
  EXPECT_EQ(ntx_top(h), 3);
  EXPECT_EQ(ntx_bottom(h), 3);
  EXPECT_EQ(ntx_skip(h, 1), 0);
}

TEST_F(NtxIndex, FiftyAndFiftyOneKeysOfTenBytes) {
  for (int records : {50, 51, 101, 2551}) {
    SCOPED_TRACE(records);
    std::vector<std::string> names;
    for (int i = 0; i < records; ++i) names.push_back("K" + std::to_string(100000 + (i * 7919) % records));
    int area = table_with_names(names);
    int h = build(area, "NAME");
    ASSERT_GE(h, 0);
    auto r = check();
    ASSERT_TRUE(r.valid) << r.problem;
    ASSERT_EQ(r.entries.size(), static_cast<size_t>(records));
    EXPECT_TRUE(std::is_sorted(r.entries.begin(), r.entries.end(),
                               [](auto& a, auto& b) { return a.key < b.key; }));
    if (records == 50) {
      EXPECT_EQ(r.root, 1024u);
      EXPECT_EQ(r.depth, 1);
      EXPECT_EQ(r.root_keys, 50);
      EXPECT_EQ(testing::read_file(dir.file("i.ntx")).size(), 2048u);
    }
    if (records == 51) {
      // The 51st key is added after the build and splits the full root.
      EXPECT_EQ(r.depth, 2);
      EXPECT_EQ(r.root_keys, 1);
      EXPECT_EQ(r.tree_pages, 3);
    }
    EXPECT_EQ(engine_entries(h), r.entries);
    table_close(area);
  }
}

TEST_F(NtxIndex, EqualKeysAscendByRecordNumberInBuildsAndAdds) {
  int area = table_with_names({"B", "A", "B", "A", "B"});
  int h = build(area, "NAME");
  ASSERT_GE(h, 0);
  ASSERT_EQ(put_record(area, {"A"}), 0);  // record 6 goes after the other A keys
  auto r = check();
  ASSERT_TRUE(r.valid) << r.problem;
  std::vector<int32_t> recnos;
  for (auto& e : r.entries) recnos.push_back(e.recno);
  EXPECT_EQ(recnos, (std::vector<int32_t>{2, 4, 6, 1, 3, 5}));
  // An edit to an equal key takes its place by record number, as a rebuild would.
  ASSERT_EQ(put_record(area, {"A"}, 3), 0);
  recnos.clear();
  for (auto& e : check().entries) recnos.push_back(e.recno);
  EXPECT_EQ(recnos, (std::vector<int32_t>{2, 3, 4, 6, 1, 5}));
}

TEST_F(NtxIndex, EqualKeysInAnotherOrderAreStillFoundAndRemoved) {
  int area = table_with_names({"A", "A", "A", "B"});
  ASSERT_GE(build(area, "NAME"), 0);
  ASSERT_EQ(ntx_close(ntx_find(dir.file("i.ntx"))), 0);
  // Another program kept the equal keys as 3, 1, 2.
  auto bytes = testing::read_file(dir.file("i.ntx"));
  int32_t order[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i) {
    size_t item = 1024 + (bytes[1024 + 2 + 2 * i] | (bytes[1024 + 3 + 2 * i] << 8));
    bytes[item + 4] = static_cast<uint8_t>(order[i]);
  }
  testing::write_file(dir.file("i.ntx"), bytes);
  table_select(area);
  int h = ntx_open(dir.file("i.ntx"));
  ASSERT_GE(h, 0);
  std::string a = pad("A", 10);
  auto key = reinterpret_cast<const unsigned char*>(a.c_str());
  EXPECT_EQ(ntx_find_entry(h, key, 10, 2), 0);
  EXPECT_EQ(ntx_recno(h), 2);
  EXPECT_EQ(ntx_remove_key(h, key, 1), 0);
  EXPECT_EQ(ntx_remove_key(h, key, 1), 1);
  EXPECT_EQ(ntx_add_key(h, key, 5), 0);
  auto r = check();
  ASSERT_TRUE(r.valid) << r.problem;
  std::vector<int32_t> recnos;
  for (auto& e : r.entries) recnos.push_back(e.recno);
  EXPECT_EQ(recnos, (std::vector<int32_t>{3, 2, 5, 4}));
}

TEST_F(NtxIndex, UniqueIndexesRefuseDuplicates) {
  int area = table_with_names({"A", "B", "A"});
  EXPECT_LT(build(area, "NAME", true), 0) << "two equal keys cannot be unique";
  EXPECT_FALSE(testing::file_exists_for_test(dir.file("i.ntx")));
  table_close(area);

  area = table_with_names({"A", "B", "C"});
  int h = build(area, "NAME", true);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(ntx_unique(h));
  EXPECT_EQ(check().signature, 0x106);
  EXPECT_EQ(ntx_add_key(h, reinterpret_cast<const unsigned char*>(pad("B", 10).c_str()), 9), 1);
  ntx_flush(h);
  // An append of a present key is refused before anything is written.
  EXPECT_EQ(put_record(area, {"B"}), -2);
  EXPECT_EQ(table_record_count(area), 3);
  // So is an edit that would duplicate a key; the stored record stays as it was.
  EXPECT_EQ(put_record(area, {"C"}, 1), -2);
  table_go(area, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table_area(area)->record) + 1, 1), "A");
  // Rewriting a record with its own key is no conflict.
  EXPECT_EQ(put_record(area, {"A"}, 1), 0);
  EXPECT_EQ(put_record(area, {"D"}), 0);
  auto r = check();
  ASSERT_TRUE(r.valid) << r.problem;
  EXPECT_EQ(r.entries.size(), 4u);
}

TEST_F(NtxIndex, NumericKeysEncodeSignAndMagnitude) {
  struct Case {
    const char* value;
    const char* key;
  } cases[] = {{"3.50", "003.50"}, {"0.00", "000.00"}, {"-3.50", ",,).',"},
               {"123.45", "123.45"}, {"-0.01", ",,,.,+"}};
  int area = make_table(dir.file("n.dbf"), {field_spec("AMT", 'N', 6, 2)});
  for (auto& c : cases) ASSERT_EQ(put_record(area, {c.value}), 0);
  int h = build(area, "AMT");
  ASSERT_GE(h, 0);
  auto r = check();
  ASSERT_TRUE(r.valid) << r.problem;
  EXPECT_EQ(r.key_size, 6);
  EXPECT_EQ(r.decimals, 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    table_go(area, static_cast<int32_t>(i + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ntx_current_key(h)), 6), cases[i].key)
        << cases[i].value;
  }
  std::vector<int32_t> order;
  for (auto& e : r.entries) order.push_back(e.recno);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 5, 2, 1, 4}));  // -3.5 -0.01 0 3.5 123.45
}

TEST_F(NtxIndex, NumericKeySizeComesFromTheFieldsNamed) {
  int area = make_table(dir.file("s.dbf"), {field_spec("SALARY", 'N', 8, 2), field_spec("AGE", 'N', 3)});
  ASSERT_EQ(put_record(area, {"1000.00", "30"}), 0);
  struct Case {
    const char* expr;
    int size, decimals;
  } cases[] = {{"SALARY*12", 8, 2}, {"AGE", 3, 0}, {"AGE+SALARY", 8, 2}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    int h = build(area, c.expr);
    ASSERT_GE(h, 0);
    auto r = check();
    ASSERT_TRUE(r.valid) << r.problem;
    EXPECT_EQ(r.key_size, c.size);
    EXPECT_EQ(r.decimals, c.decimals);
    ntx_close(h);
  }
  table_select(area);
  EXPECT_LT(ntx_create(dir.file("x.ntx"), "12", false, false), 0) << "no field, no key size";
}

TEST_F(NtxIndex, SeekingWholeKeysAndPrefixes) {
  int area = make_table(dir.file("t.dbf"), {field_spec("NAME", 'C', 3)});
  for (const char* k : {"ABD", "ABC", "XYZ"}) put_record(area, {k});
  int h = build(area, "NAME");
  ASSERT_GE(h, 0);
  auto key = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
  EXPECT_EQ(ntx_seek(h, key("AB"), 2), 1);
  EXPECT_EQ(ntx_recno(h), 2);
  EXPECT_EQ(ntx_seek(h, key("ABD"), 3), 0);
  EXPECT_EQ(ntx_recno(h), 1);
  EXPECT_EQ(ntx_seek(h, key("ABE"), 3), 2);
  EXPECT_EQ(ntx_recno(h), 3);
  EXPECT_EQ(ntx_seek(h, key("ZZZ"), 3), 3);
  EXPECT_TRUE(ntx_at_end(h));
  EXPECT_EQ(ntx_skip(h, -1), -1) << "from after the end the last key is one step back";
  EXPECT_EQ(ntx_recno(h), 3);
  EXPECT_EQ(ntx_find_entry(h, key("ABD"), 3, 1), 0);
  EXPECT_EQ(ntx_find_entry(h, key("ABD"), 3, 7), 1);
  EXPECT_EQ(ntx_find_entry(h, key("XYZ"), 3, 7), 4);
}

TEST_F(NtxIndex, SkippingStopsAtBothEnds) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("N" + std::to_string(1000 + i));
  int area = table_with_names(names);
  int h = build(area, "NAME");
  ASSERT_GE(h, 0);
  ASSERT_EQ(ntx_top(h), 0);
  EXPECT_EQ(ntx_skip(h, -1), 0);
  EXPECT_EQ(ntx_recno(h), 1);
  EXPECT_EQ(ntx_skip(h, 297), 297);
  EXPECT_EQ(ntx_recno(h), 298);
  EXPECT_EQ(ntx_skip(h, 3), 2);
  EXPECT_TRUE(ntx_at_end(h));
  EXPECT_EQ(ntx_skip(h, -300), -300);
  EXPECT_EQ(ntx_recno(h), 1);
  ASSERT_EQ(ntx_bottom(h), 0);
  EXPECT_EQ(ntx_recno(h), 300);
  for (int step : {1, 7, 60}) {
    ntx_top(h);
    int32_t total = 0, moved;
    while ((moved = ntx_skip(h, step)) == step) total += moved;
    EXPECT_EQ(total + moved, 299) << step;
  }
}

TEST_F(NtxIndex, SplitsGrowANewRootAndFreedPagesAreReused) {
  int area = table_with_names({});
  int h = build(area, "NAME");
  ASSERT_GE(h, 0);
  uint16_t version = check().version;
  auto key = [](int i) { return pad("K" + std::to_string(1000 + i), 10); };
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(ntx_add_key(h, reinterpret_cast<const unsigned char*>(key(i).c_str()), i + 1), 0);
  ntx_flush(h);
  auto full = check();
  EXPECT_EQ(full.root, 1024u);
  EXPECT_EQ(full.root_keys, 50);
  EXPECT_GT(full.version, version);
  ASSERT_EQ(ntx_add_key(h, reinterpret_cast<const unsigned char*>(key(50).c_str()), 51), 0);
  auto split = check();
  ASSERT_TRUE(split.valid) << split.problem;
  EXPECT_NE(split.root, 1024u);
  EXPECT_EQ(split.root_keys, 1);
  EXPECT_EQ(split.depth, 2);
  EXPECT_GT(split.version, full.version);
  // The left leaf holds keys 0..24, the separator is key 25: remove the left leaf's keys.
  for (int i = 0; i < 25; ++i)
    ASSERT_EQ(ntx_remove_key(h, reinterpret_cast<const unsigned char*>(key(i).c_str()), i + 1), 0) << i;
  auto after = check();
  ASSERT_TRUE(after.valid) << after.problem;
  EXPECT_EQ(after.entries.size(), 26u);
  ASSERT_GE(after.free_pages, 1);
  uint32_t freed = after.free_list.front();
  size_t length = testing::read_file(dir.file("i.ntx")).size();
  EXPECT_EQ(ntx_remove_key(h, reinterpret_cast<const unsigned char*>(key(3).c_str()), 4), 1);
  // Grow again until a split needs a page: the freed one comes first.
  for (int i = 100; i < 200; ++i)
    ASSERT_EQ(ntx_add_key(h, reinterpret_cast<const unsigned char*>(key(i).c_str()), i), 0);
  auto grown = check();
  ASSERT_TRUE(grown.valid) << grown.problem;
  EXPECT_EQ(grown.free_pages, 0);
  bool reused = false;
  for (auto& p : grown.free_list) reused |= p == freed;
  EXPECT_FALSE(reused);
  EXPECT_EQ(grown.entries.size(), 126u);
  EXPECT_LT(testing::read_file(dir.file("i.ntx")).size(), length + 1024u * grown.tree_pages);
}

TEST_F(NtxIndex, OpeningChecksTheHeader) {
  int area = table_with_names({"A", "B"});
  ASSERT_GE(build(area, "NAME"), 0);
  ASSERT_EQ(ntx_close(ntx_find(dir.file("i.ntx"))), 0);
  auto good = testing::read_file(dir.file("i.ntx"));
  struct Case {
    const char* what;
    int offset;
    uint16_t value;
    bool opens;
    bool unique;
  } cases[] = {
      {"signature 0x106", 0, 0x106, true, true}, {"signature 5", 0, 5, false, false},
      {"key size 339", 14, 339, false, false},   {"key size 0", 14, 0, false, false},
      {"key size 12 for a 10-character key", 14, 12, false, false},
      {"half page 0", 20, 0, false, false},       {"maximum not twice the half", 18, 51, false, false},
      {"item size", 12, 19, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    bytes[c.offset] = c.value & 0xFF;
    bytes[c.offset + 1] = c.value >> 8;
    if (c.offset == 14 && c.value == 12) {  // a consistent header for a 12-byte key
      int half = (1020 / 22 - 1) / 2;
      bytes[12] = 20, bytes[18] = static_cast<uint8_t>(2 * half), bytes[20] = static_cast<uint8_t>(half);
    }
    testing::write_file(dir.file("c.ntx"), bytes);
    table_select(area);
    int h = ntx_open(dir.file("c.ntx"));
    EXPECT_EQ(h >= 0, c.opens);
    if (h >= 0) {
      EXPECT_EQ(ntx_unique(h), c.unique);
      EXPECT_EQ(ntx_close(h), 0);
    }
    EXPECT_EQ(table_area(area)->first_index, -1) << "a failed open leaves nothing open";
  }
  testing::write_file(dir.file("c.ntx"), std::vector<uint8_t>(good.begin(), good.begin() + 200));
  table_select(area);
  EXPECT_LT(ntx_open(dir.file("c.ntx")), 0) << "short header";
}

TEST_F(NtxIndex, OpeningTwiceGivesTheSameHandleAndSelectChoosesTheOrder) {
  int area = table_with_names({"B", "A"});
  int a = build(area, "NAME", false, "a.ntx");
  int b = build(area, "NAME", false, "b.ntx");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(table_area(area)->order, b);
  table_select(area);
  EXPECT_EQ(ntx_open(dir.file("A.NTX")), a) << "names compare without regard to case";
  EXPECT_EQ(ntx_select(a), b);
  EXPECT_EQ(ntx_select(-1), a);
  EXPECT_EQ(table_area(area)->order, -1);
  EXPECT_EQ(ntx_close(b), 0);
  EXPECT_EQ(table_area(area)->first_index, a);
  EXPECT_EQ(table_close(area), 0);
  EXPECT_EQ(ntx_handle(a), nullptr) << "closing the table closes its indexes";
}

TEST_F(NtxIndex, RecordWritesKeepEveryIndexCurrent) {
  int area = make_table(dir.file("t.dbf"), {field_spec("NAME", 'C', 8), field_spec("AMT", 'N', 7, 2)});
  for (int i = 0; i < 400; ++i)
    put_record(area, {"N" + std::to_string((i * 37) % 400), std::to_string((i * 13) % 97 - 48) + ".25"});
  int by_name = build(area, "NAME", false, "name.ntx");
  int by_amt = build(area, "AMT", false, "amt.ntx");
  ASSERT_GE(by_name, 0);
  ASSERT_GE(by_amt, 0);
  for (int i = 0; i < 300; ++i) {
    int32_t recno = 1 + (i * 101) % 400;
    ASSERT_EQ(put_record(area, {"E" + std::to_string(i % 50), std::to_string(i - 150)}, recno), 0);
    ASSERT_EQ(put_record(area, {"A" + std::to_string(i), "-1.5"}), 0);
  }
  for (const char* file : {"name.ntx", "amt.ntx"}) {
    SCOPED_TRACE(file);
    auto r = check(file);
    ASSERT_TRUE(r.valid) << r.problem;
    ASSERT_EQ(r.entries.size(), 700u);
    int h = ntx_find(dir.file(file));
    for (auto& e : r.entries) {
      table_go(area, e.recno);
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(ntx_current_key(h)), r.key_size), e.key);
    }
  }
  // A rebuild of the same table gives the same entries (equal keys then ascend by
  // record number, where adds put them in the order they came).
  auto by_key_and_recno = [](std::vector<NtxEntryCopy> v) {
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) {
      return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
    return v;
  };
  auto before = by_key_and_recno(check("name.ntx").entries);
  table_select(area);
  ASSERT_EQ(ntx_reindex(-1), 0);
  table_unlock(area, -1);
  auto rebuilt = check("name.ntx");
  ASSERT_TRUE(rebuilt.valid) << rebuilt.problem;
  EXPECT_TRUE(rebuilt.entries == before);
}

TEST_F(NtxIndex, SpilledRunsMergeToTheSameFile) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back(std::to_string((i * 7919) % 1301));
  int area = table_with_names(names, 12);
  ASSERT_GE(build(area, "NAME", false, "mem.ntx"), 0);
  ntx_set_sort_budget(4096);  // about a hundred entries a run: fifty runs
  ASSERT_GE(build(area, "NAME", false, "runs.ntx"), 0);
  ntx_flush(-1);
  auto mem = testing::read_file(dir.file("mem.ntx"));
  auto runs = testing::read_file(dir.file("runs.ntx"));
  ASSERT_EQ(mem.size(), runs.size());
  EXPECT_TRUE(std::equal(mem.begin() + 4, mem.end(), runs.begin() + 4));
  EXPECT_TRUE(check("runs.ntx").valid);
  // A unique build that fails on a duplicate while merging spilled runs leaves
  // neither its index nor a run file behind.
  table_select(area);
  EXPECT_LT(ntx_create(dir.file("u.ntx"), "NAME", true, false), 0);
  table_unlock(area, -1);
  EXPECT_FALSE(testing::file_exists_for_test(dir.file("u.ntx")));
  std::string listing;
  testing::run_command("ls " + dir.path(), &listing);
  EXPECT_EQ(listing.find("D3"), std::string::npos) << listing;
}

// Keys that share long beginnings are sorted a few bytes at a time: every kind of
// difference must come out in unsigned byte order, equal keys in record order, in one
// run and in spilled runs alike.
TEST_F(NtxIndex, KeysSharingLongBeginningsBuildInKeyThenRecordOrder) {
  std::vector<std::string> names;
  const std::string title = "customer number ";  // 16 bytes, two whole steps alike
  for (int i = 0; i < 3000; ++i) {
    switch (i % 6) {
      case 0: names.push_back(title + std::to_string((i * 7919) % 997)); break;      // at byte 16+
      case 1: names.push_back(title.substr(0, 9) + std::to_string(i % 89)); break;  // at byte 9
      case 2: names.push_back(title + "1234" + static_cast<char>('A' + i % 3)); break;  // the last byte
      case 3: names.push_back(title + "\xe4" + std::to_string(i % 5)); break;        // a byte past 0x7F
      case 4: names.push_back(title.substr(0, 7)); break;                           // blanks after byte 7
      default: names.push_back(std::to_string(i % 50)); break;                      // at byte 0
    }
  }
  const int width = 21;  // not a whole number of 8-byte steps
  int area = table_with_names(names, width);
  std::vector<testing::NtxEntryCopy> expected;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string key = names[i].substr(0, width);
    key.resize(width, ' ');
    expected.push_back({key, static_cast<int32_t>(i + 1)});
  }
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    int c = std::memcmp(a.key.data(), b.key.data(), a.key.size());
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  for (size_t budget : {kNtxDefaultSortBudget, size_t{4096}}) {
    SCOPED_TRACE("sort budget " + std::to_string(budget));
    ntx_set_sort_budget(budget);
    ASSERT_GE(build(area, "NAME", false, "long.ntx"), 0);
    auto report = check("long.ntx");
    ASSERT_TRUE(report.valid) << report.problem;
    EXPECT_TRUE(report.entries == expected);
  }
}

TEST_F(NtxIndex, TheIndexLockIsRefusedWithoutWaitingWhileAnotherHoldsIt) {
  int area = table_with_names({"A", "B"});
  int h = build(area, "NAME");
  ASSERT_GE(h, 0);
  ntx_flush(h);
  // Another open of the file is another holder, as another program would be.
  bool read_only = false;
  int other = file_open_shared(dir.file("i.ntx"), kOpenExisting, &read_only);
  ASSERT_GE(other, 0);
  ASSERT_EQ(lock_region(other, kLockBase, 1, false), 0);
  EXPECT_EQ(ntx_lock(h, false), -2);
  unlock_region(other, kLockBase, 1);
  EXPECT_EQ(ntx_lock(h, false), 0);
  // While this program holds it, the other is kept out until the flush.
  EXPECT_EQ(lock_region(other, kLockBase, 1, false), -2);
  EXPECT_EQ(ntx_flush(h), 0);
  EXPECT_EQ(lock_region(other, kLockBase, 1, false), 0);
  unlock_region(other, kLockBase, 1);
  close(other);
}

TEST_F(NtxIndex, DateAndExpressionKeys) {
  int area = make_table(dir.file("d.dbf"), {field_spec("NAME", 'C', 6), field_spec("BORN", 'D', 8)});
  put_record(area, {"bob", "19991231"});
  put_record(area, {"Al", "20000101"});
  put_record(area, {"cy", ""});
  int h = build(area, "BORN", false, "born.ntx");
  ASSERT_GE(h, 0);
  EXPECT_EQ(ntx_key_type(h), 'D');
  auto r = check("born.ntx");
  ASSERT_EQ(r.key_size, 8);
  EXPECT_EQ(r.entries.front().recno, 3);
  int u = build(area, "UPPER(NAME)+DTOS(BORN)", false, "up.ntx");
  ASSERT_GE(u, 0);
  auto ru = check("up.ntx");
  ASSERT_EQ(ru.key_size, 14);
  EXPECT_EQ(ru.entries.front().key, "AL    20000101");
  table_select(area);
  EXPECT_LT(ntx_create(dir.file("l.ntx"), "NAME = 'x'", false, false), 0) << "logical keys";
}

}  // namespace
}  // namespace kovu
