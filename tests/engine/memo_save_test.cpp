// Saving memo texts into memo files other programs wrote, of each kind: a dBASE III DBT
// (python3-dbf), a dBASE IV DBT (Perl's XBase), FoxPro FPTs (python3-dbf and another
// xBase engine). Where each text goes (in the old blocks, at the end, nowhere for an
// empty one, never into blocks another record shares), what the caller's record buffer
// keeps, the refusals, and a write that fails (a full disk, a failing device) at every
// write of a save in turn, and a process killed at every write, after which every
// record still names a whole text: the old one or the new one, the others untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/lock_wait_hook.h"
#include "engine/lock_wait.h"
#include "engine/memo_blocks.h"
#include "engine/memo_kind.h"
#include "engine/memo_save.h"
#include "engine/memo_text.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "support/memo_tables.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::engine_memos;
using testing::hex_text;

struct Source {
  const char* name;
  const char* table;  // fixture, or nullptr for the dBASE IV table XBase writes
  const char* memo;
};

const Source kSources[] = {
    {"dBASE III by python3-dbf", "staff3.dbf", "staff3.dbt"},
    {"dBASE IV by XBase", nullptr, nullptr},
    {"FoxPro by python3-dbf", "parts_fp.dbf", "parts_fp.fpt"},
    {"FoxPro by another engine", "notes.dbf", "notes.fpt"},
};

int memo_index(int area) {
  WorkArea* wa = table_area(area);
  for (int i = 0; i < wa->field_count; ++i)
    if (wa->fields[i].type == 'M') return i;
  return -1;
}

std::string text_of(int area, int field, int32_t recno) {
  EXPECT_EQ(table_go(area, recno), 0);
  WorkArea* wa = table_area(area);
  std::vector<unsigned char> record(wa->record, wa->record + wa->record_length);
  MemoText text;
  EXPECT_EQ(memo_text_read(area, field, record.data(), 64u << 20, &text), kMemoRead);
  return text.bytes;
}

uint32_t block_of(int area, int field, int32_t recno) {
  EXPECT_EQ(table_go(area, recno), 0);
  return memo_field_block(area, field, table_area(area)->record);
}

// A text of n bytes with line breaks and code page 866 letters.
std::string sample_text(size_t n, char seed) {
  static const char kPiece[] = "\x8f\xe0\xa8\xa2\xa5\xe2 memo line\r\n";
  std::string s;
  while (s.size() < n) {
    s += seed;
    s += kPiece;
  }
  s.resize(n);
  return s;
}

class MemoSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    engine_shutdown();
  }
  // The source's table copied into the temporary directory as `stem`.dbf.
  std::string prepare(const Source& s, const std::string& stem) {
    std::string table = dir.file(stem + ".dbf");
    std::string from_table, from_memo, extension = ".dbt";
    if (!s.table) {
      // XBase writes the dBASE IV table once; each run works on a copy.
      from_table = dir.file("xbase4.dbf");
      from_memo = dir.file("xbase4.dbt");
      if (!file_exists(from_table)) { EXPECT_TRUE(testing::write_dbt4_table(from_table, 40)); }
    } else {
      from_table = testing::fixture_path(s.table);
      from_memo = testing::fixture_path(s.memo);
      std::string memo = s.memo;
      extension = memo.substr(memo.find('.'));
    }
    testing::copy_file(from_table, table);
    testing::copy_file(from_memo, dir.file(stem + extension));
    return table;
  }
  // Records with a long memo, with another memo, and without one.
  struct Picks {
    int32_t long_memo = 0, other_memo = 0, no_memo = 0;
  };
  Picks pick(int area, int field) {
    Picks p;
    size_t longest = 0;
    for (int32_t r = 1; r <= table_record_count(area); ++r) {
      size_t n = text_of(area, field, r).size();
      if (n == 0 && !p.no_memo) p.no_memo = r;
      if (n > longest) {
        longest = n;
        p.long_memo = r;
      }
    }
    for (int32_t r = 1; r <= table_record_count(area); ++r)
      if (r != p.long_memo && !text_of(area, field, r).empty()) {
        p.other_memo = r;
        break;
      }
    return p;
  }
  testing::TempDir dir;
};

