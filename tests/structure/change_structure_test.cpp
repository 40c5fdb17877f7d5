// Change structure: every conversion of the conversion rules over a table holding a
// field of every type, checked byte by byte and through an independent reader; deleted
// records, the confirmation, Esc and its question, memo files, the work table.
#include "platform/file_faults.h"
#include "structure/change_structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/table.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "platform/work_file.h"
#include "session/session.h"
#include "structure/field_table.h"
#include "support/headless_screen.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::TempDir;


// The old table: a field of every type.
const FieldSpec kOld[] = {testing::field_spec("NAME", 'C', 10),   testing::field_spec("AMT", 'N', 8, 2), testing::field_spec("QTY", 'N', 5),
                          testing::field_spec("RATE", 'F', 8, 3), testing::field_spec("BORN", 'D', 8),   testing::field_spec("OK", 'L', 1),
                          testing::field_spec("NOTE", 'M', 10)};
constexpr int kOldCount = 7;

struct Row {
  const char* fields[kOldCount];
  bool deleted;
};
const Row kRows[] = {
    {{"Alpha", "   12.99", "   42", "   3.141", "20240131", "T", "         1"}, false},
    {{"Beta", "   -0.50", "   -7", "   0.250", "19991231", "N", "          "}, true},
    {{"Gamma", "  123.45", "    0", "        ", "        ", "y", "         2"}, false},
    {{"", "        ", "     ", "        ", "        ", " ", "          "}, false},
};
constexpr int kRowCount = 4;

