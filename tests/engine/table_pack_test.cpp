// Pack, range removal and truncation: what the table holds afterwards, for deletion
// patterns and ranges at the edges, in blocks of one record up to the default; what a
// stop with Esc leaves; and what the next open makes of the journal a dead process left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/bell.h"
#include "base/progress.h"
#include "engine/table.h"
#include "engine/table_order.h"
#include "engine/table_pack.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::identity_record;
using testing::kIdentityRecordLength;
using testing::make_identity_table;
using testing::read_table_image;
using testing::TableImage;

using Deleted = std::function<bool(int)>;

constexpr int64_t kBlockSizes[] = {kIdentityRecordLength, 7 * kIdentityRecordLength, 0};

std::vector<std::string> live_records(int count, const Deleted& deleted) {
  std::vector<std::string> out;
  for (int id = 1; id <= count; ++id)
    if (!deleted(id)) out.push_back(identity_record(id, false));
  return out;
}

std::vector<std::string> all_records(int count, const Deleted& deleted, int from = 1) {
  std::vector<std::string> out;
  for (int id = from; id <= count; ++id) out.push_back(identity_record(id, deleted(id)));
  return out;
}

// The table holds exactly these records, stored count and end mark agreeing, and no
// journal is left beside it.
void expect_table(const std::string& path, const std::vector<std::string>& expected) {
  TableImage image = read_table_image(path);
  ASSERT_EQ(image.records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(image.records[i], expected[i]) << "position " << i;
  EXPECT_EQ(image.stored_count, static_cast<int64_t>(expected.size()));
  EXPECT_EQ(image.file_length,
            image.header_length + static_cast<int64_t>(expected.size()) * kIdentityRecordLength + 1);
  EXPECT_TRUE(image.ends_with_mark);
  EXPECT_FALSE(std::filesystem::exists(path + ".pkj"));
}

struct Counter {
  static inline int reindexed = 0;
  static inline int bells = 0;
  static int reindex(int) { return ++reindexed, 0; }
  static void bell() { ++bells; }
};

class TablePackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OrderHooks hooks;
    hooks.reindex_all = Counter::reindex;
    engine_set_order_hooks(hooks);
    // The stand-in index has no keys: hooks an index test left installed must not see it.
    engine_set_index_hooks(IndexHooks{});
    Counter::reindexed = 0;
  }
  void TearDown() override {
    engine_set_removal_block_bytes(0);
    engine_set_order_hooks(OrderHooks{});
    bell_install(nullptr);
    engine_shutdown();
  }
  testing::TempDir dir_;
  std::string path_ = dir_.file("pack.dbf");
};

// After a finished removal the area stands before its first record, unlocked, and its
// indexes were rebuilt once.
void expect_area_after(int area, int reindexed) {
  WorkArea* wa = table_area(area);
  ASSERT_NE(wa, nullptr);
  EXPECT_EQ(wa->recno, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record), wa->record_length),
            std::string(wa->record_length, ' '));
  EXPECT_EQ(wa->lock_state, kNoFileLock);
  EXPECT_EQ(wa->locked_record, 0);
  EXPECT_EQ(Counter::reindexed, reindexed);
}

TEST_F(TablePackTest, PackKeepsEveryLiveRecordOnceInOrder) {
  struct Pattern {
    const char* name;
    Deleted deleted;
  } patterns[] = {
      {"none", [](int) { return false; }},
      {"all", [](int) { return true; }},
      {"first", [](int id) { return id == 1; }},
      {"last", [](int id) { return id == 300; }},
      {"every tenth", [](int id) { return id % 10 == 0; }},
      {"alternate", [](int id) { return id % 2 == 1; }},
      {"runs", [](int id) { return (id >= 40 && id < 120) || (id > 200 && id < 205); }},
      {"all but the last", [](int id) { return id != 300; }},
  };
  for (int64_t block : kBlockSizes) {
    for (const Pattern& p : patterns) {
      SCOPED_TRACE(std::string(p.name) + ", block " + std::to_string(block));
      engine_set_removal_block_bytes(block);
      make_identity_table(path_, 300, p.deleted);
      int area = table_open(path_);
      ASSERT_GE(area, 0);
      table_area(area)->first_index = 0;  // the stand-in index layer counts rebuilds
      Counter::reindexed = 0;
      ASSERT_EQ(table_go(area, 5), 0);
      EXPECT_EQ(table_pack(area, nullptr), 0);
      expect_area_after(area, 1);
      EXPECT_EQ(table_record_count(area), static_cast<int32_t>(live_records(300, p.deleted).size()));
      table_area(area)->first_index = -1;
      ASSERT_EQ(table_close(area), 0);
      expect_table(path_, live_records(300, p.deleted));
    }
  }
}