TEST_F(MemoSaveTest, EachTextGoesWhereItFitsAndTheOtherMemosStay) {
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    std::string table = prepare(s, "place");
    int area = table_open(table);
    ASSERT_GE(area, 0);
    const int field = memo_index(area);
    ASSERT_GE(field, 0);
    Picks p = pick(area, field);
    ASSERT_GT(p.long_memo, 0);
    ASSERT_GT(p.other_memo, 0);
    ASSERT_GT(p.no_memo, 0);
    const std::string long_text = text_of(area, field, p.long_memo);
    ASSERT_GT(long_text.size(), 20u);
    std::vector<std::string> expected = engine_memos(area);
    const std::string memo_file = memo_path(area);

    struct Case {
      const char* what;
      int32_t recno;
      std::string text;
      MemoPlacement placement;
      bool file_grows;
    };
    const std::vector<Case> cases = {
        {"shorter text into the old blocks", p.long_memo, sample_text(long_text.size() / 2, 'a'),
         MemoPlacement::kInPlace, false},
        {"longer text at the end", p.other_memo, sample_text(long_text.size() + 3000, 'b'),
         MemoPlacement::kAppended, true},
        {"text for a record without memo", p.no_memo, sample_text(700, 'c'),
         MemoPlacement::kAppended, true},
        {"empty text: no memo", p.long_memo, "", MemoPlacement::kEmptied, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const uint32_t old_block = block_of(area, field, c.recno);
      const size_t size_before = testing::read_file(memo_file).size();
      MemoSaveOutcome outcome;
      ASSERT_EQ(memo_save(area, field, c.recno, c.text.data(), c.text.size(), &outcome), kMemoSaved)
          << failure_reason();
      EXPECT_EQ(outcome.placement, c.placement);
      EXPECT_EQ(block_of(area, field, c.recno), outcome.block);
      if (c.placement == MemoPlacement::kInPlace) { EXPECT_EQ(outcome.block, old_block); }
      if (c.placement == MemoPlacement::kEmptied) {
        EXPECT_EQ(outcome.block, 0u);
        WorkArea* wa = table_area(area);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record + wa->fields[field].offset),
                              wa->fields[field].length),
                  std::string(wa->fields[field].length, ' '));
      }
      const size_t size_after = testing::read_file(memo_file).size();
      if (c.file_grows) { EXPECT_GT(size_after, size_before); }
      else { EXPECT_LE(size_after, size_before + 511) << "no copy may be left at the end"; }
      expected[static_cast<size_t>(c.recno - 1)] = hex_text(c.text);
      EXPECT_EQ(engine_memos(area), expected);
    }
    table_close(area);
    EXPECT_EQ(testing::independent_memos(table), expected);
  }
}

TEST_F(MemoSaveTest, BlocksAnotherRecordSharesAreNeverOverwritten) {
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    std::string table = prepare(s, "shared");
    int area = table_open(table);
    ASSERT_GE(area, 0);
    const int field = memo_index(area);
    Picks p = pick(area, field);
    // A record copied with the record buffer names the same memo as its source.
    ASSERT_EQ(table_go(area, p.long_memo), 0);
    WorkArea* wa = table_area(area);
    std::string pointer(reinterpret_cast<char*>(wa->record + wa->fields[field].offset),
                        wa->fields[field].length);
    ASSERT_EQ(table_go(area, p.other_memo), 0);
    wa = table_area(area);
    std::memcpy(wa->record + wa->fields[field].offset, pointer.data(), pointer.size());
    ASSERT_EQ(table_write_record(area, p.other_memo), 0);
    std::vector<std::string> expected = engine_memos(area);
    const std::string shorter = sample_text(10, 'z');
    MemoSaveOutcome outcome;
    ASSERT_EQ(memo_save(area, field, p.other_memo, shorter.data(), shorter.size(), &outcome),
              kMemoSaved);
    EXPECT_EQ(outcome.placement, MemoPlacement::kAppended);
    expected[static_cast<size_t>(p.other_memo - 1)] = hex_text(shorter);
    EXPECT_EQ(engine_memos(area), expected);
    table_close(area);
  }
}

