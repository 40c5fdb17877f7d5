// Rebuilding and checking indexes: a unique rebuild that meets a duplicate key leaves
// the old file exactly as it was and says which records clash; a rebuilt file keeps the
// old one's permissions and the place a symbolic link points to; and an index damaged in
// any of the ways a crash, a full disk or another program leaves one is refused when
// opened (never "opened" to give a wrong order) and made right by a rebuild.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "engine/table_pack.h"
#include "platform/failure_reason.h"
#include "platform/work_file.h"
#include "support/ntx_check.h"
#include "support/ntx_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;

std::string name_for(int i) {
  return "N" + std::to_string(100000 + (static_cast<long>(i) * 7919) % 99991);
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Offset in the file of the item in slot `slot` of the page at `page`.
size_t item_at(const std::vector<uint8_t>& b, uint32_t page, int slot) {
  return page + get16(b, page + 2 + 2 * slot);
}
// The left-most leaf of the tree.
uint32_t first_leaf(const std::vector<uint8_t>& b) {
  uint32_t page = get32(b, 4);
  while (get32(b, item_at(b, page, 0)) != 0) page = get32(b, item_at(b, page, 0));
  return page;
}

class NtxRebuild : public ::testing::Test {
 protected:
  void TearDown() override { engine_shutdown(); }

  // A table of `records` names (record i named name_for(i)) and an index on NAME.
  void make(int records, bool unique = false) {
    table = dir.file("t.dbf");
    index = dir.file("t.ntx");
    area = testing::make_table(table, {field_spec("NAME", 'C', 10)});
    ASSERT_GE(area, 0);
    for (int i = 1; i <= records; ++i) ASSERT_EQ(testing::put_record(area, {name_for(i)}), 0);
    ASSERT_GE(ntx_create(index, "NAME", unique, false), 0);
    table_unlock(area, -1);
    ASSERT_EQ(ntx_close_all(area), 0);
  }

  std::vector<std::string> work_files() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      if (is_work_file_name(e.path().filename().string())) out.push_back(e.path().filename());
    return out;
  }

  // The index holds exactly one entry per record, each with the record's name.
  void expect_right() {
    testing::NtxReport r = testing::ntx_check_file(index);
    ASSERT_TRUE(r.valid) << r.problem;
    int32_t count = table_record_count(area);
    ASSERT_EQ(static_cast<int32_t>(r.entries.size()), count);
    for (const auto& e : r.entries) {
      ASSERT_EQ(table_go(area, e.recno), 0);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(table_area(area)->record + 1), 10), e.key);
    }
  }

  testing::TempDir dir;
  std::string table, index;
  int area = -1;
};

TEST_F(NtxRebuild, AUniqueRebuildThatMeetsADuplicateLeavesTheFileAsItWas) {
  make(400, true);
  // Another program (or this one, with the index closed) stores two names twice.
  ASSERT_EQ(testing::put_record(area, {name_for(17)}), 0);
  ASSERT_EQ(testing::put_record(area, {name_for(230)}), 0);
  table_unlock(area, -1);
  const auto before = testing::read_file(index);
  table_select(area);
  int h = ntx_open(index);
  ASSERT_GE(h, 0) << "a unique index keeps one record of each key: " << failure_reason();
  failure_clear();
  EXPECT_EQ(ntx_reindex(h), -1);
  table_unlock(area, -1);
  // The first clash in key order is named, with both its records.
  ASSERT_LT(name_for(230), name_for(17));
  EXPECT_EQ(failure_reason(), "records 230 and 402 have the same key " + name_for(230) +
                                  ", which a unique index holds once");
  EXPECT_EQ(testing::read_file(index), before) << "not a byte of the old file changed";
  EXPECT_TRUE(work_files().empty()) << work_files().front();
  // The handle goes on as before the attempt.
  EXPECT_EQ(ntx_damage(h), kNtxSound);
  EXPECT_EQ(testing::engine_entries(h).size(), 400u);
  ntx_flush(h);
}