TEST_F(TablePackTest, PackWithNothingDeletedStillWritesCountAndEndMark) {
  make_identity_table(path_, 20, [](int) { return false; });
  // Another program left a wrong count and no end mark.
  std::vector<uint8_t> bytes = testing::read_file(path_);
  bytes.pop_back();
  bytes[4] = 99;
  testing::write_file(path_, bytes);
  int area = table_open(path_);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_pack(area, nullptr), 0);
  ASSERT_EQ(table_close(area), 0);
  expect_table(path_, live_records(20, [](int) { return false; }));
}

TEST_F(TablePackTest, RemoveRange) {
  struct Case {
    int32_t first, last;
    int from, to;  // ids removed, none when to < from
  } cases[] = {
      {5, 3, 1, 0},   {0, 2, 1, 2},      {3, 60, 3, 50},  {10, 20, 10, 20}, {1, 50, 1, 50},
      {50, 50, 50, 50}, {-5, 0, 1, 0},   {51, 60, 1, 0},  {1, 1, 1, 1},     {2, 49, 2, 49},
  };
  Deleted some = [](int id) { return id % 4 == 0; };
  for (int64_t block : kBlockSizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + ", block " +
                   std::to_string(block));
      engine_set_removal_block_bytes(block);
      make_identity_table(path_, 50, some);
      int area = table_open(path_);
      ASSERT_GE(area, 0);
      table_area(area)->first_index = 0;
      Counter::reindexed = 0;
      // The bar is never asked to show a share of nothing.
      Progress bar;
      bar.show = [](void*, int64_t done, int64_t total) {
        EXPECT_GT(total, 0);
        EXPECT_LE(done, total);
      };
      EXPECT_EQ(table_remove_range(area, c.first, c.last, &bar), 0);
      expect_area_after(area, 1);
      table_area(area)->first_index = -1;
      ASSERT_EQ(table_close(area), 0);
      std::vector<std::string> expected;
      for (int id = 1; id <= 50; ++id)
        if (id < c.from || id > c.to) expected.push_back(identity_record(id, some(id)));
      expect_table(path_, expected);
    }
  }
}

TEST_F(TablePackTest, Truncate) {
  struct Case {
    int32_t count;
    int kept;
  } cases[] = {{20, 20}, {0, 0}, {50, 50}, {80, 50}, {-3, 0}, {49, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    make_identity_table(path_, 50, [](int) { return false; });
    int area = table_open(path_);
    ASSERT_GE(area, 0);
    ASSERT_EQ(table_lock(area, -1, true), 0);
    EXPECT_EQ(table_truncate(area, c.count), 0);
    expect_area_after(area, 0);
    ASSERT_EQ(table_close(area), 0);
    expect_table(path_, live_records(c.kept, [](int) { return false; }));
  }
}

TEST_F(TablePackTest, ReadOnlyTableIsLeftAlone) {
  make_identity_table(path_, 10, [](int id) { return id == 2; });
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  bell_install(Counter::bell);
  Counter::bells = 0;
  int area = table_open(path_);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_pack(area, nullptr), -1);
  EXPECT_EQ(table_remove_range(area, 1, 3, nullptr), -1);
  EXPECT_EQ(table_truncate(area, 1), -1);
  EXPECT_EQ(Counter::bells, 3);
  ASSERT_EQ(table_close(area), 0);
  EXPECT_EQ(read_table_image(path_).records, all_records(10, [](int id) { return id == 2; }));
}

// A progress that answers Cancel at its n-th question and records what it was shown.
struct Script {
  int stop_at = 0;
  int asked = 0;
  std::vector<std::pair<int64_t, int64_t>> shown;
  Progress progress() {
    Progress p;
    p.context = this;
    p.show = [](void* c, int64_t done, int64_t total) {
      static_cast<Script*>(c)->shown.emplace_back(done, total);
    };
    p.stop_requested = [](void* c) {
      auto* s = static_cast<Script*>(c);
      return ++s->asked == s->stop_at;
    };
    return p;
  }
};

