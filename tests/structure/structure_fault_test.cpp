// A structure change whose writes fail (a full disk once or for good, a failing device)
// or whose process is killed, at every write-like call it makes: the table is exactly
// the old one or exactly the new one, no work file of this run stays behind after a
// failure, and the work file a killed run left is removed by the next run's sweep.
// What users met: a full disk left 100 "$$$" work tables, after which every later
// change in that folder failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <vector>

#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "platform/work_file.h"
#include "structure/change_structure.h"
#include "structure/field_table.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kovu {
namespace {

using testing::TempDir;

const std::string kVictim =
    std::string(KOVU_BINARY_DIR) + "/test-helpers/structure_rebuild_victim";

// The change the victim makes (a field widened, decimals dropped, a new field), and,
// with a memo field, a new memo field too, whose memo file the change creates.
int set_change(int area, bool memo) {
  int n = field_table_fill(area);
  field_table[2].length = static_cast<uint16_t>(field_table[2].length + 6);
  field_origin[2].changes = kLengthChanged;
  field_table[n - 1].decimals = 0;
  field_origin[n - 1].changes = kDecimalsChanged;
  field_table_set(n + 1, "FRESH", 'C', 3, 0);
  field_origin[n + 1] = {kNewField, 0};
  if (!memo) return n + 1;
  field_table_set(n + 2, "NOTE", 'M', 10, 0);
  field_origin[n + 2] = {kNewField, 0};
  return n + 2;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class StructureFault : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::make_identity_table(pristine_, 300, [](int id) { return id % 7 == 0; });
    old_bytes_ = testing::read_file(pristine_);
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    rebuild_set_records_per_block(0);
    engine_shutdown();
  }
  TempDir source_;
  std::string pristine_ = source_.file("pristine.dbf");
  std::vector<uint8_t> old_bytes_;
};

// The blocks of the copy: the default (the whole table in one) and 7 records, which
// leaves a short last block; each write of either is failed in turn.
constexpr int32_t kBlockSizes[] = {0, 7};

int32_t blocks_of(int32_t records, int32_t per_block) {
  return per_block > 0 ? (records + per_block - 1) / per_block : 1;
}

TEST_F(StructureFault, AFailedWriteLeavesTheOldTableAndNoWorkFile) {
  for (int32_t per_block : kBlockSizes)
  for (bool memo : {false, true}) {
    SCOPED_TRACE(std::string(memo ? "with a new memo field" : "without memo fields") +
                 ", blocks of " + std::to_string(per_block));
    rebuild_set_records_per_block(per_block);
    // The reference run: its write count and the new table's bytes.
    TempDir reference;
    std::string table = reference.file("t.dbf");
    testing::copy_file(pristine_, table);
    int area = table_open(table);
    int count = set_change(area, memo);
    file_fault_set(FileFault{});
    ASSERT_EQ(rebuild_table(area, count, RebuildObserver{}), kRebuilt);
    int64_t writes = file_fault_calls();
    std::vector<uint8_t> new_bytes = testing::read_file(table);
    std::vector<std::string> rebuilt_names = names_in(reference.path());
    const int32_t blocks = blocks_of(300, per_block);
    ASSERT_GT(writes, blocks) << "a write per block at least";

    TempDir dir;
    table = dir.file("t.dbf");
    int failures = 0;
    // Every write once, and for good from a few of them on (the disk stays full).
    std::vector<FileFault> faults;
    for (int64_t n = 1; n <= writes; ++n) faults.push_back({n, 1, n % 2 ? ENOSPC : EIO, n % 3 == 0, false});
    for (int64_t n : {int64_t{1}, int64_t{2}, int64_t{3}, writes / 2, writes - 3, writes - 2,
                      writes - 1, writes})
      faults.push_back({n, 0, ENOSPC, false, false});
    for (const FileFault& fault : faults) {
      SCOPED_TRACE("write " + std::to_string(fault.first) + (fault.count ? "" : " and on"));
      engine_shutdown();
      std::filesystem::remove(dir.file("t.dbt"));
      testing::copy_file(pristine_, table);
      area = table_open(table);
      ASSERT_GE(area, 0);
      count = set_change(area, memo);
      failure_clear();
      file_fault_set(fault);
      int rc = rebuild_table(area, count, RebuildObserver{});
      file_fault_set(FileFault{});
      if (rc == kRebuilt) {
        EXPECT_EQ(testing::read_file(table), new_bytes);
        EXPECT_EQ(names_in(dir.path()), rebuilt_names);
        continue;
      }
      ++failures;
      EXPECT_TRUE(rc == kRebuildFailed || rc == kWorkTableNotCreated) << rc;
      EXPECT_EQ(testing::read_file(table), old_bytes_);
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.dbf"});
      EXPECT_EQ(failure_reason(), fault.error_number == ENOSPC ? "No space left on device"
                                                               : "Input/output error");
      if (rc == kWorkTableNotCreated) table_close(area);
    }
    EXPECT_GT(failures, blocks) << "every write of the copy fails it";
    // After all of them, a change in that folder still goes through.
    engine_shutdown();
    testing::copy_file(pristine_, table);
    area = table_open(table);
    count = set_change(area, memo);
    ASSERT_EQ(rebuild_table(area, count, RebuildObserver{}), kRebuilt);
    EXPECT_EQ(testing::read_file(table), new_bytes);
    engine_shutdown();
  }
}