TEST_F(NtxRebuild, AnIndexThatCannotBeRebuiltAfterAPackIsSetAside) {
  make(200, true);
  // Two records share a name (written with the index closed), and a third is marked.
  ASSERT_EQ(testing::put_record(area, {name_for(5)}), 0);
  ASSERT_EQ(table_go(area, 9), 0);
  table_area(area)->record[0] = '*';
  ASSERT_EQ(table_write_record(area, 9), 0);
  table_unlock(area, -1);
  table_select(area);
  int h = ntx_open(index);
  ASSERT_GE(h, 0) << failure_reason();
  const auto before = testing::read_file(index);
  failure_clear();
  table_pack(area, nullptr);
  table_unlock(area, -1);
  // The records moved; the old file, which names the old places, is not used again.
  EXPECT_EQ(table_record_count(area), 200);
  EXPECT_EQ(ntx_damage(h), kNtxOutOfStep);
  EXPECT_NE(ntx_damage_reason(h).find("could not be rebuilt after the records moved"),
            std::string::npos)
      << ntx_damage_reason(h);
  EXPECT_EQ(testing::read_file(index), before);
  ASSERT_EQ(ntx_close(h), 0);
  table_select(area);
  NtxOpenProblem problem = kNtxOpened;
  EXPECT_LT(ntx_open(index, &problem), 0);
  EXPECT_EQ(problem, kNtxDamaged);
}

TEST_F(NtxRebuild, TheRebuiltFileKeepsItsPermissionsAndItsLink) {
  make(120);
  // The index lives elsewhere and is reached by a link; its mode is the owner's choice.
  std::filesystem::create_directory(dir.file("store"));
  std::string real = dir.file("store/t.ntx");
  std::filesystem::rename(index, real);
  std::filesystem::create_symlink(real, index);
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(testing::put_record(area, {"LATE"}), 0);  // written while it was closed
  table_unlock(area, -1);
  table_select(area);
  NtxOpenProblem problem = kNtxOpened;
  EXPECT_LT(ntx_open(index, &problem), 0) << "121 records, 120 keys";
  EXPECT_EQ(problem, kNtxDamaged);
  int h = ntx_open_for_rebuild(index);
  ASSERT_GE(h, 0);
  ASSERT_EQ(ntx_reindex(h), 0) << failure_reason();
  table_unlock(area, -1);
  EXPECT_TRUE(std::filesystem::is_symlink(index)) << "the link stays a link";
  struct stat st;
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  expect_right();
  EXPECT_TRUE(work_files().empty());
}

// Ways an index is found damaged. Each damages a copy of a sound two-level index of 300
// records (every one of which a sample may take) made here.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
};

