// Two processes on one indexed table: the other program's appends and edits reach
// this one through the index's version counter, which makes it drop its cached pages.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/ntx.h"
#include "engine/table.h"
#include "support/ntx_check.h"
#include "support/ntx_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;

class NtxSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    area = testing::make_table(dir.file("t.dbf"), {field_spec("NAME", 'C', 10)});
    ASSERT_GE(area, 0);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(testing::put_record(area, {"R" + std::to_string(1000 + i)}), 0);
    handle = ntx_create(dir.file("t.ntx"), "NAME", false, false);
    table_unlock(area, -1);
    ASSERT_GE(handle, 0);
  }
  void TearDown() override { engine_shutdown(); }

  std::string writer(int count, int edit, const std::string& prefix) {
    return std::string(KOVU_BINARY_DIR) + "/test-helpers/ntx_writer " + dir.file("t.dbf") + " " +
           dir.file("t.ntx") + " " + std::to_string(count) + " " + std::to_string(edit) + " " + prefix;
  }
  // The walk of a reader that lets the index go after each look.
  std::vector<testing::NtxEntryCopy> look() {
    auto entries = testing::engine_entries(handle);
    ntx_flush(handle);
    return entries;
  }

  testing::TempDir dir;
  int area = -1;
  int handle = -1;
};

TEST_F(NtxSharing, TheOtherProgramsChangesAreSeenThroughTheVersion) {
  ASSERT_EQ(look().size(), 300u);  // every page of the index is now cached here
  uint16_t version = ntx_handle(handle)->seen_version;
  std::string out;
  ASSERT_EQ(testing::run_command(writer(200, 7, "A"), &out), 0) << out;
  auto entries = look();
  EXPECT_NE(ntx_handle(handle)->seen_version, version);
  ASSERT_EQ(entries.size(), 500u);
  EXPECT_EQ(entries.front().key, "EDITED    ");
  EXPECT_EQ(entries.front().recno, 7);
  EXPECT_EQ(entries[300].key, "WA1000    ");
  EXPECT_EQ(entries.back().key, "WA1199    ");
  // This program's own writes after the other's keep the index whole.
  ASSERT_EQ(testing::put_record(area, {"B0"}), 0);
  table_unlock(area, -1);
  auto r = testing::ntx_check_file(dir.file("t.ntx"));
  ASSERT_TRUE(r.valid) << r.problem;
  EXPECT_EQ(r.entries.size(), 501u);
  EXPECT_EQ(r.entries.front().key, "B0        ");
}

TEST_F(NtxSharing, MovingOnAfterTheOtherProgramsChangeContinuesFromTheSameEntry) {
  const unsigned char* key = reinterpret_cast<const unsigned char*>("R1100     ");
  ASSERT_EQ(ntx_seek(handle, key, 10), 0);
  ntx_flush(handle);
  std::string out;
  // Record 7 (R1006) moves to the front and 50 keys come in after R.
  ASSERT_EQ(testing::run_command(writer(50, 7, "A"), &out), 0) << out;
  ASSERT_EQ(ntx_skip(handle, 1), 1);
  EXPECT_EQ(ntx_recno(handle), 102) << "the entry after R1100, not the top";
  ASSERT_EQ(ntx_skip(handle, -2), -2);
  EXPECT_EQ(ntx_recno(handle), 100);
  ntx_flush(handle);
  // The entry the index rested on was the one removed: the next is its successor.
  ASSERT_EQ(ntx_seek(handle, reinterpret_cast<const unsigned char*>("R1200     "), 10), 0);
  ntx_flush(handle);
  ASSERT_EQ(testing::run_command(writer(0, 201, "B"), &out), 0) << out;
  ASSERT_EQ(ntx_skip(handle, 1), 1);
  EXPECT_EQ(ntx_recno(handle), 202);
  // And a record reached by number puts the index on its entry.
  ASSERT_EQ(table_go(area, 250), 0);
  ASSERT_EQ(ntx_position_on_record(handle, 250), 0);
  ASSERT_EQ(ntx_skip(handle, 1), 1);
  EXPECT_EQ(ntx_recno(handle), 251);
  ntx_flush(handle);
}

TEST_F(NtxSharing, AWriterRunningAlongsideIsSeenWhileReading) {
  std::string out;
  ASSERT_EQ(testing::run_command("(" + writer(400, 0, "C") + ") >/dev/null 2>&1 &", &out), 0);
  // Read while the other program writes, until all of its records are there; every
  // look must be a consistent index (entries in order, one per record so far).
  size_t seen = 0;
  for (int attempt = 0; attempt < 3000 && seen < 700; ++attempt) {
    auto entries = look();
    ASSERT_GE(entries.size(), seen);
    for (size_t i = 1; i < entries.size(); ++i) ASSERT_LE(entries[i - 1].key, entries[i].key);
    seen = entries.size();
    if (seen < 700) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, 700u);
  auto r = testing::ntx_check_file(dir.file("t.ntx"));
  ASSERT_TRUE(r.valid) << r.problem;
  EXPECT_EQ(r.entries.size(), 700u);
}

}  // namespace
}  // namespace kovu
