// Faults at every change to a file while an indexed table is written or its index
// rebuilt: a real process (tests/helpers/ntx_fault_helper) is killed, or meets a full
// disk or a write error, at change 1, 2, 3, ... of the operation until the operation
// runs to its end untouched. After each run the next run must find every record in the
// table exactly once, and an index that is either exactly right (every key matches its
// record, in order, read by the independent reader of tests/support/ntx_check.h) or
// refused as damaged and then rebuilt right. What the operation reported must be what
// happened: "not written" leaves the table and the index files byte for byte as they
// were, a full disk never damages the index, and "written, index not updated" leaves a
// record stored and an index the next run refuses.
#include <gtest/gtest.h>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/work_file.h"
#include "support/ntx_check.h"
#include "support/ntx_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::NtxEntryCopy;

constexpr int kNameLength = 10;

std::string padded(const std::string& s) {
  std::string r = s.substr(0, kNameLength);
  r.resize(kNameLength, ' ');
  return r;
}

// A run of the helper: whether it was killed, its result and the changes it saw.
struct HelperRun {
  bool killed = false;
  int exit_code = -1;
  int result = 0;
  long long changes = 0;
  int done = 0;  // appends stored before the last result
};

HelperRun run_helper(const std::vector<std::string>& args) {
  std::string path = std::string(KOVU_BINARY_DIR) + "/test-helpers/ntx_fault_helper";
  int fds[2];
  HelperRun run;
  if (pipe(fds) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv{path.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::sscanf(out.c_str(), "result %d changes %lld done %d", &run.result, &run.changes, &run.done);
  return run;
}

// The records of a table, read from its bytes without the engine (the count from the
// file length, as every reader takes it).
std::vector<std::string> table_records(const std::string& path) {
  std::vector<uint8_t> bytes = testing::read_file(path);
  std::vector<std::string> records;
  if (bytes.size() < 12) return records;
  size_t header = bytes[8] | (bytes[9] << 8), length = bytes[10] | (bytes[11] << 8);
  for (size_t at = header; length > 0 && at + length <= bytes.size(); at += length)
    records.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), length);
  return records;
}

// The key a record has under the index's expression, from its bytes alone.
using KeyOf = std::function<std::string(const std::string& record)>;

std::string name_key(const std::string& record) { return record.substr(1, kNameLength); }
std::string flag_and_name_key(const std::string& record) {
  return record.substr(0, 1) + record.substr(1, kNameLength);
}

