// Pack, range removal, truncation and insertion under a write that fails (a full disk,
// a failing device) or a process killed, at every write-like call each makes: the
// running session must go on with the table either as it was (and the operation told
// as failed) or done, never half done and writable; when even finishing cannot write,
// the table stays guarded until its journal can finish it. Every record is compared,
// in the session and after the table is opened again.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/removal_journal.h"
#include "engine/table.h"
#include "engine/table_insert.h"
#include "engine/table_order.h"
#include "engine/table_pack.h"
#include "platform/failure_reason.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kovu {
namespace {

using testing::identity_record;
using testing::kIdentityRecordLength;
using testing::read_table_image;
using testing::TableImage;

constexpr int kRecords = 60;
bool deleted(int id) { return id % 4 == 0 || (id >= 20 && id < 30); }
const std::string kNew = " " + std::string(kIdentityRecordLength - 1, 'N');
const unsigned char* new_bytes() { return reinterpret_cast<const unsigned char*>(kNew.data()); }

std::vector<std::string> originals() {
  std::vector<std::string> out;
  for (int id = 1; id <= kRecords; ++id) out.push_back(identity_record(id, deleted(id)));
  return out;
}

struct Operation {
  std::string name;
  std::function<int(int area)> run;
  int success;                         // the result when done
  std::vector<std::string> done;       // the records then
  std::vector<std::string> helper;     // the helper's arguments after <table> <block>
};

std::vector<Operation> operations() {
  std::vector<std::string> packed, ranged, cut, inserted_mid, inserted_first, appended;
  std::vector<std::string> all = originals();
  for (int id = 1; id <= kRecords; ++id) {
    const std::string& r = all[static_cast<size_t>(id - 1)];
    if (!deleted(id)) packed.push_back(r);
    if (id < 11 || id > 40) ranged.push_back(r);
    if (id <= 25) cut.push_back(r);
  }
  inserted_mid = all;
  inserted_mid.insert(inserted_mid.begin() + 6, kNew);
  inserted_first = all;
  inserted_first.insert(inserted_first.begin(), kNew);
  appended = all;
  appended.push_back(kNew);
  return {
      {"pack", [](int a) { return table_pack(a, nullptr); }, 0, packed, {"pack"}},
      {"range", [](int a) { return table_remove_range(a, 11, 40, nullptr); }, 0, ranged,
       {"range", "11", "40"}},
      {"zap all", [](int a) { return table_truncate(a, 0); }, 0, {}, {"truncate", "0"}},
      {"truncate", [](int a) { return table_truncate(a, 25); }, 0, cut, {"truncate", "25"}},
      {"insert", [](int a) { return table_insert_record(a, 7, new_bytes(), nullptr); }, kInserted,
       inserted_mid, {"insert-new", "7"}},
      {"insert first", [](int a) { return table_insert_record(a, 1, new_bytes(), nullptr); },
       kInserted, inserted_first, {"insert-new", "1"}},
      {"insert at end",
       [](int a) { return table_insert_record(a, kRecords + 1, new_bytes(), nullptr); }, kInserted,
       appended, {"insert-new", std::to_string(kRecords + 1)}},
  };
}

const int64_t kBlockBytes = 3 * kIdentityRecordLength;

// The table is whole: its stored count, length and end mark agree with its records.
void expect_whole(const TableImage& image) {
  EXPECT_EQ(image.stored_count, static_cast<int64_t>(image.records.size()));
  EXPECT_EQ(image.file_length,
            image.header_length + static_cast<int64_t>(image.records.size()) * kIdentityRecordLength + 1);
  EXPECT_TRUE(image.ends_with_mark);
}

// Whether another process could take the lock of record 1 for writing.
bool another_process_can_lock(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kLockBase + 1;
    probe.l_len = 1;
    _exit(fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class RewriteFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_set_removal_block_bytes(kBlockBytes);
    testing::make_identity_table(pristine_, kRecords, deleted);
    pristine_bytes_ = testing::read_file(pristine_);
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    engine_set_removal_block_bytes(0);
    engine_shutdown();
  }
  int open_fresh() {
    engine_shutdown();
    std::filesystem::remove(journal_);
    testing::copy_file(pristine_, path_);
    return table_open(path_);
  }
  // Write-like calls of a run without faults.
  int64_t writes_of(const Operation& op) {
    int area = open_fresh();
    file_fault_set(FileFault{});
    EXPECT_EQ(op.run(area), op.success);
    int64_t n = file_fault_calls();
    EXPECT_EQ(read_table_image(path_).records, op.done);
    table_close(area);
    return n;
  }
  // After a table is done or as it was, it takes a record and keeps it when opened
  // again, with nothing replayed over it.
  void expect_goes_on(int area) {
    std::vector<std::string> now = read_table_image(path_).records;
    ASSERT_EQ(table_write_record(area, 0), 0);
    now.push_back(std::string(reinterpret_cast<char*>(table_area(area)->record),
                              kIdentityRecordLength));
    ASSERT_EQ(table_close(area), 0);
    int again = table_open(path_);
    ASSERT_GE(again, 0);
    ASSERT_EQ(table_close(again), 0);
    TableImage image = read_table_image(path_);
    EXPECT_EQ(image.records, now);
    expect_whole(image);
    EXPECT_FALSE(std::filesystem::exists(journal_));
  }

  testing::TempDir dir_;
  std::string pristine_ = dir_.file("pristine.dbf");
  std::string path_ = dir_.file("work.dbf");
  std::string journal_ = path_ + ".pkj";
  std::vector<uint8_t> pristine_bytes_;
};

TEST_F(RewriteFaultTest, OneFailedWriteLeavesTheTableAsItWasOrDone) {
  for (const Operation& op : operations()) {
    SCOPED_TRACE(op.name);
    int64_t writes = writes_of(op);
    ASSERT_GT(writes, 2);
    int as_it_was = 0, finished = 0;
    for (int64_t n = 1; n <= writes; ++n) {
      for (bool torn : {false, true}) {
        SCOPED_TRACE("write " + std::to_string(n) + (torn ? " torn" : ""));
        int area = open_fresh();
        ASSERT_GE(area, 0);
        failure_clear();
        int error = n % 2 ? ENOSPC : EIO;
        file_fault_set({n, 1, error, torn, false});
        int rc = op.run(area);
        file_fault_set(FileFault{});
        int state = table_rewrite_state(area);
        EXPECT_FALSE(std::filesystem::exists(journal_));
        if (testing::read_file(path_) == pristine_bytes_) {
          ++as_it_was;
          EXPECT_NE(rc, op.success);
          EXPECT_EQ(state, kRewriteClean);
          EXPECT_EQ(failure_reason(), error == ENOSPC ? "No space left on device"
                                                      : "Input/output error");
          table_unlock(area, -1);
        } else {
          ++finished;
          TableImage image = read_table_image(path_);
          ASSERT_EQ(image.records, op.done);
          expect_whole(image);
          EXPECT_EQ(rc, op.success);
          EXPECT_TRUE(state == kRewriteClean || state == kRewriteFinishedAfterFailure) << state;
          if (state == kRewriteFinishedAfterFailure) {
            EXPECT_EQ(failure_reason(), error == ENOSPC ? "No space left on device"
                                                        : "Input/output error");
          }
          EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
        }
        expect_goes_on(area);
      }
    }
    EXPECT_GT(as_it_was, 0);
    EXPECT_GT(finished, 0);
  }
}

TEST_F(RewriteFaultTest, ADiskThatStaysFullGuardsTheTableUntilItCanBeFinished) {
  for (const Operation& op : operations()) {
    SCOPED_TRACE(op.name);
    int64_t writes = writes_of(op);
    int guarded = 0;
    for (int64_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE("from write " + std::to_string(n));
      int area = open_fresh();
      ASSERT_GE(area, 0);
      failure_clear();
      file_fault_set({n, 0, ENOSPC, false, false});
      int rc = op.run(area);
      int state = table_rewrite_state(area);
      if (state != kRewriteUnfinished) {
        file_fault_set(FileFault{});
        if (testing::read_file(path_) == pristine_bytes_) {
          EXPECT_NE(rc, op.success);
          EXPECT_EQ(state, kRewriteClean);
          table_unlock(area, -1);
        } else {
          EXPECT_EQ(read_table_image(path_).records, op.done);
          EXPECT_EQ(rc, op.success);
        }
        expect_goes_on(area);
        continue;
      }
      ++guarded;
      EXPECT_NE(rc, op.success);
      EXPECT_EQ(failure_reason(), "No space left on device");
      EXPECT_TRUE(std::filesystem::exists(journal_));
      // Nothing writes over it, in this program or another, while it cannot be finished.
      std::vector<uint8_t> half = testing::read_file(path_);
      EXPECT_EQ(table_write_record(area, 0), -1);
      EXPECT_EQ(table_write_record(area, 1), -1);
      EXPECT_EQ(table_pack(area, nullptr), -1);
      EXPECT_EQ(table_truncate(area, 0), -1);
      EXPECT_EQ(table_insert_record(area, 1, new_bytes(), nullptr), kInsertFailed);
      EXPECT_EQ(rewrite_retry(area), -1);
      table_unlock(area, -1);
      EXPECT_FALSE(another_process_can_lock(path_));
      EXPECT_EQ(testing::read_file(path_), half);
      EXPECT_EQ(table_rewrite_state(area), kRewriteUnfinished);
      file_fault_set(FileFault{});
      if (n % 2 == 0) {
        // Space again: the next attempt finishes it in the session.
        EXPECT_EQ(rewrite_retry(area), 0);
        EXPECT_EQ(table_rewrite_state(area), kRewriteClean);
        TableImage image = read_table_image(path_);
        ASSERT_EQ(image.records, op.done);
        expect_whole(image);
        EXPECT_FALSE(std::filesystem::exists(journal_));
        expect_goes_on(area);
      } else {
        // Or the program ends with it half done: the next open finishes it.
        table_close(area);
        int again = table_open(path_);
        ASSERT_GE(again, 0);
        TableImage image = read_table_image(path_);
        ASSERT_EQ(image.records, op.done);
        expect_whole(image);
        expect_goes_on(again);
      }
    }
    EXPECT_GT(guarded, 0);
  }
}

// An open of a half-done table that cannot finish it (the disk still full) refuses the
// table and keeps the journal; with space again it opens finished.
TEST_F(RewriteFaultTest, AnOpenThatCannotFinishRefusesTheTable) {
  Operation op = operations()[0];
  int area = open_fresh();
  file_fault_set({6, 0, ENOSPC, false, false});
  op.run(area);
  ASSERT_EQ(table_rewrite_state(area), kRewriteUnfinished);
  table_close(area);
  failure_clear();
  EXPECT_LT(table_open(path_), 0);
  EXPECT_EQ(failure_reason(), "half-done pack: No space left on device");
  EXPECT_TRUE(std::filesystem::exists(journal_));
  file_fault_set(FileFault{});
  area = table_open(path_);
  ASSERT_GE(area, 0);
  EXPECT_EQ(read_table_image(path_).records, op.done);
  EXPECT_FALSE(std::filesystem::exists(journal_));
}

// What users met: a pack that failed at its fifth write left the session's table half
// packed, and a second pack packed that state, keeping records twice for good.
TEST_F(RewriteFaultTest, APackThatFailedIsNeverPackedTwiceOver) {
  engine_set_removal_block_bytes(10 * kIdentityRecordLength);
  testing::make_identity_table(pristine_, 2000, [](int id) { return id % 3 == 0; });
  std::vector<std::string> live;
  for (int id = 1; id <= 2000; ++id)
    if (id % 3 != 0) live.push_back(identity_record(id, false));
  for (int64_t count : {int64_t{1}, int64_t{0}}) {
    SCOPED_TRACE(count ? "one failed write" : "the disk stays full");
    int area = open_fresh();
    file_fault_set({5, count, ENOSPC, false, false});
    table_pack(area, nullptr);
    EXPECT_EQ(table_pack(area, nullptr), count ? 0 : -1);
    file_fault_set(FileFault{});
    if (!count) {
      EXPECT_EQ(table_rewrite_state(area), kRewriteUnfinished);
      ASSERT_EQ(rewrite_retry(area), 0);
      EXPECT_EQ(table_pack(area, nullptr), 0);
    }
    EXPECT_EQ(read_table_image(path_).records, live);
    table_close(area);
    EXPECT_EQ(read_table_image(path_).records, live);
  }
}

// What users met: an insert that failed was tried again, and left a blank record and a
// duplicate. Whatever write fails, an insert tried until it reports success leaves the
// new record once and every old record once.
TEST_F(RewriteFaultTest, AnInsertTriedAgainAfterAFailureStandsOnce) {
  Operation op = operations()[4];
  int64_t writes = writes_of(op);
  for (int64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    int area = open_fresh();
    file_fault_set({n, 1, ENOSPC, n % 3 == 0, false});
    int tries = 0;
    while (table_insert_record(area, 7, new_bytes(), nullptr) != kInserted && tries < 3) ++tries;
    EXPECT_LE(tries, 1);
    EXPECT_EQ(read_table_image(path_).records, op.done);
    table_close(area);
    EXPECT_EQ(read_table_image(path_).records, op.done);
  }
}

// The records done but an index not rebuilt: told apart from a failure of the work,
// and the table is let go.
TEST_F(RewriteFaultTest, AnIndexThatCannotBeRebuiltIsNotAFailedPack) {
  OrderHooks hooks;
  hooks.reindex_all = [](int) { return -1; };
  engine_set_order_hooks(hooks);
  // The stand-in index has no keys: hooks an index test left installed must not see it.
  engine_set_index_hooks(IndexHooks{});
  for (const Operation& op : operations()) {
    SCOPED_TRACE(op.name);
    int area = open_fresh();
    table_area(area)->first_index = 0;  // the stand-in index layer fails every rebuild
    EXPECT_NE(op.run(area), op.success);
    EXPECT_EQ(table_rewrite_state(area), kRewriteIndexesNotRebuilt);
    EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
    table_area(area)->first_index = -1;
    EXPECT_EQ(read_table_image(path_).records, op.done);
    EXPECT_FALSE(std::filesystem::exists(journal_));
    table_close(area);
  }
  engine_set_order_hooks(OrderHooks{});
}

// --- Kills, in a separate process ------------------------------------------------------

std::string helper_path() {
  return std::string(KOVU_BINARY_DIR) + "/test-helpers/table_removal_helper";
}

// Runs the helper to its end or its death; true when it was killed.
bool run_helper(std::vector<std::string> args, const std::string& kill_at) {
  std::string path = helper_path();
  std::vector<char*> argv = {path.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  if (!kill_at.empty()) env_strings.push_back("KOVU_KILL_AT_WRITE=" + kill_at);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

std::vector<std::string> helper_args(const Operation& op, const std::string& table) {
  std::vector<std::string> args = {op.helper[0] == "insert-new" ? "insert" : op.helper[0], table,
                                   std::to_string(kBlockBytes)};
  for (size_t i = 1; i < op.helper.size(); ++i) args.push_back(op.helper[i]);
  return args;
}

TEST_F(RewriteFaultTest, KilledAtAnyWriteTheNextOpenFindsItAsItWasOrDone) {
  ASSERT_TRUE(std::filesystem::exists(helper_path()));
  // The helper inserts a record of 'I's.
  const std::string helper_new = " " + std::string(kIdentityRecordLength - 1, 'I');
  for (Operation op : operations()) {
    SCOPED_TRACE(op.name);
    int64_t writes = writes_of(op);
    for (std::string& r : op.done)
      if (r == kNew) r = helper_new;
    engine_shutdown();
    testing::copy_file(pristine_, path_);
    ASSERT_FALSE(run_helper(helper_args(op, path_), ""));
    ASSERT_EQ(read_table_image(path_).records, op.done);
    int journals = 0;
    for (int64_t n = 1; n <= writes; ++n) {
      for (bool torn : {false, true}) {
        for (int reopen_kill : {0, 1, 2}) {
          if (reopen_kill && torn) continue;
          SCOPED_TRACE("killed at write " + std::to_string(n) + (torn ? " torn" : "") +
                       ", the next open killed at its write " + std::to_string(reopen_kill));
          engine_shutdown();
          std::filesystem::remove(journal_);
          testing::copy_file(pristine_, path_);
          EXPECT_TRUE(run_helper(helper_args(op, path_), std::to_string(n) + (torn ? "t" : "")));
          bool journal = std::filesystem::exists(journal_);
          if (journal) ++journals;
          // The open that finishes the work may die too.
          if (journal && reopen_kill)
            run_helper({"open", path_, std::to_string(kBlockBytes)}, std::to_string(reopen_kill));
          int area = table_open(path_);
          ASSERT_GE(area, 0);
          EXPECT_FALSE(table_take_foreign_journal(area));
          ASSERT_EQ(table_close(area), 0);
          EXPECT_FALSE(std::filesystem::exists(journal_));
          TableImage image = read_table_image(path_);
          if (image.records != originals()) {
            ASSERT_EQ(image.records, op.done);
          }
          expect_whole(image);
        }
      }
    }
    EXPECT_GT(journals, 0);
  }
}

// Appends a record the way another program would: over the end mark, with the count.
void append_as_another_program(const std::string& path, const std::string& record) {
  std::vector<uint8_t> bytes = testing::read_file(path);
  size_t header = bytes[8] | (bytes[9] << 8);
  size_t count = (bytes.size() - header) / kIdentityRecordLength;
  bytes.resize(header + count * kIdentityRecordLength);
  bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.push_back(0x1A);
  uint32_t stored = static_cast<uint32_t>(count + 1);
  for (int i = 0; i < 4; ++i) bytes[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(stored >> (8 * i));
  testing::write_file(path, bytes);
}

// What users met: a zap killed (or failed) left a journal that checked only the
// layout, and records appended afterwards were wiped at the next open. A journal
// replays only over the records it covers; one that does not match is left alone and
// the open says so.
TEST_F(RewriteFaultTest, AJournalNeverReplaysOverRecordsItDidNotCover) {
  struct Case {
    int operation;          // index into operations()
    int64_t kill_at;        // a write of the operation that leaves a journal
    bool rewrite_last;      // another program rewrote the last record (same count)
  } cases[] = {
      {2, 2, false},  // zap all, killed at the end mark
      {2, 3, false},  // zap all, killed at the count
      {3, 2, false},  // truncation to 25
      {2, 2, true},
      {0, 5, false},  // pack, killed part-way
      {0, 5, true},
      {1, 5, false},  // range removal
      {4, 4, false},  // insert
  };
  const std::string other = " " + std::string(kIdentityRecordLength - 1, 'O');
  for (const Case& c : cases) {
    Operation op = operations()[static_cast<size_t>(c.operation)];
    SCOPED_TRACE(op.name + " killed at write " + std::to_string(c.kill_at) +
                 (c.rewrite_last ? ", last record rewritten" : ", a record appended"));
    engine_shutdown();
    std::filesystem::remove(journal_);
    testing::copy_file(pristine_, path_);
    ASSERT_TRUE(run_helper(helper_args(op, path_), std::to_string(c.kill_at)));
    ASSERT_TRUE(std::filesystem::exists(journal_));
    if (c.rewrite_last) {
      std::vector<uint8_t> bytes = testing::read_file(path_);
      size_t header = bytes[8] | (bytes[9] << 8);
      size_t count = (bytes.size() - header) / kIdentityRecordLength;
      std::copy(other.begin(), other.end(),
                bytes.begin() + static_cast<long>(header + (count - 1) * kIdentityRecordLength));
      testing::write_file(path_, bytes);
    } else {
      append_as_another_program(path_, other);
    }
    std::vector<std::string> before = read_table_image(path_).records;
    int area = table_open(path_);
    ASSERT_GE(area, 0);
    EXPECT_TRUE(table_take_foreign_journal(area));
    EXPECT_FALSE(table_take_foreign_journal(area)) << "told once";
    ASSERT_EQ(table_close(area), 0);
    EXPECT_EQ(read_table_image(path_).records, before);
    EXPECT_TRUE(std::filesystem::exists(journal_));
  }
}

// A journal written before it kept a witness (zero there) is still finished.
TEST_F(RewriteFaultTest, AJournalWithoutWitnessIsStillFinished) {
  for (int operation : {0, 2, 4}) {
    Operation op = operations()[static_cast<size_t>(operation)];
    SCOPED_TRACE(op.name);
    engine_shutdown();
    std::filesystem::remove(journal_);
    testing::copy_file(pristine_, path_);
    ASSERT_TRUE(run_helper(helper_args(op, path_), "4"));
    std::vector<uint8_t> journal = testing::read_file(journal_);
    ASSERT_GE(journal.size(), 64u);
    for (int i = 48; i < 56; ++i) journal[static_cast<size_t>(i)] = 0;
    uint64_t sum = journal_checksum(journal.data(), 56);
    for (int i = 0; i < 8; ++i) journal[56 + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));
    testing::write_file(journal_, journal);
    int area = table_open(path_);
    ASSERT_GE(area, 0);
    ASSERT_EQ(table_close(area), 0);
    std::vector<std::string> done = op.done;
    for (std::string& r : done)
      if (r == kNew) r = " " + std::string(kIdentityRecordLength - 1, 'I');
    EXPECT_EQ(read_table_image(path_).records, done);
    EXPECT_FALSE(std::filesystem::exists(journal_));
  }
}

// A table whose name leaves no room for the journal's suffix within the system's name
// limit is packed all the same, and a pack of it killed part-way is finished.
TEST_F(RewriteFaultTest, ATableWithALongNameIsPackedAndRecovered) {
  std::string name = std::string(251, 'l') + ".dbf";
  std::string table = dir_.file(name);
  Operation op = operations()[0];
  for (bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "killed part-way" : "in one go");
    engine_shutdown();
    testing::copy_file(pristine_, table);
    if (kill) {
      ASSERT_TRUE(run_helper({"pack", table, std::to_string(kBlockBytes)}, "6"));
      bool journal_left = false;
      for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        EXPECT_LE(e.path().filename().string().size(), 255u);
        if (e.path().filename().string().find(".pkj") != std::string::npos) journal_left = true;
      }
      EXPECT_TRUE(journal_left);
      int area = table_open(table);
      ASSERT_GE(area, 0);
      ASSERT_EQ(table_close(area), 0);
    } else {
      int area = table_open(table);
      ASSERT_GE(area, 0);
      ASSERT_EQ(table_pack(area, nullptr), 0);
      ASSERT_EQ(table_close(area), 0);
    }
    EXPECT_EQ(read_table_image(table).records, op.done);
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_EQ(e.path().filename().string().find(".pkj"), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace kovu
