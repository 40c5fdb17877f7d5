// A structure change over a table of several copy blocks, the last one short: every
// record lands once, in its place, converted field by field, with its delete flag;
// the count is written once and the end mark follows the last record; the caller hears
// of each block; a stop at a block boundary, or a failed write anywhere, leaves the old
// table as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table.h"
#include "platform/file_faults.h"
#include "structure/change_structure.h"
#include "structure/field_table.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::TempDir;

bool deleted(int id) { return id % 5 == 0; }

// The identity table's fields (ID N7, NAME C12, AMOUNT N10.2, BORN D, OK L) changed:
// a new C10 first, ID widened, NAME cut, AMOUNT given three decimals, BORN kept, OK
// into a numeric. Returns the row count.
int set_change(int area) {
  EXPECT_EQ(field_table_fill(area), 5);
  field_table_reset();
  field_table_set(1, "EXTRA", 'C', 10, 0);
  field_origin[1] = {kNewField, 0};
  field_table_set(2, "ID", 'N', 9, 0);
  field_origin[2] = {kLengthChanged, 0};
  field_table_set(3, "NAME", 'C', 8, 0);
  field_origin[3] = {kLengthChanged, 1};
  field_table_set(4, "AMOUNT", 'N', 11, 3);
  field_origin[4] = {kLengthChanged | kDecimalsChanged, 2};
  field_table_set(5, "BORN", 'D', 8, 0);
  field_origin[5] = {0, 3};
  field_table_set(6, "OKN", 'N', 1, 0);
  field_origin[6] = {kNameChanged | kTypeChanged, 4};
  return 6;
}

constexpr int kNewLength = 1 + 10 + 9 + 8 + 11 + 8 + 1;

// The record of `id` after the change, worked out from the identity record's layout.
std::string expected_record(int id) {
  std::string old = testing::identity_record(id, deleted(id));
  char text[64];
  std::snprintf(text, sizeof text, "%c%10s%9d%.8s%11.3f%.8s%c", old[0], "", id,
                old.substr(8, 12).c_str(), id * 1.25, old.substr(30, 8).c_str(),
                old[38] == 'T' ? '1' : '0');
  return std::string(text, kNewLength);
}

struct Blocks {
  std::vector<int32_t> copied;
  int stop_at = 0;  // the block (from 1) whose report asks to stop; 0 never
};

int on_block(void* context, int32_t copied, int32_t count) {
  auto* b = static_cast<Blocks*>(context);
  EXPECT_GT(count, 0);
  b->copied.push_back(copied);
  return static_cast<int>(b->copied.size()) == b->stop_at ? 1 : 0;
}

class RebuildBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two whole blocks of the default size and part of a third.
    per_block = rebuild_records_per_block(testing::kIdentityRecordLength, kNewLength);
    ASSERT_GT(per_block, 100);
    records = 2 * per_block + per_block / 3 + 1;
    testing::make_identity_table(table, records, deleted);
    old_bytes = testing::read_file(table);
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    engine_shutdown();
  }
  TempDir dir;
  std::string table = dir.file("t.dbf");
  int32_t per_block = 0, records = 0;
  std::vector<uint8_t> old_bytes;
};

TEST_F(RebuildBlocks, EveryRecordOnceInItsPlaceConverted) {
  int area = table_open(table);
  ASSERT_GE(area, 0);
  int count = set_change(area);
  Blocks blocks;
  RebuildObserver observer;
  observer.records_copied = on_block;
  observer.context = &blocks;
  ASSERT_EQ(rebuild_table(area, count, observer), kRebuilt);
  EXPECT_EQ(blocks.copied, (std::vector<int32_t>{per_block, 2 * per_block, records}));

  std::vector<uint8_t> bytes = testing::read_file(table);
  const int header = bytes[8] | (bytes[9] << 8);
  ASSERT_EQ(bytes[10] | (bytes[11] << 8), kNewLength);
  const int64_t stored = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24);
  EXPECT_EQ(stored, records);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(header) + static_cast<size_t>(records) * kNewLength + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  int wrong = 0;
  for (int id = 1; id <= records; ++id) {
    std::string got(reinterpret_cast<const char*>(bytes.data()) + header +
                        static_cast<size_t>(id - 1) * kNewLength,
                    kNewLength);
    if (got != expected_record(id) && ++wrong <= 5)
      ADD_FAILURE() << "record " << id << ": \"" << got << "\" not \"" << expected_record(id)
                    << "\"";
  }
  EXPECT_EQ(wrong, 0);

  // The engine reads it back the same way, the last record of each block included.
  area = table_open(table);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_record_count(area), records);
  for (int32_t r : {1, per_block, per_block + 1, 2 * per_block, 2 * per_block + 1, records}) {
    ASSERT_EQ(table_go(area, r), kMoved);
    WorkArea* wa = table_area(area);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record), kNewLength), expected_record(r)) << r;
  }
}

TEST_F(RebuildBlocks, AStopAfterABlockLeavesTheOldTable) {
  for (int stop_at : {1, 2, 3}) {
    SCOPED_TRACE("stopped after block " + std::to_string(stop_at));
    int area = table_open(table);
    ASSERT_GE(area, 0);
    int count = set_change(area);
    Blocks blocks;
    blocks.stop_at = stop_at;
    RebuildObserver observer;
    observer.records_copied = on_block;
    observer.context = &blocks;
    EXPECT_EQ(rebuild_table(area, count, observer), kRebuildInterrupted);
    EXPECT_EQ(blocks.copied.size(), static_cast<size_t>(stop_at));
    EXPECT_EQ(testing::read_file(table), old_bytes);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"t.dbf"});
  }
}

// Each write of the rebuild failed in turn, a block write cut in half among them: the
// old table byte for byte and no work file, or (a failure after the swap) the new one.
TEST_F(RebuildBlocks, EachFailedWriteLeavesTheOldTableOrTheNew) {
  int area = table_open(table);
  ASSERT_GE(area, 0);
  int count = set_change(area);
  file_fault_set(FileFault{});
  ASSERT_EQ(rebuild_table(area, count, RebuildObserver{}), kRebuilt);
  const int64_t writes = file_fault_calls();
  const std::vector<uint8_t> new_bytes = testing::read_file(table);
  ASSERT_GT(writes, 3) << "a write per block at least";
  int failed = 0;
  for (int64_t n = 1; n <= writes; ++n) {
    for (bool torn : {false, true}) {
      SCOPED_TRACE("write " + std::to_string(n) + (torn ? " torn" : ""));
      engine_shutdown();
      testing::write_file(table, old_bytes);
      area = table_open(table);
      ASSERT_GE(area, 0);
      count = set_change(area);
      file_fault_set({n, 1, ENOSPC, torn, false});
      int rc = rebuild_table(area, count, RebuildObserver{});
      file_fault_set(FileFault{});
      std::vector<uint8_t> now = testing::read_file(table);
      if (rc == kRebuilt) {
        EXPECT_EQ(now, new_bytes);
      } else {
        ++failed;
        EXPECT_EQ(now, old_bytes);
        if (rc == kWorkTableNotCreated) table_close(area);
      }
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"t.dbf"});
    }
  }
  EXPECT_GE(failed, 2 * 3) << "every block write fails the change";
}

}  // namespace
}  // namespace kovu
