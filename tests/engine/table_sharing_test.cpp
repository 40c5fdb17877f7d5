// Sharing a table with other programs, against real processes that lock as the other
// xBase engines do (other_engine_holder) or that open the table through this engine
// (table_lock_holder): the shared form an open table and index hold, opens refused by
// an exclusive holder, whole-file work refused (the files untouched) while another
// program has the table open and done once it lets go, the append that waits for
// another program's whole-file lock, records on screen that stay free to lock, and
// waits that are given up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/lock_wait.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "engine/table_insert.h"
#include "engine/table_pack.h"
#include "platform/failure_reason.h"
#include "support/identity_table.h"
#include "support/table_files.h"

namespace kovu {
namespace {

using testing::Child;
using testing::helper_path;
using testing::read_file;

// Whether a fresh description of the file could take flock `operation` now.
bool flock_grantable(const std::string& path, int operation) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool granted = ::flock(fd, operation | LOCK_NB) == 0;
  ::close(fd);
  return granted;
}

// Whether a fresh description could take a read (or write) lock on the share byte.
bool share_byte_grantable(const std::string& path, bool write) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = write ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0x7FFFFFFF;
  fl.l_len = 1;
  bool granted = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
  ::close(fd);
  return granted;
}

// The file is open here in the shared form: others may share it, none may take it.
void expect_shared(const std::string& path, const char* when) {
  EXPECT_TRUE(flock_grantable(path, LOCK_SH)) << when;
  EXPECT_FALSE(flock_grantable(path, LOCK_EX)) << when;
  EXPECT_TRUE(share_byte_grantable(path, false)) << when;
  EXPECT_FALSE(share_byte_grantable(path, true)) << when;
}

void expect_not_held(const std::string& path, const char* when) {
  EXPECT_TRUE(flock_grantable(path, LOCK_EX)) << when;
  EXPECT_TRUE(share_byte_grantable(path, true)) << when;
}

// What a wait function saw: the texts, the times, and the call that ended the wait.
struct WaitLog {
  std::vector<std::string> texts;
  std::vector<int64_t> waited;
  int ends = 0;
  int give_up_at = 3;  // the call that answers "give up"
};
WaitLog wait_log;

bool logging_wait(const char* what, int64_t waited_ms) {
  if (!what) {
    ++wait_log.ends;
    return false;
  }
  wait_log.texts.push_back(what);
  wait_log.waited.push_back(waited_ms);
  return static_cast<int>(wait_log.texts.size()) < wait_log.give_up_at;
}

class TableSharingTest : public testing::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    file = path("t.dbf");
    testing::make_identity_table(file, 6, [](int id) { return id % 3 == 0; });
    index = path("t.ntx");
  }

 public:
  void TearDown() override {
    lock_wait_install(nullptr);
    holders.clear();
    TableTest::TearDown();
  }
  // Another program holding `what` on `target`; "locked" expected.
  Child& hold(const std::string& target, const std::vector<std::string>& what) {
    std::vector<std::string> argv{helper_path("other_engine_holder"), target};
    argv.insert(argv.end(), what.begin(), what.end());
    holders.push_back(std::make_unique<Child>(argv));
    EXPECT_EQ(holders.back()->read_line(), "locked");
    return *holders.back();
  }
  // Another process with the table open through this engine.
  Child& open_elsewhere() {
    holders.push_back(std::make_unique<Child>(
        std::vector<std::string>{helper_path("table_lock_holder"), file, "open"}));
    EXPECT_EQ(holders.back()->read_line(), "locked");
    return *holders.back();
  }
  // Lets the other program go and waits until it has ended, its descriptors with it.
  static void release(Child& child) {
    child.close_input();
    EXPECT_EQ(child.read_line(), "released");
    EXPECT_EQ(child.wait(), 0);
  }
  int open_with_index() {
    int area = table_open(file);
    EXPECT_GE(area, 0);
    EXPECT_GE(ntx_create(index, "NAME", false, true), 0);
    table_unlock(area, -1);
    return area;
  }
  std::string file, index;
  std::vector<std::unique_ptr<Child>> holders;
};

