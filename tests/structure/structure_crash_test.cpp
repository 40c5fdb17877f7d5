// A structure change killed with SIGKILL at any moment of the copy or of the swap
// leaves the table either exactly as it was or complete in its new structure, and a
// later change still works. The victim is a separate process (a test helper).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "structure/change_structure.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kovu {
namespace {

using testing::TempDir;

const std::string kVictim = std::string(KOVU_BINARY_DIR) + "/test-helpers/structure_rebuild_victim";

// Runs the victim to the end or to its kill; true when it was killed.
bool run_victim(const std::string& table, long kill_at, const std::string& events_file = "") {
  std::string at = std::to_string(kill_at);
  std::vector<char*> args = {const_cast<char*>(kVictim.c_str()), const_cast<char*>(table.c_str()),
                             const_cast<char*>(at.c_str())};
  if (!events_file.empty()) args.push_back(const_cast<char*>(events_file.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, kVictim.c_str(), nullptr, nullptr, args.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return false;
}

// Run with the copy's default blocks and with blocks of 7 records (20,000 records: many
// blocks, the last one of a single record), which the victim takes from its
// environment.
class StructureCrash : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
    if (GetParam() > 0)
      setenv("KOVU_REBUILD_BLOCK_RECORDS", std::to_string(GetParam()).c_str(), 1);
    old_bytes = testing::read_file(testing::fixture_path("orders.dbf"));
    TempDir reference;
    std::string table = reference.file("orders.dbf");
    testing::write_file(table, old_bytes);
    auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(run_victim(table, -1, reference.file("events")));
    run_micros = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count();
    new_bytes = testing::read_file(table);
    ASSERT_NE(new_bytes, old_bytes);
    auto e = testing::read_file(reference.file("events"));
    events = std::stol(std::string(e.begin(), e.end()));
    const long blocks = GetParam() > 0 ? (20000 + GetParam() - 1) / GetParam()
                                       : (20000 + default_block() - 1) / default_block();
    ASSERT_EQ(events, blocks + 3) << "one event per block and three swap steps";
  }
  void TearDown() override { unsetenv("KOVU_REBUILD_BLOCK_RECORDS"); }
  // The fixture's records are 64 bytes; the change makes them 70.
  static long default_block() { return rebuild_records_per_block(64, 70); }
  // The table after a kill: the old one or the new one, byte for byte.
  void expect_whole(const std::string& table, long kill_at) {
    std::vector<uint8_t> now = testing::read_file(table);
    bool old_one = now == old_bytes, new_one = now == new_bytes;
    EXPECT_TRUE(old_one || new_one) << "killed at " << kill_at << ": " << now.size() << " bytes";
    // Up to the rename the old table stands; from the rename on, the new one.
    if (kill_at > 0) {
      EXPECT_EQ(new_one, kill_at > events - 2) << "killed at " << kill_at;
    }
  }
  std::vector<uint8_t> old_bytes, new_bytes;
  long run_micros = 0;  // how long a whole run took
  long events = 0;
};

TEST_P(StructureCrash, KilledAtEveryKindOfMomentLosesNothing) {
  const long halfway = events / 2;
  std::vector<long> moments = {1, 2, halfway, events - 4, events - 3, events - 2, events - 1, events};
  std::mt19937 random(8);
  for (int i = 0; i < 6; ++i) moments.push_back(1 + static_cast<long>(random() % events));
  for (long at : moments) {
    TempDir dir;
    std::string table = dir.file("orders.dbf");
    testing::write_file(table, old_bytes);
    EXPECT_TRUE(run_victim(table, at)) << at;
    expect_whole(table, at);
    if (at == halfway || at == events - 2) {
      // A later change goes through beside the stale work table.
      testing::write_file(table, old_bytes);
      EXPECT_FALSE(run_victim(table, -1));
      EXPECT_EQ(testing::read_file(table), new_bytes) << at;
    }
  }
}

TEST_P(StructureCrash, KilledFromOutsideAtRandomMomentsLosesNothing) {
  std::mt19937 random(1220);
  for (int i = 0; i < 8; ++i) {
    TempDir dir;
    std::string table = dir.file("orders.dbf");
    testing::write_file(table, old_bytes);
    std::string never = "-1";
    char* args[] = {const_cast<char*>(kVictim.c_str()), const_cast<char*>(table.c_str()),
                    const_cast<char*>(never.c_str()), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, kVictim.c_str(), nullptr, nullptr, args, environ), 0);
    // Somewhere in a run as long as the reference one, or a little after its end.
    usleep(static_cast<useconds_t>(random() % (run_micros * 3 / 2 + 1)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    expect_whole(table, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, StructureCrash, ::testing::Values(0, 7));

}  // namespace
}  // namespace kovu