TEST_F(NtxRebuild, EveryKindOfDamageIsRefusedWhenOpenedAndMendedByARebuild) {
  make(300);
  const auto good = testing::read_file(index);
  ASSERT_GT(good.size(), 3u * 1024);
  const Damage damages[] = {
      {"cut after its header", [](auto& b) { b.resize(1024); }},
      {"cut in the middle", [](auto& b) { b.resize(b.size() / 2); }},
      {"root beyond the end", [](auto& b) { put32(b, 4, static_cast<uint32_t>(b.size())); }},
      {"root not on a page", [](auto& b) { put32(b, 4, get32(b, 4) + 8); }},
      {"root at the header", [](auto& b) { put32(b, 4, 0); }},
      {"free list beyond the end", [](auto& b) { put32(b, 8, static_cast<uint32_t>(b.size() + 4096)); }},
      {"free list into the tree", [](auto& b) { put32(b, 8, first_leaf(b)); }},
      {"a count beyond the page",
       [](auto& b) { b[first_leaf(b)] = 0xFF; b[first_leaf(b) + 1] = 0x00; }},
      {"a key missing", [](auto& b) { b[first_leaf(b)] = static_cast<uint8_t>(b[first_leaf(b)] - 1); }},
      {"two keys out of order",
       [](auto& b) {
         uint32_t leaf = first_leaf(b);
         std::swap(b[leaf + 2], b[leaf + 4]);
         std::swap(b[leaf + 3], b[leaf + 5]);
       }},
      {"an entry for a record the table lacks",
       [](auto& b) { put32(b, item_at(b, first_leaf(b), 3) + 4, 9999); }},
      {"a key that is not its record's",
       [](auto& b) {
         // The first key of the index, made smaller: the order holds, the key is wrong.
         b[item_at(b, first_leaf(b), 0) + 8] = 'A';
       }},
      {"a child pointing at itself",
       [](auto& b) { put32(b, item_at(b, get32(b, 4), 0), get32(b, 4)); }},
      {"an empty page below the root",
       [](auto& b) { b[first_leaf(b)] = 0; b[first_leaf(b) + 1] = 0; }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    engine_shutdown();
    auto bytes = good;
    d.apply(bytes);
    testing::write_file(index, bytes);
    area = table_open(table);
    ASSERT_GE(area, 0);
    failure_clear();
    NtxOpenProblem problem = kNtxOpened;
    EXPECT_LT(ntx_open(index, &problem), 0);
    EXPECT_EQ(problem, kNtxDamaged);
    EXPECT_FALSE(failure_reason().empty());
    EXPECT_EQ(table_area(area)->order, -1);
    int h = ntx_open_for_rebuild(index, &problem);
    ASSERT_GE(h, 0) << failure_reason();
    EXPECT_EQ(problem, kNtxDamaged);
    EXPECT_EQ(ntx_top(h), -1) << "a damaged index is not read";
    ASSERT_EQ(ntx_reindex(h), 0) << failure_reason();
    table_unlock(area, -1);
    EXPECT_EQ(ntx_damage(h), kNtxSound);
    expect_right();
    ASSERT_EQ(ntx_close(h), 0);
    table_select(area);
    h = ntx_open(index);
    EXPECT_GE(h, 0) << "the rebuilt index opens: " << failure_reason();
    // F6 opens the same damaged file by its samples alone, and its rebuild mends it too.
    engine_shutdown();
    testing::write_file(index, bytes);
    area = table_open(table);
    ASSERT_GE(area, 0);
    h = ntx_open_to_rebuild(index, &problem);
    ASSERT_GE(h, 0) << failure_reason();
    EXPECT_NE(problem, kNtxForeign);
    EXPECT_EQ(table_area(area)->order, -1) << "it orders nothing until rebuilt";
    ASSERT_EQ(ntx_reindex(h), 0) << failure_reason();
    table_unlock(area, -1);
    EXPECT_EQ(ntx_damage(h), kNtxSound);
    expect_right();
  }
}

TEST_F(NtxRebuild, AnUpdateCutShortIsFoundByTheNextRunAndByOneThatHasItOpen) {
  make(120);
  table_select(area);
  int h = ntx_open(index);
  ASSERT_GE(h, 0);
  ntx_flush(h);
  // Another run began an update and died: its marker says so.
  testing::write_file(index + ".upd", std::string("1"));
  ASSERT_EQ(ntx_top(h), -1) << "this run finds it at its next look";
  EXPECT_EQ(ntx_damage(h), kNtxCutShort);
  EXPECT_EQ(table_area(area)->order, -1);
  EXPECT_NE(failure_reason().find("cut short"), std::string::npos) << failure_reason();
  // A write stores its record and says the index was not updated.
  EXPECT_EQ(testing::put_record(area, {"AFTER"}), kRecordWrittenIndexStale);
  EXPECT_EQ(table_record_count(area), 121);
  ASSERT_EQ(ntx_close(h), 0);
  EXPECT_TRUE(std::filesystem::exists(index + ".upd")) << "the mark stays for the next run";
  table_select(area);
  NtxOpenProblem problem = kNtxOpened;
  EXPECT_LT(ntx_open(index, &problem), 0);
  EXPECT_EQ(problem, kNtxDamaged);
  h = ntx_open_for_rebuild(index);
  ASSERT_EQ(ntx_reindex(h), 0);
  table_unlock(area, -1);
  expect_right();
  ASSERT_EQ(ntx_close(h), 0);
  EXPECT_FALSE(std::filesystem::exists(index + ".upd")) << "a sound index leaves no marker behind";
}

}  // namespace
}  // namespace kovu