std::string padded(const char* text, int width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

void make_old_table(const std::string& path) {
  int area = table_create(path, kOldCount, kOld, true);
  ASSERT_GE(area, 0);
  for (const Row& row : kRows) {
    WorkArea* wa = table_area(area);
    wa->record[0] = row.deleted ? '*' : ' ';
    for (int i = 0; i < kOldCount; ++i)
      std::memcpy(wa->record + wa->fields[i].offset,
                  padded(row.fields[i], wa->fields[i].length).data(), wa->fields[i].length);
    ASSERT_EQ(table_write_record(area, 0), 0);
  }
  table_close(area);
  // A dBASE III memo file: blocks of 512, texts ending in 0x1A 0x1A.
  std::vector<uint8_t> memo(3 * 512, 0);
  memo[0] = 3;
  const char* texts[] = {"First memo", "Second memo text"};
  for (int k = 0; k < 2; ++k) {
    std::string t = std::string(texts[k]) + "\x1a\x1a";
    std::memcpy(memo.data() + 512 * (k + 1), t.data(), t.size());
  }
  std::string dbt = path.substr(0, path.size() - 4) + ".dbt";
  testing::write_file(dbt, memo);
}

struct NewField {
  const char* name;
  char type;
  int length, decimals;
  int source;  // -1: a new row
  const char* values[kRowCount];  // expected bytes per record
};

// Every line of the conversion rules.
const NewField kNew[] = {
    {"NAME", 'C', 4, 0, 0, {"Alph", "Beta", "Gamm", "    "}},               // C cut
    {"AMT", 'N', 10, 2, 1, {"     12.99", "     -0.50", "    123.45", "          "}},
    {"AMT0", 'N', 8, 0, 1, {"      12", "       0", "     123", "        "}},
    {"AMT3", 'N', 9, 3, 1, {"   12.990", "   -0.500", "  123.450", "         "}},
    {"QTYC", 'C', 5, 0, 2, {"   42", "   -7", "    0", "     "}},           // N -> C
    {"QTYF", 'F', 5, 0, 2, {"     ", "     ", "     ", "     "}},           // N -> F
    {"RATEN", 'N', 8, 3, 3, {"   3.141", "   0.250", "        ", "        "}},  // F -> N
    {"BORNC", 'C', 8, 0, 4, {"20240131", "19991231", "        ", "        "}},  // D -> C
    {"BORNN", 'N', 8, 0, 4, {"20240131", "19991231", "        ", "        "}},  // D -> N
    {"BORNL", 'L', 1, 0, 4, {" ", " ", " ", " "}},                        // D -> L
    {"OKN", 'N', 3, 0, 5, {"1  ", "0  ", "1  ", "0  "}},                  // L -> N
    {"OK", 'L', 1, 0, 5, {"T", "N", "y", " "}},                           // L -> L
    {"OKC", 'C', 2, 0, 5, {"T ", "N ", "y ", "  "}},                      // L -> C
    {"NAMEN", 'N', 5, 0, 0, {"     ", "     ", "     ", "     "}},        // C -> N
    {"NAMED", 'D', 8, 0, 0, {"        ", "        ", "        ", "        "}},  // C -> D
    {"NOTE", 'M', 10, 0, 6, {"         1", "          ", "         2", "          "}},
    {"NOTEN", 'N', 10, 0, 6, {"         1", "          ", "         2", "          "}},
    {"NEW", 'C', 6, 0, -1, {"      ", "      ", "      ", "      "}},
    {"RATE", 'F', 8, 3, 3, {"   3.141", "   0.250", "        ", "        "}},  // F -> F
    {"RATEW", 'F', 10, 2, 3, {"      3.14", "      0.25", "          ", "          "}},
    {"RATEN1", 'N', 5, 1, 3, {"  3.1", "  0.3", "     ", "     "}},  // F -> other N
};
constexpr int kNewCount = sizeof kNew / sizeof kNew[0];

void set_new_structure() {
  field_table_reset();
  for (int i = 0; i < kNewCount; ++i) {
    const NewField& f = kNew[i];
    field_table_set(i + 1, f.name, f.type, f.length, f.decimals);
    if (f.source < 0) {
      field_origin[i + 1] = {kNewField, 0};
    } else {
      field_origin[i + 1] = {field_changes(field_table[i + 1], kOld[f.source]),
                             static_cast<int16_t>(f.source)};
    }
  }
}

std::string python(const std::string& script) {
  std::string out;
  int status = testing::run_command("/usr/bin/python3 -c \"" + script + "\" 2>&1", &out);
  EXPECT_EQ(status, 0) << out;
  return out;
}

bool work_tables_left(const TempDir& dir) {
  std::string out;
  testing::run_command("ls -A '" + dir.path() + "' | grep -c '\\$\\$\\$' || true", &out);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (is_work_file_name(entry.path().filename().string())) return true;
  return out != "0\n";
}

// The command on the headless screen, keys scripted up front.
class ChangeStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    path = dir.file("every.dbf");
    make_old_table(path);
    original = testing::read_file(path);
    memo = testing::read_file(dir.file("every.dbt"));
    current_area = static_cast<int16_t>(table_open(path));
    ASSERT_GE(current_area, 0);
  }
  void TearDown() override {
    EXPECT_EQ(headless_pending(), 0u) << "every scripted key was read";
    EXPECT_EQ(headless_starved(), 0) << "no more keys were asked for than scripted";
    engine_shutdown();
    current_area = -1;
  }
  void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) headless_push_key(k);
  }
  TempDir dir;
  std::string path;
  std::vector<uint8_t> original, memo;
};

TEST_F(ChangeStructure, EveryConversionFieldByField) {
  set_new_structure();
  keys({kKeyLeft, kKeyEnter});  // Ok, to the left of Cancel which is highlighted first
  EXPECT_EQ(change_structure(kNewCount), 1);
  ASSERT_GE(current_area, 0);
  WorkArea* wa = table_area(current_area);
  ASSERT_EQ(wa->field_count, kNewCount);
  ASSERT_EQ(table_record_count(current_area), kRowCount);
  for (int r = 1; r <= kRowCount; ++r) {
    ASSERT_EQ(table_go(current_area, r), 0);
    wa = table_area(current_area);
    EXPECT_EQ(wa->record[0], kRows[r - 1].deleted ? '*' : ' ') << "record " << r;
    for (int j = 0; j < kNewCount; ++j) {
      const FieldDesc& f = wa->fields[j];
      EXPECT_STREQ(f.name, kNew[j].name);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record + f.offset), f.length),
                kNew[j].values[r - 1])
          << "record " << r << " field " << kNew[j].name;
    }
  }
  EXPECT_FALSE(work_tables_left(dir));
  EXPECT_EQ(testing::read_file(dir.file("every.dbt")), memo) << "the memo file is untouched";

  // The same values as an independent reader sees them, memo texts included.
  std::string out = python(
      "import dbfread\n"
      "t = dbfread.DBF('" + path + "', load=True)\n"
      "print(len(t.records), len(t.deleted))\n"
      "for r in t.records + t.deleted: print(r['NAME'], r['AMT'], r['AMT0'], r['AMT3'], r['QTYC'],"
      " r['RATEN'], r['BORNC'], r['BORNN'], r['OKN'], r['OK'], r['NOTE'], r['NOTEN'], r['RATE'])");
  EXPECT_EQ(out,
            "3 1\n"
            "Alph 12.99 12 12.99    42 3.141 20240131 20240131 1 True First memo 1 3.141\n"
            "Gamm 123.45 123 123.45     0 None  None 1 True Second memo text 2 None\n"
            " None None None  None  None 0 None None None None\n"
            "Beta -0.5 0 -0.5    -7 0.25 19991231 19991231 0 False None None 0.25\n");
}

