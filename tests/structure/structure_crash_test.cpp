// A structure change killed with SIGKILL at any moment of the copy or of the swap
// leaves the table either exactly as it was or complete in its new structure, and a
// later change still works. The victim is a separate process (a test helper).
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

class StructureCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
    old_bytes = testing::read_file(testing::fixture_path("orders.dbf"));
    TempDir reference;
    std::string table = reference.file("orders.dbf");
    testing::write_file(table, old_bytes);
    ASSERT_FALSE(run_victim(table, -1, reference.file("events")));
    new_bytes = testing::read_file(table);
    ASSERT_NE(new_bytes, old_bytes);
    auto e = testing::read_file(reference.file("events"));
    events = std::stol(std::string(e.begin(), e.end()));
    ASSERT_EQ(events, 20000 + 3) << "one event per record and three swap steps";
  }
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
  long events = 0;
};

TEST_F(StructureCrash, KilledAtEveryKindOfMomentLosesNothing) {
  std::vector<long> moments = {1, 2, 11500, events - 4, events - 3, events - 2, events - 1, events};
  std::mt19937 random(8);
  for (int i = 0; i < 6; ++i) moments.push_back(1 + static_cast<long>(random() % events));
  for (long at : moments) {
    TempDir dir;
    std::string table = dir.file("orders.dbf");
    testing::write_file(table, old_bytes);
    EXPECT_TRUE(run_victim(table, at)) << at;
    expect_whole(table, at);
    if (at == 11500 || at == events - 2) {
      // A later change goes through beside the stale work table.
      testing::write_file(table, old_bytes);
      EXPECT_FALSE(run_victim(table, -1));
      EXPECT_EQ(testing::read_file(table), new_bytes) << at;
    }
  }
}

TEST_F(StructureCrash, KilledFromOutsideAtRandomMomentsLosesNothing) {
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
    usleep(static_cast<useconds_t>(random() % 400000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    expect_whole(table, -1);
  }
}

}  // namespace
}  // namespace kovu