std::vector<NtxEntryCopy> expected_entries(const std::vector<std::string>& records,
                                           const KeyOf& key_of) {
  std::vector<NtxEntryCopy> out;
  for (size_t i = 0; i < records.size(); ++i)
    out.push_back({key_of(records[i]), static_cast<int32_t>(i + 1)});
  std::sort(out.begin(), out.end(), [](const NtxEntryCopy& a, const NtxEntryCopy& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  return out;
}

enum class NextRun { kOpenedRight, kRebuilt };

// What the next run makes of the index: opened as sound (then it must be exactly
// right) or refused as damaged (then a rebuild must make it right).
NextRun open_next_run(const std::string& table, const std::string& index, const KeyOf& key_of) {
  engine_shutdown();
  int area = table_open(table);
  EXPECT_GE(area, 0);
  NtxOpenProblem problem = kNtxOpened;
  int h = ntx_open(index, &problem);
  NextRun next = NextRun::kOpenedRight;
  if (h < 0) {
    EXPECT_EQ(problem, kNtxDamaged) << "refused for another reason than damage";
    next = NextRun::kRebuilt;
    h = ntx_open_for_rebuild(index, &problem);
    EXPECT_GE(h, 0);
    EXPECT_EQ(ntx_reindex(h), 0) << failure_reason();
  }
  table_unlock(area, -1);
  engine_shutdown();
  testing::NtxReport report = testing::ntx_check_file(index);
  EXPECT_TRUE(report.valid) << report.problem;
  EXPECT_EQ(report.entries, expected_entries(table_records(table), key_of))
      << (next == NextRun::kOpenedRight ? "an index opened as sound must be right"
                                        : "the rebuilt index must be right");
  return next;
}

struct Operation {
  const char* what;
  int records;              // in the table before
  const char* expression;   // of the index
  KeyOf key_of;
  std::vector<std::string> arguments;  // after <operation>
  // The records the table may hold afterwards, given the ones before.
  std::function<std::vector<std::vector<std::string>>(const std::vector<std::string>&)> outcomes;
  bool moves_keys = true;    // a kill may cut an update of the index short
  bool index_exists = true;  // false: the operation creates it
};

std::string record_of(char flag, const std::string& name) { return std::string(1, flag) + padded(name); }

// Names in no order a key keeps, so that keys land all over the tree.
std::string name_for(int i) {
  return "N" + std::to_string(100000 + (static_cast<long>(i) * 7919) % 99991);
}

std::vector<std::vector<std::string>> appended(const std::vector<std::string>& before,
                                               const std::string& base, int count) {
  std::vector<std::vector<std::string>> out{before};
  std::vector<std::string> grown = before;
  for (int i = 0; i < count; ++i) {
    grown.push_back(record_of(' ', count == 1 ? base : base + std::to_string(i)));
    out.push_back(grown);
  }
  return out;
}

// The states the helper's `edits` pass through (see ntx_fault_helper.cpp).
std::vector<std::vector<std::string>> edited(const std::vector<std::string>& before, int count) {
  std::vector<std::vector<std::string>> out{before};
  std::vector<std::string> now = before;
  const int records = static_cast<int>(before.size());
  for (int i = 0; i < count; ++i) {
    now[static_cast<size_t>((i * 397) % records)] =
        record_of(' ', "N" + std::to_string(100000 + (i * 30011) % 99991) + "E");
    out.push_back(now);
  }
  return out;
}

std::vector<std::vector<std::string>> changed(const std::vector<std::string>& before, int recno,
                                              const std::string& record) {
  std::vector<std::string> after = before;
  after[static_cast<size_t>(recno - 1)] = record;
  return {before, after};
}

class NtxFaults : public ::testing::Test {
 protected:
  void TearDown() override { engine_shutdown(); }

  // Makes the pristine table (and index) for an operation.
  void make_pristine(const Operation& op) {
    table = dir.file("t.dbf");
    index = dir.file("t.ntx");
    int area = testing::make_table(table, {testing::field_spec("NAME", 'C', kNameLength)});
    ASSERT_GE(area, 0);
    for (int i = 1; i <= op.records; ++i)
      ASSERT_EQ(testing::put_record(area, {name_for(i)}), 0);
    if (op.index_exists) {
      ASSERT_GE(ntx_create(index, op.expression, false, false), 0);
      table_unlock(area, -1);
    }
    engine_shutdown();
    std::filesystem::remove(index + ".upd");
    pristine_table = testing::read_file(table);
    pristine_index = op.index_exists ? testing::read_file(index) : std::vector<uint8_t>{};
    pristine_records = table_records(table);
  }

  void restore(const Operation& op) {
    testing::write_file(table, pristine_table);
    if (op.index_exists) testing::write_file(index, pristine_index);
    else std::filesystem::remove(index);
    std::filesystem::remove(index + ".upd");
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
      if (is_work_file_name(e.path().filename().string())) std::filesystem::remove(e.path());
  }

  // Work files a killed run left: only files of the work-file form, all of which the
  // sweep removes once they are old enough to be nobody's.
  void expect_leftovers_swept() {
    int leftovers = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      if (name == "t.dbf" || name == "t.ntx" || name == "t.ntx.upd") continue;
      EXPECT_TRUE(is_work_file_name(name)) << "an unexpected file: " << name;
      struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
      utimes(e.path().c_str(), old);
      ++leftovers;
    }
    EXPECT_EQ(work_files_sweep(dir.path() + "/"), leftovers);
  }

  // Runs the operation with the fault at change 1, 2, ... until it no longer strikes.
  void run_with_faults(const Operation& op, const std::string& fault) {
    SCOPED_TRACE(std::string(op.what) + ", " + fault);
    make_pristine(op);
    const auto outcomes = op.outcomes(pristine_records);
    int struck = 0, rebuilt = 0;
    for (int n = 1; n < 5000; ++n) {
      SCOPED_TRACE("change " + std::to_string(n));
      restore(op);
      std::vector<std::string> args{fault, std::to_string(n), table, index};
      args.insert(args.end(), op.arguments.begin(), op.arguments.end());
      HelperRun run = run_helper(args);
      ASSERT_TRUE(run.killed || run.exit_code == 0) << "exit " << run.exit_code;
      bool finished_untouched = !run.killed && run.changes < n;
      if (!finished_untouched) ++struck;

      std::vector<std::string> records = table_records(table);
      EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), records), outcomes.end())
          << "every record in the table exactly once, old or new";
      if (!run.killed && run.result < 0 && run.done > 0) {
        EXPECT_EQ(records, outcomes[static_cast<size_t>(run.done)])
            << "the appends before the one not written, and no more";
      }
      if (!run.killed && run.result < 0 && run.done == 0) {
        // Reported as not done: nothing changed.
        EXPECT_EQ(testing::read_file(table), pristine_table);
        if (op.index_exists) {
          EXPECT_EQ(testing::read_file(index), pristine_index);
        } else {
          EXPECT_FALSE(std::filesystem::exists(index));
        }
      }
      if (!run.killed && run.result == kRecordWritten && op.moves_keys) {
        EXPECT_NE(records, pristine_records) << "reported as written";
      }
      if (run.killed) expect_leftovers_swept();
      if (!op.index_exists && !std::filesystem::exists(index)) {
        EXPECT_TRUE(run.killed || run.result < 0);
      } else {
        bool index_untouched = op.index_exists && testing::read_file(index) == pristine_index &&
                               records == pristine_records;
        NextRun next = open_next_run(table, index, op.key_of);
        if (next == NextRun::kRebuilt) ++rebuilt;
        if (fault == "full") {
          EXPECT_EQ(next, NextRun::kOpenedRight) << "a full disk never damages the index";
        }
        if (!run.killed && run.result == kRecordWrittenIndexStale) {
          EXPECT_EQ(next, NextRun::kRebuilt) << "an index reported not updated is refused";
        }
        // (A killed run may have marked an update in flight before it touched anything.)
        if (index_untouched && !run.killed) {
          EXPECT_EQ(next, NextRun::kOpenedRight);
        }
      }
      if (finished_untouched) break;
      ASSERT_LT(n, 4999) << "the operation never ran to its end";
    }
    EXPECT_GE(struck, 1) << "the fault struck";
    if (fault == "kill" && op.moves_keys) {
      EXPECT_GE(rebuilt, 1) << "some kill left an update cut short";
    }
    if (fault == "kill" && !op.moves_keys) {
      EXPECT_EQ(rebuilt, 0) << "nothing of the index was ever half done";
    }
  }

  testing::TempDir dir;
  std::string table, index;
  std::vector<uint8_t> pristine_table, pristine_index;
  std::vector<std::string> pristine_records;
};