TEST_F(ChangeStructure, NothingToDoAsksNothing) {
  ASSERT_EQ(field_table_fill(current_area), kOldCount);
  EXPECT_EQ(change_structure(kOldCount), 0);
  EXPECT_EQ(testing::read_file(path), original);
  // One field fewer, every other row untouched: that is a change, so it asks.
  keys({kKeyEnter});
  EXPECT_EQ(change_structure(kOldCount - 1), 1);
  EXPECT_EQ(testing::read_file(path), original);
}

TEST_F(ChangeStructure, DeclinedConfirmationChangesNothing) {
  set_new_structure();
  keys({kKeyEnter});  // Cancel is highlighted first
  EXPECT_EQ(change_structure(kNewCount), 1);
  EXPECT_EQ(testing::read_file(path), original);
  EXPECT_FALSE(work_tables_left(dir));
  EXPECT_GE(current_area, 0);
}

TEST_F(ChangeStructure, EscCancelledLeavesTheTableResumedFinishes) {
  set_new_structure();
  // Ok; Esc during the copy; then, with the question on the screen over the progress
  // window, Cancel (left of Resume, which is highlighted first).
  keys({kKeyLeft, kKeyEnter, kKeyEsc});
  bool asked = false;
  static std::function<void()> at_question;
  at_question = [&] {
    asked = true;
    EXPECT_EQ(testing::screen_text(9, 15, 51).find(" Edit structure "), 17u);
    EXPECT_NE(testing::screen_text(10, 15, 51).find(" Change records base "), std::string::npos);
    EXPECT_NE(testing::screen_text(11, 15, 51).find("every.dbf"), std::string::npos);
    EXPECT_NE(testing::screen_text(13, 10, 61).find(" Interupted by user "), std::string::npos);
    EXPECT_NE(testing::screen_text(15, 10, 61).find("Cancel       Resume"), std::string::npos);
    keys({kKeyLeft, kKeyEnter});
  };
  headless_set_idle_hook([] {
    if (at_question) {
      auto step = at_question;
      at_question = nullptr;
      step();
    }
  });
  EXPECT_EQ(change_structure(kNewCount), 1);
  headless_set_idle_hook(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(testing::read_file(path), original);
  EXPECT_FALSE(work_tables_left(dir));
  ASSERT_GE(current_area, 0);
  EXPECT_EQ(table_area(current_area)->field_count, kOldCount) << "the old table reopened";

  // Esc then Resume, and a key that is not Esc, both let the copy finish.
  keys({kKeyLeft, kKeyEnter, kKeyEsc, kKeyEnter, 'x'});
  EXPECT_EQ(change_structure(kNewCount), 1);
  ASSERT_GE(current_area, 0);
  EXPECT_EQ(table_area(current_area)->field_count, kNewCount);
  EXPECT_EQ(table_record_count(current_area), kRowCount);
}

// Narrowing a numeric field so that stored values no longer fit: before the question,
// a box says how many numbers will be stored as asterisks (deleted records counted
// too, as they are copied too). Values that still fit, and other fields, count not.
TEST_F(ChangeStructure, NumbersThatWillNotFitAreCountedFirst) {
  auto narrowed = [] {
    ASSERT_EQ(field_table_fill(current_area), kOldCount);
    field_table_set(2, "AMT", 'N', 4, 2);   // 12.99, -0.50, 123.45: none fits in 4
    field_origin[2].changes = kLengthChanged;
    field_table_set(3, "QTY", 'N', 2, 0);   // 42, -7, 0 still fit
    field_origin[3].changes = kLengthChanged;
    field_table_set(1, "NAME", 'C', 2, 0);  // text is cut, never asterisks
    field_origin[1].changes = kLengthChanged;
  };
  std::string box, question;
  static std::function<void()> step;
  headless_set_idle_hook([] {
    if (step) {
      auto s = step;
      step = nullptr;
      s();
    }
  });
  narrowed();
  step = [&] {
    box = testing::screen_text(12, 15, 46) + "|" + testing::screen_text(13, 15, 46);
    step = [&] {
      question = testing::screen_text(13, 10, 61);
      keys({kKeyEnter});  // Cancel, highlighted first
    };
    keys({kKeyEnter});
  };
  EXPECT_EQ(change_structure(kOldCount), 1);
  EXPECT_NE(box.find(" 3 numbers do not fit their new width "), std::string::npos) << box;
  EXPECT_NE(box.find(" and will be stored as asterisks "), std::string::npos) << box;
  EXPECT_NE(question.find(" CHANGE EVERY.DBF?"), std::string::npos) << question;
  EXPECT_EQ(testing::read_file(path), original) << "declined: nothing changed";

  narrowed();
  keys({kKeyEnter, kKeyLeft, kKeyEnter});  // the box, then Ok
  EXPECT_EQ(change_structure(kOldCount), 1);
  headless_set_idle_hook(nullptr);
  ASSERT_GE(current_area, 0);
  std::string amounts;
  for (int r = 1; r <= kRowCount; ++r) {
    ASSERT_EQ(table_go(current_area, r), 0);
    WorkArea* wa = table_area(current_area);
    amounts += std::string(reinterpret_cast<char*>(wa->record + wa->fields[1].offset), 4) + "|";
  }
  EXPECT_EQ(amounts, "****|****|****|    |");
}

// The progress window names the table by its full path, shortened to stay inside its
// frame however deep the directory.
TEST_F(ChangeStructure, ProgressNamesTheTableByItsPathWithinTheFrame) {
  table_close(current_area);
  std::string deep = dir.file(std::string(60, 'd'));
  ASSERT_EQ(testing::run_command("mkdir -p '" + deep + "'", nullptr), 0);
  std::string table = deep + "/deep.dbf";
  ASSERT_EQ(testing::run_command("cp '" + path + "' '" + table + "'", nullptr), 0);
  current_area = static_cast<int16_t>(table_open(table));
  ASSERT_GE(current_area, 0);
  set_new_structure();
  keys({kKeyLeft, kKeyEnter, kKeyEsc});
  std::string line;
  int left_frame = 0, right_frame = 0;
  static std::function<void()> at_question;
  at_question = [&] {
    line = testing::screen_text(11, 19, 43);
    left_frame = scr_char(11, 18);
    right_frame = scr_char(11, 62);
    keys({kKeyLeft, kKeyEnter});  // Cancel
  };
  headless_set_idle_hook([] {
    if (at_question) {
      auto s = at_question;
      at_question = nullptr;
      s();
    }
  });
  EXPECT_EQ(change_structure(kNewCount), 1);
  headless_set_idle_hook(nullptr);
  EXPECT_EQ(left_frame, 0xBA);
  EXPECT_EQ(right_frame, 0xBA);
  std::string shown = line.substr(line.find_first_not_of(' '));
  shown.erase(shown.find_last_not_of(' ') + 1);
  EXPECT_EQ(shown.substr(0, 5), table.substr(0, 5)) << "the path's start: " << shown;
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 9), "/deep.dbf") << shown;
}