TEST_F(MemoSaveTest, TheCallersTypingStaysAndOnlyThePointerIsStored) {
  std::string table = prepare(kSources[0], "typing");
  int area = table_open(table);
  ASSERT_GE(area, 0);
  const int field = memo_index(area);
  Picks p = pick(area, field);
  ASSERT_EQ(table_go(area, p.other_memo), 0);
  WorkArea* wa = table_area(area);
  const std::string stored(reinterpret_cast<char*>(wa->record), wa->record_length);
  // A form has typed into the first field and not saved yet.
  std::memset(wa->record + wa->fields[0].offset, 'Q', wa->fields[0].length);
  const std::string text = sample_text(2000, 'q');
  ASSERT_EQ(memo_save(area, field, p.other_memo, text.data(), text.size()), kMemoSaved);
  wa = table_area(area);
  EXPECT_EQ(wa->record[wa->fields[0].offset], 'Q');
  const uint32_t named = memo_field_block(area, field, wa->record);
  ASSERT_EQ(table_go(area, p.other_memo), 0);
  wa = table_area(area);
  EXPECT_EQ(memo_field_block(area, field, wa->record), named);
  std::string on_disk(reinterpret_cast<char*>(wa->record), wa->record_length);
  const FieldDesc& f = wa->fields[field];
  EXPECT_EQ(on_disk.substr(0, f.offset), stored.substr(0, f.offset)) << "the typing is not stored";
  EXPECT_EQ(text_of(area, field, p.other_memo), text);
}

TEST_F(MemoSaveTest, ANewRecordsTextIsStoredAndOnlyItsBufferNamesIt) {
  std::string table = prepare(kSources[2], "fresh");
  int area = table_open(table);
  ASSERT_GE(area, 0);
  const int field = memo_index(area);
  std::vector<std::string> expected = engine_memos(area);
  ASSERT_EQ(table_go(area, 0), 1);  // the blank buffer of a new record
  const std::string text = sample_text(300, 'n');
  MemoSaveOutcome outcome;
  ASSERT_EQ(memo_save(area, field, 0, text.data(), text.size(), &outcome), kMemoSaved);
  EXPECT_GT(outcome.block, 0u);
  WorkArea* wa = table_area(area);
  const std::vector<unsigned char> typed(wa->record, wa->record + wa->record_length);
  EXPECT_EQ(memo_field_block(area, field, wa->record), outcome.block);
  EXPECT_EQ(engine_memos(area), expected) << "no stored record changed";
  wa = table_area(area);
  std::memcpy(wa->record, typed.data(), typed.size());
  ASSERT_EQ(table_write_record(area, 0), 0);
  expected.push_back(hex_text(text));
  EXPECT_EQ(engine_memos(area), expected);
}

TEST_F(MemoSaveTest, MissingAndReadOnlyFilesAreRefusedAndNothingChanges) {
  struct Case {
    const char* what;
    int result;
  };
  int n = 0;
  for (const Case& c : {Case{"memo file missing", kMemoSaveNoFile},
                        Case{"memo file read-only", kMemoSaveReadOnly},
                        Case{"table read-only", kMemoSaveReadOnly}}) {
    SCOPED_TRACE(c.what);
    std::string stem = "refuse" + std::to_string(++n);
    std::string table = prepare(kSources[0], stem);
    std::string memo = dir.file(stem + ".dbt");
    if (c.result == kMemoSaveNoFile) { ASSERT_EQ(std::remove(memo.c_str()), 0); }
    if (std::string(c.what) == "memo file read-only") { ASSERT_EQ(chmod(memo.c_str(), 0444), 0); }
    if (std::string(c.what) == "table read-only") { ASSERT_EQ(chmod(table.c_str(), 0444), 0); }
    const std::vector<uint8_t> table_bytes = testing::read_file(table);
    int area = table_open(table);
    ASSERT_GE(area, 0);
    const std::string text = "new text";
    EXPECT_EQ(memo_save(area, memo_index(area), 2, text.data(), text.size()), c.result);
    table_close(area);
    EXPECT_EQ(testing::read_file(table), table_bytes);
  }
}