std::vector<Operation> operations() {
  return {
      // 50 keys fill the root leaf of 10-byte keys: the append splits it.
      {"an append that splits the root", 50, "NAME", name_key, {"append", "MIDDLE"},
       [](const auto& b) { return appended(b, "MIDDLE", 1); }},
      {"appends", 120, "NAME", name_key, {"append", "A", "12"},
       [](const auto& b) { return appended(b, "A", 12); }},
      {"an edit that moves a key", 300, "NAME", name_key, {"edit", "1", "ZZZZZZ"},
       [](const auto& b) { return changed(b, 1, record_of(' ', "ZZZZZZ")); }},
      // Every page cached before the first edit: each edit's key moves from one leaf to
      // another in the cache, and its pages and the header are written at its end.
      {"edits over a cached tree", 1500, "NAME", name_key, {"edits", "6"},
       [](const auto& b) { return edited(b, 6); }},
      {"a delete flag under a key of the flag", 120, "DEL()+NAME", flag_and_name_key,
       {"flag", "7"}, [](const auto& b) { return changed(b, 7, record_of('*', b[6].substr(1))); }},
      {"a delete flag under a key of the name", 120, "NAME", name_key, {"flag", "7"},
       [](const auto& b) { return changed(b, 7, record_of('*', b[6].substr(1))); }, false},
      {"a rebuild", 400, "NAME", name_key, {"reindex"},
       [](const auto& b) { return std::vector<std::vector<std::string>>{b}; }, false},
      {"a create", 400, "NAME", name_key, {"create", "NAME"},
       [](const auto& b) { return std::vector<std::vector<std::string>>{b}; }, false, false},
  };
}

TEST_F(NtxFaults, AKillAtAnyChangeLeavesTheIndexRightOrRefused) {
  for (const Operation& op : operations()) run_with_faults(op, "kill");
}

TEST_F(NtxFaults, AFullDiskAtAnyChangeIsReportedAndNeverDamagesTheIndex) {
  for (const Operation& op : operations()) run_with_faults(op, "full");
}

TEST_F(NtxFaults, AWriteErrorAtAnyChangeIsReportedAsWhatHappened) {
  for (const Operation& op : operations()) run_with_faults(op, "eio");
}

}  // namespace
}  // namespace kovu