TEST_F(ChangeStructure, WorkTableBesideTheTableNeverOverAnExistingFile) {
  testing::write_file(dir.file("$$$.dbf"), std::string("left from a crash"));
  set_new_structure();
  keys({kKeyLeft, kKeyEnter});
  EXPECT_EQ(change_structure(kNewCount), 1);
  EXPECT_EQ(table_area(current_area)->field_count, kNewCount);
  auto stale = testing::read_file(dir.file("$$$.dbf"));
  EXPECT_EQ(std::string(stale.begin(), stale.end()), "left from a crash");

  // Files of every name an older build gave its work table do not stand in the way:
  // the change goes through, none of them is touched, and no work file stays behind.
  for (int k = 1; k < 100; ++k)
    testing::write_file(dir.file("$$$" + std::to_string(k) + ".dbf"), std::string("x"));
  field_table_fill(current_area);
  field_table_set(1, "ONLY", 'C', 3, 0);
  field_origin[1].changes = kLengthChanged;
  keys({kKeyLeft, kKeyEnter});
  EXPECT_EQ(change_structure(1), 1);
  ASSERT_GE(current_area, 0);
  EXPECT_EQ(table_area(current_area)->field_count, 1);
  for (int k = 1; k < 100; ++k) {
    auto x = testing::read_file(dir.file("$$$" + std::to_string(k) + ".dbf"));
    EXPECT_EQ(std::string(x.begin(), x.end()), "x") << k;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(is_work_file_name(entry.path().filename().string())) << entry.path();
}

// A failed write is told with the system's reason, and the table stays as it was.
TEST_F(ChangeStructure, AFailedWriteSaysWhy) {
  struct Case {
    int64_t first;  // the write-like call that fails, and every one after it
    const char* text;
  } cases[] = {{1, "Error creating system base!"}, {5, "Structure not changed: write error!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    set_new_structure();
    keys({kKeyLeft, kKeyEnter});
    static std::string box;
    box.clear();
    headless_set_idle_hook([] {
      if (box.empty()) {
        for (int r = 8; r < 18; ++r) box += testing::screen_text(r, 10, 61) + "\n";
        headless_push_key(kKeyEnter);
      }
    });
    file_fault_set({c.first, 0, ENOSPC, false, false});
    change_structure(kNewCount);
    file_fault_set(FileFault{});
    headless_set_idle_hook(nullptr);
    EXPECT_NE(box.find(c.text), std::string::npos) << box;
    EXPECT_NE(box.find("No space left on device"), std::string::npos) << box;
    EXPECT_EQ(testing::read_file(path), original);
    EXPECT_FALSE(work_tables_left(dir));
    ASSERT_GE(current_area, 0);
    EXPECT_EQ(table_area(current_area)->field_count, kOldCount);
  }
}

TEST_F(ChangeStructure, EmptyTableBecomesAnEmptyTableWithTheNewFields) {
  table_close(current_area);
  std::string empty = dir.file("empty.dbf");
  ASSERT_GE(table_create(empty, kOldCount, kOld, true), 0);
  current_area = static_cast<int16_t>(table_open(empty));
  set_new_structure();
  keys({kKeyLeft, kKeyEnter});  // no progress window, so nothing more
  EXPECT_EQ(change_structure(kNewCount), 1);
  EXPECT_EQ(table_area(current_area)->field_count, kNewCount);
  EXPECT_EQ(table_record_count(current_area), 0);
  EXPECT_EQ(testing::read_file(empty).size(), 32u * (kNewCount + 1) + 2);
}

TEST_F(ChangeStructure, PermissionsAndLanguageDriverKept) {
  table_close(current_area);
  std::vector<uint8_t> bytes = testing::read_file(path);
  bytes[29] = 0x65;  // code page 866
  testing::write_file(path, bytes);
  ::chmod(path.c_str(), 0640);
  current_area = static_cast<int16_t>(table_open(path));
  set_new_structure();
  keys({kKeyLeft, kKeyEnter});
  EXPECT_EQ(change_structure(kNewCount), 1);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::read_file(path)[29], 0x65);
}

TEST_F(ChangeStructure, LockedOrReadOnlyTablesAreLeftAlone) {
  // Another holder of a record lock (a second open description of the file conflicts
  // like another program).
  int other = file_open_shared(path, kOpenExisting);
  ASSERT_GE(other, 0);
  ASSERT_EQ(lock_region(other, kLockBase + 2, 1, false), 0);
  set_new_structure();
  EXPECT_EQ(rebuild_table(current_area, kNewCount, RebuildObserver{}), kRebuildLocked);
  keys({kKeyLeft, kKeyEnter, kKeyEnter});  // Ok, then the error box
  EXPECT_EQ(change_structure(kNewCount), 0);
  unlock_region(other, kLockBase + 2, 1);
  ::close(other);
  EXPECT_EQ(testing::read_file(path), original);
  EXPECT_FALSE(work_tables_left(dir));

  table_close(current_area);
  ::chmod(path.c_str(), 0444);
  current_area = static_cast<int16_t>(table_open(path));
  ASSERT_EQ(table_read_only(current_area), 1);
  EXPECT_EQ(rebuild_table(current_area, kNewCount, RebuildObserver{}), kRebuildReadOnly);
  EXPECT_EQ(testing::read_file(path), original);
}

// Another program with the table open would go on with the old file after the swap
// (its RLOCK and REPLACE landing in a file nobody sees): the change says so at once and
// touches nothing, whichever way that program announced its open; once it has let go
// the change runs.
TEST_F(ChangeStructure, ATableOpenInAnotherProgramIsNotChanged) {
  for (const char* what : {"flock-shared", "byte-read"}) {
    SCOPED_TRACE(what);
    testing::Child other({testing::helper_path("other_engine_holder"), path, what});
    ASSERT_EQ(other.read_line(), "locked");
    set_new_structure();
    EXPECT_EQ(rebuild_table(current_area, kNewCount, RebuildObserver{}), kRebuildOpenElsewhere);
    static std::string shown;
    shown.clear();
    keys({kKeyLeft, kKeyEnter});  // Ok; the refusal's box is answered by the hook
    headless_set_idle_hook([] {
      shown = testing::screen_text(12, 15, 45);
      headless_push_key(kKeyEnter);
      headless_set_idle_hook(nullptr);
    });
    EXPECT_EQ(change_structure(kNewCount), 0);
    headless_set_idle_hook(nullptr);
    EXPECT_NE(shown.find("The table is open in another program"), std::string::npos) << shown;
    EXPECT_EQ(testing::read_file(path), original);
    EXPECT_FALSE(work_tables_left(dir));
    ASSERT_GE(current_area, 0);
    EXPECT_EQ(table_area(current_area)->field_count, kOldCount);
    other.close_input();
    EXPECT_EQ(other.read_line(), "released");
    EXPECT_EQ(other.wait(), 0);
  }
  keys({kKeyLeft, kKeyEnter});
  EXPECT_EQ(change_structure(kNewCount), 1);
  ASSERT_GE(current_area, 0);
  EXPECT_EQ(table_area(current_area)->field_count, kNewCount);
}

TEST_F(ChangeStructure, TableReachedThroughASymbolicLinkIsRebuiltWhereItLies) {
  table_close(current_area);
  ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
  std::string link = dir.file("elsewhere/link.dbf");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  current_area = static_cast<int16_t>(table_open(link));
  ASSERT_GE(current_area, 0);
  set_new_structure();
  keys({kKeyLeft, kKeyEnter});
  EXPECT_EQ(change_structure(kNewCount), 1);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(table_area(current_area)->field_count, kNewCount);
  EXPECT_EQ(testing::read_file(path).size(), testing::read_file(link).size());
  EXPECT_NE(testing::read_file(path), original);
  EXPECT_FALSE(work_tables_left(dir));
}

// Memo files: none is ever lost or rewritten.
class MemoDecisions : public ::testing::Test {
 protected:
  void TearDown() override { engine_shutdown(); }
  int rebuild(const std::string& table, const std::vector<FieldSpec>& fields,
              const std::vector<int>& sources) {
    int area = table_open(table);
    EXPECT_GE(area, 0);
    field_table_reset();
    for (size_t i = 0; i < fields.size(); ++i) {
      field_table_set(static_cast<int>(i + 1), fields[i].name, fields[i].type, fields[i].length,
                      fields[i].decimals);
      field_origin[i + 1] = {static_cast<int16_t>(sources[i] < 0 ? kNewField : int16_t{kNameChanged}),
                             static_cast<int16_t>(sources[i] < 0 ? 0 : sources[i])};
    }
    return rebuild_table(area, static_cast<int>(fields.size()), RebuildObserver{});
  }
  TempDir dir;
};

TEST_F(MemoDecisions, FirstMemoFieldGetsAnEmptyMemoFileLastOneLeavesItInPlace) {
  std::string table = dir.file("plain.dbf");
  const FieldSpec one[] = {testing::field_spec("A", 'C', 3)};
  int area = table_create(table, 1, one, true);
  WorkArea* wa = table_area(area);
  std::memcpy(wa->record + 1, "abc", 3);
  table_write_record(area, 0);
  table_close(area);

  ASSERT_EQ(rebuild(table, {testing::field_spec("A", 'C', 3), testing::field_spec("NOTES", 'M', 10)}, {0, -1}), kRebuilt);
  EXPECT_EQ(testing::read_file(table)[0], 0x83);
  auto dbt = testing::read_file(dir.file("plain.dbt"));
  ASSERT_EQ(dbt.size(), 512u);
  EXPECT_EQ(dbt[0], 1);
  EXPECT_EQ(python("import dbfread\n"
                   "print([dict(r) for r in dbfread.DBF('" + table + "')])"),
            "[{'A': 'abc', 'NOTES': None}]\n");

  // A memo text put there by another program stays when the last memo field goes.
  dbt.resize(1024, 0);
  std::string text = "kept text\x1a\x1a";
  std::memcpy(dbt.data() + 512, text.data(), text.size());
  dbt[0] = 2;
  testing::write_file(dir.file("plain.dbt"), dbt);
  ASSERT_EQ(rebuild(table, {testing::field_spec("A", 'C', 3)}, {0}), kRebuilt);
  EXPECT_EQ(testing::read_file(table)[0], 0x03);
  EXPECT_EQ(testing::read_file(dir.file("plain.dbt")), dbt);
  // Adding a memo field again finds the memo file and leaves it as it is.
  ASSERT_EQ(rebuild(table, {testing::field_spec("A", 'C', 3), testing::field_spec("NOTES", 'M', 10)}, {0, -1}), kRebuilt);
  EXPECT_EQ(testing::read_file(dir.file("plain.dbt")), dbt);
}

TEST_F(MemoDecisions, FoxProAndDbaseMemoTablesKeepEveryMemoText) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
  struct Fixture {
    const char* table;
    const char* memo;
  };
  for (Fixture f : {Fixture{"parts_fp.dbf", "parts_fp.fpt"}, Fixture{"notes.dbf", "notes.fpt"},
                    Fixture{"staff3.dbf", "staff3.dbt"}}) {
    std::string table = dir.file(f.table);
    testing::copy_file(testing::fixture_path(f.table), table);
    testing::copy_file(testing::fixture_path(f.memo), dir.file(f.memo));
    auto before_memo = testing::read_file(dir.file(f.memo));
    // Every value but the new field's, deleted records too, and the new field's values.
    const std::string read_all =
        "import dbfread\n"
        "t = dbfread.DBF('" + table + "', load=True)\n"
        "print([[v for k, v in r.items() if k != 'EXTRA'] for r in t.records + t.deleted])\n"
        "print(len(t.deleted), sorted(set(repr(r.get('EXTRA')) for r in t.records)))";
    std::string before = python(read_all);
    unsigned char version = testing::read_file(table)[0];

    // Every field kept, one added at the end.
    int area = table_open(table);
    ASSERT_GE(area, 0) << f.table;
    int n = field_table_fill(area);
    field_table_set(n + 1, "EXTRA", 'C', 4, 0);
    field_origin[n + 1] = {kNewField, 0};
    ASSERT_EQ(rebuild_table(area, n + 1, RebuildObserver{}), kRebuilt) << f.table;
    EXPECT_EQ(testing::read_file(table)[0], version) << f.table;
    EXPECT_EQ(testing::read_file(dir.file(f.memo)), before_memo) << f.table;
    std::string after = python(read_all);
    std::string values = before.substr(0, before.find('\n'));
    EXPECT_EQ(after.substr(0, after.find('\n')), values) << f.table;
    EXPECT_EQ(after.substr(after.find('\n')), "\n0 [\"''\"]\n") << f.table << ": the new field is blank";
    EXPECT_GT(values.size(), 1000u) << "memo texts were read";
  }
}

TEST_F(MemoDecisions, VisualFoxProTablesAreRefusedUntouched) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
  std::string table = dir.file("vfp_types.dbf");
  testing::copy_file(testing::fixture_path("vfp_types.dbf"), table);
  auto before = testing::read_file(table);
  int area = table_open(table);
  ASSERT_GE(area, 0);
  int n = field_table_fill(area);
  ASSERT_GT(n, 0);
  EXPECT_EQ(rebuild_table(area, n - 1, RebuildObserver{}), kRebuildRefused);
  EXPECT_NE(table_area(area), nullptr) << "still open";
  EXPECT_EQ(testing::read_file(table), before);
}

}  // namespace
}  // namespace kovu