// Every write of a save fails in turn (the first failing one only, or every one from
// it on, as a full disk does): afterwards the save either reports success and the
// record names the new text, or reports failure and it names the old one; every
// other record's memo and every other byte of the table are as they were.
TEST_F(MemoSaveTest, AWriteFailingAtAnyPointLeavesOldOrNewText) {
  struct Mode {
    const char* what;
    int error;
    int64_t count;
  };
  const Mode modes[] = {{"full disk from then on", ENOSPC, 0}, {"one failing write", EIO, 1}};
  for (const Source& s : kSources) {
    for (const Mode& m : modes) {
      for (int kind = 0; kind < 3; ++kind) {  // in place, at the end, emptied
        SCOPED_TRACE(std::string(s.name) + ", " + m.what + ", case " + std::to_string(kind));
        bool finished = false;
        for (int64_t n = 1; n < 60 && !finished; ++n) {
          std::string table = prepare(s, "fault");
          int area = table_open(table);
          ASSERT_GE(area, 0);
          const int field = memo_index(area);
          Picks p = pick(area, field);
          const std::string old_text = text_of(area, field, p.long_memo);
          const std::string text = kind == 0   ? sample_text(old_text.size() / 3, 'f')
                                   : kind == 1 ? sample_text(old_text.size() + 2000, 'g')
                                               : std::string();
          std::vector<std::string> before = engine_memos(area);
          std::vector<std::string> records;
          for (int32_t r = 1; r <= table_record_count(area); ++r) {
            table_go(area, r);
            records.emplace_back(reinterpret_cast<char*>(table_area(area)->record),
                                 table_area(area)->record_length);
          }
          FileFault fault;
          fault.first = n;
          fault.count = m.count;
          fault.error_number = m.error;
          file_fault_set(fault);
          int rc = memo_save(area, field, p.long_memo, text.data(), text.size());
          const int64_t calls = file_fault_calls();
          file_fault_set(FileFault{});
          finished = calls < n;  // no write failed: every point was tried
          if (finished) { EXPECT_EQ(rc, kMemoSaved); }
          std::vector<std::string> after = engine_memos(area);
          const size_t at = static_cast<size_t>(p.long_memo - 1);
          EXPECT_EQ(after[at], hex_text(rc == kMemoSaved ? text : old_text)) << "write " << n;
          after[at] = before[at];
          EXPECT_EQ(after, before) << "write " << n;
          const FieldDesc f = table_area(area)->fields[field];
          for (int32_t r = 1; r <= table_record_count(area); ++r) {
            table_go(area, r);
            std::string now(reinterpret_cast<char*>(table_area(area)->record),
                            table_area(area)->record_length);
            if (r == p.long_memo) {
              now.replace(f.offset, f.length, records[static_cast<size_t>(r - 1)].substr(f.offset, f.length));
            }
            EXPECT_EQ(now, records[static_cast<size_t>(r - 1)]) << "record " << r << ", write " << n;
          }
          table_close(area);
        }
        EXPECT_TRUE(finished);
      }
    }
  }
}

// Another engine holding the record's lock, or the memo file's lock, keeps the save
// waiting; given up, it changes nothing; once the lock is let go it goes through.
std::string wait_text;
bool give_up_at_once(const char* what, int64_t) {
  if (what) wait_text = what;
  return false;
}