TEST_F(TableSharingTest, AnOpenTableAndItsIndexHoldTheSharedForms) {
  int area = open_with_index();
  expect_shared(file, "table open");
  expect_shared(index, "index open");
  ASSERT_EQ(table_close(area), 0);
  expect_not_held(file, "table closed");
  expect_not_held(index, "index closed");
}

TEST_F(TableSharingTest, AnExclusiveHolderRefusesTheOpenAndASharedOneDoesNot) {
  struct Case {
    const char* what;
    bool refuses;
  };
  const Case cases[] = {{"flock-exclusive", true}, {"byte-write", true},
                        {"flock-shared", false}, {"byte-read", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Child& holder = hold(file, {c.what});
      failure_clear();
      int area = table_open(file);
      if (c.refuses) {
        EXPECT_EQ(area, -1);
        EXPECT_EQ(failure_reason(), kExclusiveElsewhereText);
        EXPECT_EQ(table_find(file), -1) << "no area is left behind";
      } else {
        EXPECT_GE(area, 0);
        table_close(area);
      }
      release(holder);
    }
    // Let go, the table opens; and its index, unless another program holds that.
    std::remove(index.c_str());
    int area = open_with_index();
    ASSERT_GE(area, 0);
    ntx_close_all(area);
    Child& holder = hold(index, {c.what});
    failure_clear();
    int handle = ntx_open(index);
    if (c.refuses) {
      EXPECT_EQ(handle, -1);
      EXPECT_EQ(failure_reason(), kExclusiveElsewhereText);
    } else {
      EXPECT_GE(handle, 0);
    }
    release(holder);
    EXPECT_EQ(table_close(area), 0);
    holders.clear();
  }
}

// Every kind of work that rewrites a whole file, against every kind of open elsewhere:
// refused with the reason and nothing touched; the table and index still shared
// afterwards (a refused flock change must not lose the shared lock); done once the
// other program lets go, and shared again after.
TEST_F(TableSharingTest, WholeFileWorkWaitsForNobodyAndTouchesNothingWhileOthersHaveTheTable) {
  struct Work {
    const char* name;
    bool on_index;  // the other program has the index open, not the table
    std::function<int(int area, int handle)> run;
    int refused;
    bool changes_table = true;
  };
  const std::string record = testing::identity_record(99, false);
  const Work works[] = {
      {"pack", false, [](int area, int) { return table_pack(area, nullptr); }, -1},
      {"range removal", false,
       [](int area, int) { return table_remove_range(area, 2, 3, nullptr); }, -1},
      {"truncation", false, [](int area, int) { return table_truncate(area, 0); }, -1},
      {"insertion", false,
       [&record](int area, int) {
         return table_insert_record(area, 2, reinterpret_cast<const unsigned char*>(record.data()),
                                    nullptr);
       },
       kInsertFailed},
      {"pack, index open elsewhere", true,
       [](int area, int) { return table_pack(area, nullptr); }, -1},
      {"reindex", true, [](int, int handle) { return ntx_reindex(handle); }, -2, false},
      {"index created over the file", true,
       [this](int, int) {
         int h = ntx_create(index, "ID", false, false);
         return h >= 0 ? 0 : h;
       },
       -2, false},
  };
  struct Other {
    const char* name;
    std::function<Child&(TableSharingTest&, const std::string&)> start;
    bool table_only;
  };
  const Other others[] = {
      {"flock", [](TableSharingTest& t, const std::string& f) -> Child& {
         return t.hold(f, {"flock-shared"});
       }, false},
      {"share byte", [](TableSharingTest& t, const std::string& f) -> Child& {
         return t.hold(f, {"byte-read"});
       }, false},
      {"this engine", [](TableSharingTest& t, const std::string&) -> Child& {
         return t.open_elsewhere();
       }, true},
  };
  for (const Work& work : works) {
    for (const Other& other : others) {
      if (work.on_index && other.table_only) continue;
      SCOPED_TRACE(std::string(work.name) + " / " + other.name);
      testing::make_identity_table(file, 6, [](int id) { return id % 3 == 0; });
      std::remove(index.c_str());
      int area = open_with_index();
      int handle = ntx_find(index);
      ASSERT_GE(handle, 0);
      const std::vector<uint8_t> table_before = read_file(file), index_before = read_file(index);
      const std::string& target = work.on_index ? index : file;
      Child& holder = other.start(*this, target);
      failure_clear();
      EXPECT_EQ(work.run(area, handle), work.refused);
      EXPECT_EQ(failure_reason(), kOpenElsewhereText);
      table_unlock(area, -1);
      EXPECT_EQ(read_file(file), table_before);
      EXPECT_EQ(read_file(index), index_before);
      release(holder);
      expect_shared(file, "after the refusal");
      expect_shared(index, "after the refusal");
      EXPECT_EQ(work.run(area, handle), 0);
      table_unlock(area, -1);
      if (work.changes_table) {
        EXPECT_NE(read_file(file), table_before) << "the work was done";
      }
      expect_shared(file, "after the work");
      expect_shared(index, "after the work");
      ASSERT_EQ(table_close(area), 0);
      holders.clear();
    }
  }
}