void expect_bar_sane(const Script& s, int64_t total) {
  ASSERT_FALSE(s.shown.empty());
  EXPECT_EQ(s.shown.front(), std::make_pair(int64_t{0}, total));
  EXPECT_EQ(s.shown.back(), std::make_pair(total, total));
  for (size_t i = 1; i < s.shown.size(); ++i) {
    EXPECT_GE(s.shown[i].first, s.shown[i - 1].first);
    EXPECT_EQ(s.shown[i].second, total);
  }
}

TEST_F(TablePackTest, PackStoppedWithEscKeepsTheRestAsItWas) {
  Deleted deleted = [](int id) { return id % 3 == 0; };
  engine_set_removal_block_bytes(10 * kIdentityRecordLength);
  make_identity_table(path_, 200, deleted);
  int area = table_open(path_);
  ASSERT_GE(area, 0);
  Script script;
  script.stop_at = 4;
  Progress progress = script.progress();
  int rc = table_pack(area, &progress);
  ASSERT_LT(rc, 0);
  int stopped = -rc;
  EXPECT_EQ(stopped, 40);
  EXPECT_EQ(script.asked, 4);  // no question after the stop
  expect_bar_sane(script, 200);
  expect_area_after(area, 0);
  ASSERT_EQ(table_close(area), 0);
  std::vector<std::string> expected = live_records(stopped, deleted);
  for (const std::string& r : all_records(200, deleted, stopped + 1)) expected.push_back(r);
  expect_table(path_, expected);
}

TEST_F(TablePackTest, RangeRemovalStoppedWithEscFinishes) {
  engine_set_removal_block_bytes(5 * kIdentityRecordLength);
  make_identity_table(path_, 100, [](int) { return false; });
  int area = table_open(path_);
  ASSERT_GE(area, 0);
  Script script;
  script.stop_at = 2;
  Progress progress = script.progress();
  EXPECT_EQ(table_remove_range(area, 11, 30, &progress), -1);
  EXPECT_EQ(script.asked, 2);
  expect_bar_sane(script, 70);
  ASSERT_EQ(table_close(area), 0);
  std::vector<std::string> expected;
  for (int id = 1; id <= 100; ++id)
    if (id < 11 || id > 30) expected.push_back(identity_record(id, false));
  expect_table(path_, expected);
}

// Copies of the table and its journal taken between steps stand for a process killed
// there: each copy, opened, holds the finished result, or the untouched table when
// nothing had moved yet.
TEST_F(TablePackTest, StateBetweenAnyTwoStepsOpensFinished) {
  struct Snapshots {
    std::string table;
    std::string dir;
    int taken = 0;
  };
  for (bool range : {false, true}) {
    SCOPED_TRACE(range ? "range" : "pack");
    Deleted deleted = [](int id) { return id % 5 == 1 || (id > 60 && id < 90); };
    engine_set_removal_block_bytes(4 * kIdentityRecordLength);
    make_identity_table(path_, 150, deleted);
    std::string snap_dir = dir_.file(range ? "range-snaps" : "pack-snaps");
    std::filesystem::create_directories(snap_dir);
    Snapshots snaps{path_, snap_dir};
    Progress progress;
    progress.context = &snaps;
    progress.show = [](void* c, int64_t, int64_t) {
      auto* s = static_cast<Snapshots*>(c);
      std::string to = s->dir + "/" + std::to_string(s->taken++) + ".dbf";
      testing::copy_file(s->table, to);
      if (std::filesystem::exists(s->table + ".pkj"))
        testing::copy_file(s->table + ".pkj", to + ".pkj");
    };
    int area = table_open(path_);
    ASSERT_GE(area, 0);
    ASSERT_EQ(range ? table_remove_range(area, 20, 40, &progress) : table_pack(area, &progress), 0);
    ASSERT_EQ(table_close(area), 0);
    ASSERT_GT(snaps.taken, 10);
    std::vector<std::string> expected;
    for (int id = 1; id <= 150; ++id) {
      if (range ? (id < 20 || id > 40) : !deleted(id))
        expected.push_back(identity_record(id, range && deleted(id)));
    }
    expect_table(path_, expected);
    for (int i = 0; i < snaps.taken; ++i) {
      SCOPED_TRACE("snapshot " + std::to_string(i));
      std::string copy = snap_dir + "/" + std::to_string(i) + ".dbf";
      int a = table_open(copy);
      ASSERT_GE(a, 0);
      ASSERT_EQ(table_close(a), 0);
      // The first copy is taken before anything moved: the table is as it was.
      expect_table(copy, i == 0 ? all_records(150, deleted) : expected);
    }
  }
}