TEST_F(MemoSaveTest, TheRecordsAndTheMemoFilesLocksAreWaitedFor) {
  struct Case {
    const char* what;
    bool memo_file;
    const char* words;
  };
  for (const Case& c : {Case{"record lock", false, "Record"}, Case{"memo file lock", true, "memo"}}) {
    SCOPED_TRACE(c.what);
    std::string table = prepare(kSources[0], std::string("locks") + (c.memo_file ? "m" : "r"));
    int area = table_open(table);
    ASSERT_GE(area, 0);
    const int field = memo_index(area);
    Picks p = pick(area, field);
    const std::vector<std::string> before = engine_memos(area);
    std::vector<std::string> argv = {testing::helper_path("other_engine_holder")};
    if (c.memo_file) {
      argv.push_back(memo_path(area));
      argv.push_back("memo-lock");
    } else {
      argv.push_back(table);
      argv.push_back("record");
      argv.push_back(std::to_string(p.other_memo));
    }
    testing::Child holder(argv);
    ASSERT_EQ(holder.read_line(), "locked");
    wait_text.clear();
    lock_wait_install(give_up_at_once);
    const std::string text = sample_text(900, 'l');
    EXPECT_EQ(memo_save(area, field, p.other_memo, text.data(), text.size()), kMemoSaveFailed);
    lock_wait_install(nullptr);
    EXPECT_NE(wait_text.find(c.words), std::string::npos) << wait_text;
    EXPECT_EQ(engine_memos(area), before);
    holder.close_input();
    EXPECT_EQ(holder.read_line(), "released");
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_EQ(memo_save(area, field, p.other_memo, text.data(), text.size()), kMemoSaved);
    EXPECT_EQ(text_of(area, field, p.other_memo), text);
    table_close(area);
  }
}

bool run_victim(const std::string& table, int field, int32_t recno, const std::string& text_file,
                int64_t kill_at, bool torn, int* status) {
  std::string helper = std::string(KOVU_BINARY_DIR) + "/test-helpers/memo_save_victim";
  std::string command = "KOVU_KILL_AT_WRITE=" + std::to_string(kill_at) + (torn ? "t" : "") + " " + helper + " '" +
                        table + "' " + std::to_string(field) + " " + std::to_string(recno) + " '" +
                        text_file + "' >/dev/null 2>&1";
  std::string out;
  *status = testing::run_command(command, &out);
  return true;
}

// A process saving a memo is killed at every write it makes, one run per point, also
// half-way through the write (as a kill during a long write leaves it): the record
// names the old text or the new one, whole, and no other memo changed; an independent
// reader agrees.
TEST_F(MemoSaveTest, AKillAtAnyWriteLeavesOldOrNewText) {
  for (const Source& s : kSources) {
    for (int kind = 0; kind < 4; ++kind) {  // in place, at the end; whole or torn writes
      const bool torn = kind >= 2;
      SCOPED_TRACE(std::string(s.name) + (kind % 2 == 0 ? ", in place" : ", at the end") +
                   (torn ? ", torn" : ""));
      std::string start = prepare(s, "start");
      int area = table_open(start);
      ASSERT_GE(area, 0);
      const int field = memo_index(area);
      Picks p = pick(area, field);
      const std::string old_text = text_of(area, field, p.long_memo);
      const std::string text = kind % 2 == 0 ? sample_text(old_text.size() / 3, 'k')
                                             : sample_text(old_text.size() + 1500, 'm');
      const std::vector<std::string> before = engine_memos(area);
      table_close(area);
      const std::string text_file = dir.file("text.bin");
      testing::write_file(text_file, text);
      bool finished = false;
      int runs = 0;
      for (int64_t n = 1; n < 40 && !finished; ++n) {
        const std::string stem = "kill" + std::to_string(n);
        const std::string table = prepare(s, stem);
        int status = 0;
        run_victim(table, field, p.long_memo, text_file, n, torn, &status);
        finished = status == 0;
        ++runs;
        int a = table_open(table);
        ASSERT_GE(a, 0);
        std::vector<std::string> after = engine_memos(a);
        table_close(a);
        const size_t at = static_cast<size_t>(p.long_memo - 1);
        EXPECT_TRUE(after[at] == hex_text(old_text) || after[at] == hex_text(text))
            << "killed at write " << n;
        if (finished) { EXPECT_EQ(after[at], hex_text(text)); }
        after[at] = before[at];
        EXPECT_EQ(after, before) << "killed at write " << n;
        if (n % 4 == 1 || finished) {
          std::vector<std::string> independent = testing::independent_memos(table);
          ASSERT_EQ(independent.size(), before.size());
          EXPECT_TRUE(independent[at] == hex_text(old_text) || independent[at] == hex_text(text));
        }
      }
      EXPECT_TRUE(finished) << "the save never got through";
      EXPECT_GT(runs, 4);
    }
  }
}

}  // namespace
}  // namespace kovu