// A flock held elsewhere (here by another description in this process, which conflicts
// as another program's does): the change to LOCK_EX is tried, refused, and the shared
// lock it dropped is taken again.
TEST_F(TableSharingTest, ARefusedChangeToExclusiveKeepsTheSharedLock) {
  int area = table_open(file);
  int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(table_pack(area, nullptr), -1);
  EXPECT_EQ(failure_reason(), kOpenElsewhereText);
  ::close(other);
  expect_shared(file, "after the refused change");
  EXPECT_EQ(table_pack(area, nullptr), 0);
  expect_shared(file, "after the pack");
  EXPECT_EQ(table_record_count(area), 4);
  table_close(area);
}

// Another engine's FLOCK covers every record's lock but not the append lock: the
// append waits for the new record's lock, without holding the append lock meanwhile
// (the other program may append before it lets go), and goes on when it is let go.
TEST_F(TableSharingTest, AnAppendWaitsForAnotherProgramsWholeFileLock) {
  int area = table_open(file);
  Child& holder = hold(file, {"file-lock"});
  const std::vector<uint8_t> before = read_file(file);
  testing::set_record(area, testing::identity_record(7, false));
  std::atomic<int> rc{-5};
  std::thread appender([&] { rc = table_write_record(area, 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(rc.load(), -5) << "the append waits";
  EXPECT_EQ(read_file(file), before);
  Child append_lock({helper_path("other_engine_holder"), file, "record", "0"});
  EXPECT_EQ(append_lock.read_line(), "locked") << "the append lock is free while it waits";
  release(append_lock);
  release(holder);
  appender.join();
  EXPECT_EQ(rc.load(), 0);
  testing::TableImage image = testing::read_table_image(file);
  ASSERT_EQ(image.records.size(), 7u);
  EXPECT_EQ(image.records[6], testing::identity_record(7, false));
  EXPECT_EQ(image.stored_count, 7);
  table_close(area);
}

// The records a program shows (read, just rewritten, just appended) carry no lock, so
// another program's RLOCK on them is granted.
TEST_F(TableSharingTest, RecordsShownHereCanBeLockedByAnotherProgram) {
  int area = table_open(file);
  ASSERT_EQ(table_go(area, 2), 0);
  testing::set_record(area, testing::identity_record(33, false));
  ASSERT_EQ(table_write_record(area, 3), 0);
  ASSERT_EQ(table_write_record(area, 0), 0);
  for (int32_t n : {2, 3, 7}) {
    Child other({helper_path("other_engine_holder"), file, "record", std::to_string(n)});
    EXPECT_EQ(other.read_line(), "locked") << "record " << n;
    release(other);
  }
  table_close(area);
}

// A wait the program gives up fails with kLockGivenUp and the short reason; the wait
// function saw the full text and the time going up, and was told when it ended.
TEST_F(TableSharingTest, AWaitGivenUpFailsWithWhatItMet) {
  struct Case {
    const char* name;
    std::vector<std::string> holds;
    std::function<int(int area)> run;
    std::string text, reason;
  };
  const Case cases[] = {
      {"rewrite", {"record", "2"},
       [](int area) {
         testing::set_record(area, testing::identity_record(22, false));
         return table_write_record(area, 2);
       },
       "Record 2 of " + file + " is locked by another program",
       "Another program holds record 2"},
      {"append", {"file-lock"},
       [](int area) {
         testing::set_record(area, testing::identity_record(7, false));
         return table_write_record(area, 0);
       },
       "Record 7 of " + file + " is locked by another program",
       "Another program holds record 7"},
      {"whole file", {"record", "5"}, [](int area) { return table_lock(area, -1, true); },
       file + " is locked by another program", "Another program holds the table"},
  };
  lock_wait_install(logging_wait);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wait_log = WaitLog{};
    int area = table_open(file);
    const std::vector<uint8_t> before = read_file(file);
    Child& holder = hold(file, c.holds);
    failure_clear();
    EXPECT_EQ(c.run(area), kLockGivenUp);
    EXPECT_EQ(failure_reason(), c.reason);
    ASSERT_EQ(wait_log.texts.size(), 3u);
    EXPECT_EQ(wait_log.texts[0], c.text);
    EXPECT_LT(wait_log.waited[0], wait_log.waited[2]);
    EXPECT_EQ(wait_log.ends, 1);
    EXPECT_EQ(read_file(file), before);
    EXPECT_EQ(table_area(area)->lock_state, kNoFileLock);
    release(holder);
    // Nothing of the given-up attempt stays locked.
    Child whole({helper_path("other_engine_holder"), file, "file-lock"});
    EXPECT_EQ(whole.read_line(), "locked");
    release(whole);
    table_close(area);
    holders.clear();
  }
}

// A pack killed half-way leaves its journal; the next open finishes the work, which
// rewrites the file: not while another program has the table open. The open is then
// refused with the reason and the file left as the kill left it, and once the other
// program has gone the open finishes the pack.
TEST_F(TableSharingTest, UnfinishedWorkIsNotFinishedUnderAnotherProgram) {
  if (testing::run_command("strace -V >/dev/null 2>&1", nullptr) != 0)
    GTEST_SKIP() << "strace is not installed";
  const std::string journal = file + ".pkj";
  bool left = false;
  // The first kill, counted in writes, that leaves records moved and the journal there.
  for (int when = 2; when <= 40 && !left; ++when) {
    testing::make_identity_table(file, 200, [](int id) { return id % 3 == 0; });
    const std::vector<uint8_t> original = read_file(file);
    std::string command = "strace -f -qq -o /dev/null -e inject=pwrite64:signal=KILL:when=" +
                          std::to_string(when) + " " + helper_path("table_removal_helper") +
                          " pack " + file + " 390 >/dev/null 2>&1";
    testing::run_command(command, nullptr);
    left = !read_file(journal).empty() && read_file(file) != original;
  }
  ASSERT_TRUE(left) << "no kill left a journal";
  const std::vector<uint8_t> half_done = read_file(file);
  for (const char* what : {"flock-shared", "byte-read"}) {
    SCOPED_TRACE(what);
    Child& other = hold(file, {what});
    failure_clear();
    EXPECT_EQ(table_open(file), -1);
    EXPECT_EQ(failure_reason(), kOpenElsewhereText);
    EXPECT_EQ(read_file(file), half_done);
    EXPECT_FALSE(read_file(journal).empty());
    release(other);
  }
  int area = table_open(file);
  ASSERT_GE(area, 0);
  EXPECT_TRUE(read_file(journal).empty()) << "the journal is gone once the work is done";
  testing::TableImage image = testing::read_table_image(file);
  ASSERT_EQ(image.records.size(), 134u);
  for (size_t i = 0; i < image.records.size(); ++i) {
    int id = static_cast<int>(i / 2 * 3 + i % 2 + 1);
    EXPECT_EQ(image.records[i], testing::identity_record(id, false)) << i;
  }
  expect_shared(file, "opened after the work");
  table_close(area);
}

}  // namespace
}  // namespace kovu