// Runs the victim; true when it was killed.
bool run_victim(const std::string& table, int64_t kill_at_write, int32_t per_block) {
  std::string never = "-1";
  std::vector<char*> args = {const_cast<char*>(kVictim.c_str()), const_cast<char*>(table.c_str()),
                             never.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  if (kill_at_write > 0) env.push_back("KOVU_KILL_AT_WRITE=" + std::to_string(kill_at_write));
  if (per_block > 0) env.push_back("KOVU_REBUILD_BLOCK_RECORDS=" + std::to_string(per_block));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, kVictim.c_str(), nullptr, nullptr, args.data(), envp.data()), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

void age(const std::string& path) {
  struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimes(path.c_str(), old), 0);
}

TEST_F(StructureFault, AKilledRunLeavesAWorkFileThatTheNextRunSweeps) {
  for (int32_t per_block : kBlockSizes) {
    SCOPED_TRACE("blocks of " + std::to_string(per_block));
    rebuild_set_records_per_block(per_block);
    TempDir reference;
    std::string table = reference.file("t.dbf");
    testing::copy_file(pristine_, table);
    ASSERT_FALSE(run_victim(table, -1, per_block));
    std::vector<uint8_t> new_bytes = testing::read_file(table);
    int area = table_open(table);
    int count = set_change(area, false);
    file_fault_set(FileFault{});
    ASSERT_EQ(rebuild_table(area, count, RebuildObserver{}), kRebuilt);
    int64_t writes = file_fault_calls();
    ASSERT_GT(writes, blocks_of(300, per_block));
    engine_shutdown();

    TempDir dir;
    table = dir.file("t.dbf");
    int left = 0;
    for (int64_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE("killed at write " + std::to_string(n));
      testing::copy_file(pristine_, table);
      EXPECT_TRUE(run_victim(table, n, per_block));
      std::vector<uint8_t> now = testing::read_file(table);
      EXPECT_TRUE(now == old_bytes_ || now == new_bytes);
      std::vector<std::string> names = names_in(dir.path());
      std::vector<std::string> work;
      for (const std::string& name : names)
        if (is_work_file_name(name)) work.push_back(name);
      EXPECT_LE(work.size(), 1u);
      EXPECT_EQ(names.size(), 1 + work.size()) << "only the table and the work file";
      if (work.empty()) continue;
      ++left;
      // Just left: another run might still be about to claim it, so it stays for now.
      int opened = table_open(table);
      ASSERT_GE(opened, 0);
      table_close(opened);
      EXPECT_EQ(names_in(dir.path()).size(), 2u);
      age(dir.file(work[0]));
      opened = table_open(table);
      ASSERT_GE(opened, 0);
      table_close(opened);
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.dbf"});
    }
    EXPECT_GT(left, 0);
  }
}

// The work file of a change still running is never swept, however old it looks.
TEST_F(StructureFault, AWorkTableInUseIsNeverSwept) {
  TempDir dir;
  std::string table = dir.file("t.dbf");
  testing::copy_file(pristine_, table);
  int area = table_open(table);
  int count = set_change(area, false);
  // Blocks of 7 records: the sweep runs half-way through the copy.
  rebuild_set_records_per_block(7);
  struct Sweeper {
    std::string dir, table;
    int copied = 0;
    bool work_seen = false;
  } sweeper{dir.path(), table};
  RebuildObserver observer;
  observer.context = &sweeper;
  observer.records_copied = [](void* c, int32_t copied, int32_t) {
    auto* s = static_cast<Sweeper*>(c);
    if (++s->copied != 21) return 0;
    EXPECT_EQ(copied, 147);
    for (const auto& e : std::filesystem::directory_iterator(s->dir)) {
      if (!is_work_file_name(e.path().filename().string())) continue;
      age(e.path().string());
      work_files_sweep(s->dir);
      s->work_seen = std::filesystem::exists(e.path());
    }
    return 0;
  };
  EXPECT_EQ(rebuild_table(area, count, observer), kRebuilt);
  EXPECT_TRUE(sweeper.work_seen);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"t.dbf"});
}

}  // namespace
}  // namespace kovu