TEST_F(TablePackTest, JournalsThatDoNotDescribeAnOperation) {
  Deleted deleted = [](int id) { return id % 2 == 0; };
  make_identity_table(path_, 30, deleted);
  std::string journal = path_ + ".pkj";

  // Torn while it was being created: nothing had been done yet.
  testing::write_file(journal, std::string("KOVUREM1 torn"));
  int area = table_open(path_);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_close(area), 0);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(read_table_image(path_).records, all_records(30, deleted));

  // A journal made for a table of another layout is not this table's to act on: it
  // is left where it is and the table opens as it stands.
  engine_set_removal_block_bytes(8);
  std::string other = dir_.file("other.dbf");
  FieldSpec field = {"X", 'C', 3, 0, 0};
  int other_area = table_create(other, 1, &field, true);
  ASSERT_GE(other_area, 0);
  for (int i = 0; i < 20; ++i) {
    table_area(other_area)->record[0] = i % 2 ? '*' : ' ';
    ASSERT_EQ(table_write_record(other_area, 0), 0);
  }
  struct Grab {
    std::string from, to;
  } grab{other + ".pkj", journal};
  Progress progress;
  progress.context = &grab;
  progress.show = [](void* c, int64_t done, int64_t) {
    auto* g = static_cast<Grab*>(c);
    if (done == 10) testing::copy_file(g->from, g->to);
  };
  ASSERT_EQ(table_pack(other_area, &progress), 0);
  ASSERT_EQ(table_close(other_area), 0);
  ASSERT_TRUE(std::filesystem::exists(journal));
  area = table_open(path_);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_close(area), 0);
  EXPECT_TRUE(std::filesystem::exists(journal));
  EXPECT_EQ(read_table_image(path_).records, all_records(30, deleted));
}

TEST_F(TablePackTest, HalfDoneTableThatCannotBeWrittenDoesNotOpen) {
  Deleted deleted = [](int id) { return id % 2 == 0; };
  engine_set_removal_block_bytes(3 * kIdentityRecordLength);
  make_identity_table(path_, 60, deleted);
  std::string copy = dir_.file("half.dbf");
  struct Grab {
    std::string from, to;
    bool done = false;
  } grab{path_, copy};
  Progress progress;
  progress.context = &grab;
  progress.show = [](void* c, int64_t done, int64_t) {
    auto* g = static_cast<Grab*>(c);
    if (g->done || done < 30) return;
    testing::copy_file(g->from, g->to);
    testing::copy_file(g->from + ".pkj", g->to + ".pkj");
    g->done = true;
  };
  int area = table_open(path_);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_pack(area, &progress), 0);
  ASSERT_EQ(table_close(area), 0);
  ASSERT_TRUE(grab.done);

  ASSERT_EQ(chmod(copy.c_str(), 0444), 0);
  EXPECT_LT(table_open(copy), 0);
  EXPECT_TRUE(std::filesystem::exists(copy + ".pkj"));
  // Once it may be written again, the next open finishes the pack.
  ASSERT_EQ(chmod(copy.c_str(), 0644), 0);
  area = table_open(copy);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_close(area), 0);
  expect_table(copy, live_records(60, deleted));
}

}  // namespace
}  // namespace kovu

namespace kovu {
namespace {

// A table put back from a copy after a crash, with the dead pack's journal still beside
// it, is not resumed over: that would treat its records as half-packed ones.
TEST_F(TablePackTest, TablePutBackFromACopyIsNotResumedOver) {
  Deleted deleted = [](int id) { return id % 3 == 0; };
  engine_set_removal_block_bytes(4 * kIdentityRecordLength);
  make_identity_table(path_, 80, deleted);
  std::string backup = dir_.file("backup.dbf");
  testing::copy_file(path_, backup);
  std::string journal = path_ + ".pkj";
  std::string kept_journal = dir_.file("kept.pkj");
  Progress progress;
  progress.context = &kept_journal;
  progress.show = [](void* c, int64_t done, int64_t) {
    auto* to = static_cast<std::string*>(c);
    if (done == 40) testing::copy_file(to->substr(0, to->rfind('/')) + "/pack.dbf.pkj", *to);
  };
  int area = table_open(path_);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_pack(area, &progress), 0);
  ASSERT_EQ(table_close(area), 0);

  testing::copy_file(backup, path_);
  testing::copy_file(kept_journal, journal);
  area = table_open(path_);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_close(area), 0);
  EXPECT_EQ(read_table_image(path_).records, all_records(80, deleted));
  EXPECT_TRUE(std::filesystem::exists(journal));
}

}  // namespace
}  // namespace kovu
