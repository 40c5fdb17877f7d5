// A real process packing, removing a range of or inserting into a 20,000-record table
// is killed with
// SIGKILL at random moments, again and again; sometimes the process that opens the
// table afterwards (and so finishes the work) is killed too. After each round the
// table must open and hold, byte for byte in every field, either all its records as
// they were or exactly the records the operation keeps, with a stored count that
// matches its length.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/table.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::identity_record;
using testing::kIdentityRecordLength;

constexpr int kRecords = 20000;
// Rounds per operation; fewer under the sanitizers, where every process starts slowly.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 100;
#else
constexpr int kRounds = 300;
#endif
constexpr int kRangeFirst = 3001, kRangeLast = 9000;
constexpr int kInsertAt = 7001;
const std::string kBlockBytes = std::to_string(100 * kIdentityRecordLength);

bool deleted(int id) {
  return id > 30 && (id % 10 == 0 || id % 97 < 4 || (id >= 5000 && id < 5600));
}

std::string helper_path() { return std::string(KOVU_BINARY_DIR) + "/test-helpers/table_removal_helper"; }

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts the helper and waits until it says its work begins; the pid is -1 when the
// helper ended before that.
Child start_helper(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    std::string path = helper_path();
    argv.push_back(path.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  char byte = 0;
  if (read(fds[0], &byte, 1) != 1) {
    int status;
    waitpid(pid, &status, 0);
    close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// Kills the child after `delay` (or lets it end first); true when it was killed.
bool kill_after(Child child, std::chrono::microseconds delay) {
  std::this_thread::sleep_for(delay);
  kill(child.pid, SIGKILL);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.out);
  return WIFSIGNALED(status);
}

std::chrono::microseconds time_run(const std::vector<std::string>& args) {
  Child child = start_helper(args);
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  if (child.pid > 0) {
    waitpid(child.pid, &status, 0);
    close(child.out);
  }
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(TablePackCrashTest, KilledAtRandomMomentsLosesNoLiveRecord) {
  ASSERT_TRUE(std::filesystem::exists(helper_path())) << helper_path();
  kovu::testing::TempDir dir;
  std::string pristine = dir.file("pristine.dbf");
  std::string work = dir.file("work.dbf");
  std::string journal = work + ".pkj";
  kovu::testing::make_identity_table(pristine, kRecords, deleted);

  std::vector<std::string> original, packed, ranged, inserted;
  for (int id = 1; id <= kRecords; ++id) {
    std::string r = identity_record(id, deleted(id));
    original.push_back(r);
    if (!deleted(id)) packed.push_back(r);
    if (id < kRangeFirst || id > kRangeLast) ranged.push_back(r);
    if (id == kInsertAt) inserted.push_back(" " + std::string(kIdentityRecordLength - 1, 'I'));
    inserted.push_back(r);
  }

  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  for (std::string operation : {"pack", "range", "insert"}) {
    SCOPED_TRACE(operation);
    std::vector<std::string> args = {operation, work, kBlockBytes};
    if (operation == "range") {
      args.push_back(std::to_string(kRangeFirst));
      args.push_back(std::to_string(kRangeLast));
    }
    if (operation == "insert") args.push_back(std::to_string(kInsertAt));
    const std::vector<std::string>& done =
        operation == "range" ? ranged : operation == "insert" ? inserted : packed;
    kovu::testing::copy_file(pristine, work);
    auto whole = time_run(args);
    ASSERT_EQ(kovu::testing::read_table_image(work).records, done);
    // Kills spread over the whole run and a little beyond.
    std::uniform_int_distribution<long> delay(0, whole.count() * 5 / 4 + 50);

    int recovered = 0, untouched = 0;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::filesystem::remove(journal);
      std::filesystem::copy_file(pristine, work, std::filesystem::copy_options::overwrite_existing);
      Child child = start_helper(args);
      ASSERT_GT(child.pid, 0);
      kill_after(child, std::chrono::microseconds(delay(random)));
      if (std::filesystem::exists(journal) && random() % 3 == 0) {
        // The open that finishes the work dies too.
        Child opener = start_helper({"open", work, kBlockBytes});
        if (opener.pid > 0) kill_after(opener, std::chrono::microseconds(delay(random) / 4));
      }
      if (std::filesystem::exists(journal)) ++recovered;

      int area = table_open(work);
      ASSERT_GE(area, 0);
      EXPECT_EQ(table_close(area), 0);
      EXPECT_FALSE(std::filesystem::exists(journal));
      kovu::testing::TableImage image = kovu::testing::read_table_image(work);
      bool is_original = image.records == original;
      if (is_original) {
        ++untouched;
      } else {
        ASSERT_EQ(image.records.size(), done.size());
        for (size_t i = 0; i < done.size(); ++i) ASSERT_EQ(image.records[i], done[i]) << i;
      }
      EXPECT_EQ(image.stored_count, static_cast<int64_t>(image.records.size()));
      EXPECT_EQ(image.file_length, image.header_length +
                                       static_cast<int64_t>(image.records.size()) *
                                           kIdentityRecordLength + 1);
      EXPECT_TRUE(image.ends_with_mark);
    }
    engine_shutdown();
    std::printf("%s: %d rounds, %d finished by the next open, %d untouched, run %ld us\n",
                operation.c_str(), kRounds, recovered, untouched,
                static_cast<long>(whole.count()));
    // Without kills in the middle of the work the test would prove nothing.
    EXPECT_GT(recovered, 0);
  }
}

}  // namespace
}  // namespace kovu
