// The index commands on the headless screen: Index or Reindex (F6) with each of its
// answers and failures, Open Index and close all (Ctrl-F10), the Index Info panel
// (Ctrl-F); then the same commands run from the main screen, whose rows, state letter
// and Ctrl key bar follow the controlling index, also after the record form or another
// part of the program moves a key.
#include "commands/index_command.h"
#include "commands/index_info.h"
#include "session/ordered_positions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/file_faults.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/visible_positions.h"
#include "support/headless_screen.h"
#include "support/main_screen_driver.h"
#include "support/ntx_check.h"
#include "support/ntx_tables.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

// A disk that is full from the first change on.
constexpr FileFault kDiskFull{.first = 1, .count = 0, .error_number = ENOSPC, .growth_only = true};

using testing::screen_snapshot;
using testing::screen_text;

constexpr uint16_t kCtrlF10 = function_key(10, 2);
constexpr uint16_t kCtrlF = 6;
constexpr uint16_t kF6 = function_key(6, 0);
constexpr uint16_t kF3 = function_key(3, 0);

// Input scripted step by step: each time the command waits with nothing scripted, the
// next step runs (it may look at the screen) and scripts the next input.
std::vector<std::function<void()>> steps;
size_t step_at = 0;
void run_step() {
  if (step_at < steps.size()) steps[step_at++]();
}

void type(const std::string& text) {
  for (char c : text) headless_push_key(static_cast<uint8_t>(c));
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The text of a message box at rows 10-15, columns 15-60, and its attribute.
std::string box_text() { return trimmed(screen_text(12, 19, 38)); }
// Every line of a message box that grew by the lines of a reason, down to its " Ok ".
std::vector<std::string> box_lines() {
  std::vector<std::string> lines;
  for (int row = 12; row < 24; ++row) {
    std::string line = trimmed(screen_text(row, 19, 38));  // inside the box's frame
    if (line == "Ok") break;
    lines.push_back(line);
  }
  return lines;
}
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
  return out;
}
// The message line of the question at row 10, column 10.
std::string question_text() { return trimmed(screen_text(12, 14, 53)); }

// Records in an order that no key keeps: Mike, alpha, Zulu, Bravo, echo, Charlie.
const char* const kNames[] = {"Mike", "alpha", "Zulu", "Bravo", "echo", "Charlie"};

testing::TableSpec people() {
  testing::TableSpec spec;
  spec.fields = {testing::field("NAME", 'C', 10), testing::field("N", 'N', 4)};
  spec.records = 6;
  spec.value = [](int r, int f) -> std::string {
    return f == 0 ? kNames[r] : "   " + std::to_string(r + 1);
  };
  return spec;
}

std::vector<int32_t> recnos(const testing::NtxReport& report) {
  std::vector<int32_t> out;
  for (const auto& e : report.entries) out.push_back(e.recno);
  return out;
}

class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) {
    char buffer[4096];
    saved_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~CurrentDirectory() { EXPECT_EQ(chdir(saved_.c_str()), 0); }

 private:
  std::string saved_;
};

class IndexCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    steps.clear();
    step_at = 0;
    headless_set_idle_hook(run_step);
    table = dir.file("people.dbf");
    ASSERT_EQ(testing::make_table(table, people()), 0);
    current_area = static_cast<int16_t>(table_open(table));
    ASSERT_GE(current_area, 0);
    filter_off();
    starved_before = headless_starved();
    before = screen_snapshot();
  }
  void TearDown() override {
    headless_set_idle_hook(nullptr);
    EXPECT_EQ(step_at, steps.size()) << "every scripted step ran";
    EXPECT_EQ(headless_starved() - starved_before, 0) << "more input asked for than scripted";
    EXPECT_EQ(screen_snapshot(), before) << "the screen under the command came back";
    if (table_area(current_area)) {
      ntx_close_all(current_area);
      table_close(current_area);
    }
    current_area = -1;
  }
  void script(std::vector<std::function<void()>> s) {
    steps = std::move(s);
    step_at = 0;
  }
  int order() { return table_area(current_area)->order; }
  std::vector<int> open() { return open_indexes(current_area); }

  testing::TempDir dir;
  std::string table;
  std::vector<uint8_t> before;
  int starved_before = 0;
};

TEST_F(IndexCommands, CreateFromExpressionOnAMissingFile) {
  std::string box;
  uint32_t box_attr = 0;
  script({[&] {
            // The frame on the window's rectangle with the title on it, as every other
            // prompt of the record commands has it.
            EXPECT_EQ(screen_text(8, 28, 25), " Index or Reindex (.NTX) ");
            EXPECT_EQ(screen_text(10, 12, 32), " Enter index filename to update:");
            EXPECT_EQ(screen_text(10, 45, 12), std::string(12, ' ')) << "blank at first";
            EXPECT_EQ(scr_attr(10, 45), colour(kColourDialogInput));
            EXPECT_EQ(scr_char(8, 10), 0xC9) << "the frame on the window's rectangle";
            EXPECT_EQ(scr_char(12, 70), 0xBC);
            type("byname");
            headless_push_key(kKeyEnter);
          },
          [&] {
            EXPECT_EQ(question_text(), "File not found. CREATE BYNAME.NTX?");
            size_t at = screen_text(12, 0, 80).find(" CREATE");
            ASSERT_NE(at, std::string::npos);
            for (int k = 0; k < 7; ++k) EXPECT_EQ(scr_attr(12, static_cast<int>(at) + k), 0x4E);
            EXPECT_EQ(trimmed(screen_text(13, 14, 53)), "") << "a blank third line";
            headless_push_key(kKeyLeft);  // from Cancel, highlighted first, to Ok
            headless_push_key(kKeyEnter);
          },
          [&] {
            EXPECT_EQ(screen_text(11, 33, 14), " Create Index ");
            EXPECT_EQ(scr_char(11, 15), 0xC9);
            EXPECT_EQ(screen_text(13, 17, 18), " Enter expression:");
            EXPECT_EQ(screen_text(13, 36, 20), std::string(20, ' '));
            type("upper(name)+\"ab\"");
            headless_push_key(kKeyEnter);
          },
          [&] {
            box = box_text();
            box_attr = scr_attr(12, 19);
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  EXPECT_EQ(box, "Index file sucessesfuly created!");
  EXPECT_EQ(box_attr, colour(kColourDialogWindow));
  ASSERT_EQ(open().size(), 1u);
  EXPECT_EQ(order(), open()[0]) << "the new index controls the order";
  std::string file = dir.file("byname.ntx");
  EXPECT_EQ(ntx_handle(order())->name, file) << "named after the input, next to the table";
  testing::NtxReport report = testing::ntx_check_file(file);
  ASSERT_TRUE(report.valid) << report.problem;
  EXPECT_EQ(recnos(report), (std::vector<int32_t>{2, 4, 6, 5, 1, 3}));
  ASSERT_EQ(report.entries.size(), 6u);
  EXPECT_EQ(report.entries[0].key, "ALPHA     AB") << "the quoted text is upper-cased too";
  EXPECT_STREQ(reinterpret_cast<const char*>(ntx_handle(order())->header + 22),
               "UPPER(NAME)+\"AB\"");
  EXPECT_EQ(go_to_position(current_area, 3), 0);
  EXPECT_EQ(table_recno(current_area), 6) << "the positions follow the index";
  EXPECT_EQ(table_area(current_area)->lock_state, kNoFileLock)
      << "the build's whole-file lock was given back";
}

// F6 on an index another program has open: a shared open refuses the rebuild, which
// touches nothing and leaves the index in charge; an exclusive one refuses the open,
// and nothing is offered to be created over that program's file.
TEST_F(IndexCommands, AnIndexAnotherProgramHasOpenIsNotRebuilt) {
  std::string file = dir.file("byname.ntx");
  table_select(current_area);
  ASSERT_GE(ntx_create(file, "NAME", false, true), 0);
  ntx_close_all(current_area);
  table_unlock(current_area, -1);
  const std::vector<uint8_t> index_before = testing::read_file(file);
  struct Case {
    const char* holds;
    const char* says;
    bool stays_open;
  } cases[] = {
      {"flock-shared", "The table is open in another program", true},
      {"byte-read", "The table is open in another program", true},
      {"flock-exclusive", "The table is in exclusive use by another program", false},
      {"byte-write", "The table is in exclusive use by another program", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holds);
    testing::Child other({testing::helper_path("other_engine_holder"), file, c.holds});
    ASSERT_EQ(other.read_line(), "locked");
    std::string box;
    script({[&] {
              type("byname");
              headless_push_key(kKeyEnter);
            },
            [&] {
              // The longer text gets the box widened to columns 11-69, inside its frame.
              if (std::strlen(c.says) > 38) {
                EXPECT_EQ(scr_char(12, 14), 0xBA);
                EXPECT_EQ(scr_char(12, 65), 0xBA);
                box = trimmed(screen_text(12, 15, 50));
              } else {
                box = box_text();
              }
              headless_push_key(kKeyEnter);
            }});
    index_or_reindex(8, 10, colour(kColourDialogWindow));
    EXPECT_EQ(box, c.says);
    EXPECT_EQ(testing::read_file(file), index_before);
    EXPECT_EQ(open().size(), c.stays_open ? 1u : 0u);
    if (c.stays_open) {
      EXPECT_EQ(order(), open()[0]);
    }
    ntx_close_all(current_area);
    other.close_input();
    EXPECT_EQ(other.read_line(), "released");
    EXPECT_EQ(other.wait(), 0);
  }
}

TEST_F(IndexCommands, NameTakesOnlyTheNamePartIntoTheTablesDirectory) {
  struct Case {
    const char* typed;
    const char* file;
    const char* question;
  } cases[] = {
      {"c:\\x\\abc.idx", "abc.ntx", "File not found. CREATE ABC.NTX?"},
      {"../q/Ab.d.e", "Ab.ntx", "File not found. CREATE AB.NTX?"},
      {"SALES  ", "SALES.NTX", "File not found. CREATE SALES.NTX?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string question;
    script({[&] {
              type(c.typed);
              headless_push_key(kKeyEnter);
            },
            [&] {
              question = question_text();
              headless_push_key(kKeyLeft);
              headless_push_key(kKeyEnter);
            },
            [&] {
              type("name");
              headless_push_key(kKeyEnter);
            },
            [&] { headless_push_key(kKeyEnter); }});
    index_or_reindex(8, 10, colour(kColourDialogWindow));
    EXPECT_EQ(question, c.question);
    ASSERT_GE(order(), 0);
    EXPECT_EQ(ntx_handle(order())->name, dir.file(c.file));
    EXPECT_TRUE(testing::ntx_check_file(dir.file(c.file)).valid);
    ntx_close_all(current_area);
  }
}

TEST_F(IndexCommands, AnswersThatLeaveNoIndex) {
  // Each script ends the command before anything is built; none shows a message.
  struct Case {
    const char* what;
    std::vector<std::function<void()>> script;
  };
  std::vector<Case> cases;
  cases.push_back({"Esc at the name", {[] { type("byname"); headless_push_key(kKeyEsc); }}});
  cases.push_back({"a name that starts with a blank",
                   {[] {
                     // A first Space would blank the field: type over a letter instead.
                     type("x");
                     headless_push_key(kKeyHome);
                     type(" byname");
                     headless_push_key(kKeyEnter);
                   }}});
  cases.push_back({"nothing typed", {[] { headless_push_key(kKeyEnter); }}});
  cases.push_back({"only a directory", {[] { type("x/"); headless_push_key(kKeyEnter); }}});
  cases.push_back({"Cancel at the question",
                   {[] {
                      type("byname");
                      headless_push_key(kKeyEnter);
                    },
                    [] { headless_push_key(kKeyEnter); }}});
  cases.push_back({"Esc at the question",
                   {[] {
                      type("byname");
                      headless_push_key(kKeyEnter);
                    },
                    [] { headless_push_key(kKeyEsc); }}});
  cases.push_back({"Esc at the expression",
                   {[] {
                      type("byname");
                      headless_push_key(kKeyEnter);
                    },
                    [] {
                      headless_push_key(kKeyLeft);
                      headless_push_key(kKeyEnter);
                    },
                    [] {
                      type("name");
                      headless_push_key(kKeyEsc);
                    }}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    script(c.script);
    index_or_reindex(8, 10, colour(kColourDialogWindow));
    EXPECT_EQ(step_at, c.script.size());
    EXPECT_EQ(headless_starved() - starved_before, 0);
    EXPECT_TRUE(open().empty());
    EXPECT_EQ(order(), -1);
    EXPECT_FALSE(testing::file_exists_for_test(dir.file("byname.ntx")));
    EXPECT_EQ(screen_snapshot(), before);
  }
  steps.clear();
  step_at = 0;
}

TEST_F(IndexCommands, ExpressionFailures) {
  struct Case {
    const char* expression;
    const char* text;
    uint32_t attr;
  } cases[] = {
      {"name+", "Invalid expression", colour(kColourError)},
      {"", "Invalid expression", colour(kColourError)},
      {"n > 3", "Error creating index file!", colour(kColourDialogWindow)},  // logical key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    std::string box;
    uint32_t attr = 0;
    script({[&] {
              type("byname");
              headless_push_key(kKeyEnter);
            },
            [&] {
              headless_push_key(kKeyLeft);
              headless_push_key(kKeyEnter);
            },
            [&] {
              type(c.expression);
              headless_push_key(kKeyEnter);
            },
            [&] {
              box = box_text();
              attr = scr_attr(12, 19);
              headless_push_key(kKeyEnter);
            }});
    index_or_reindex(8, 10, colour(kColourDialogWindow));
    EXPECT_EQ(box, c.text);
    EXPECT_EQ(attr, c.attr);
    EXPECT_TRUE(open().empty());
    EXPECT_EQ(order(), -1);
    EXPECT_FALSE(testing::file_exists_for_test(dir.file("byname.ntx")));
  }
}

TEST_F(IndexCommands, CreateOverAnEmptyTable) {
  table_close(current_area);
  testing::TableSpec spec = people();
  spec.records = 0;
  ASSERT_EQ(testing::make_table(table, spec), 0);
  current_area = static_cast<int16_t>(table_open(table));
  ASSERT_GE(current_area, 0);
  std::string box;
  script({[&] {
            type("byname");
            headless_push_key(kKeyEnter);
          },
          [&] {
            headless_push_key(kKeyLeft);
            headless_push_key(kKeyEnter);
          },
          [&] {
            type("name");
            headless_push_key(kKeyEnter);
          },
          [&] {
            box = box_text();
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  EXPECT_EQ(box, "Index file sucessesfuly created!");
  ASSERT_GE(order(), 0);
  testing::NtxReport report = testing::ntx_check_file(dir.file("byname.ntx"));
  ASSERT_TRUE(report.valid) << report.problem;
  EXPECT_TRUE(report.entries.empty());
  EXPECT_EQ(visible_count(current_area), 0);
  EXPECT_EQ(go_to_position(current_area, 1), 1) << "no first position";
}

TEST_F(IndexCommands, ReindexBringsAnIndexUpToDate) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("byname.ntx"), "NAME", false, false), 0);
  ntx_close_all(current_area);
  table_unlock(current_area, -1);
  // Records written while the index was closed are missing from it.
  WorkArea* wa = table_area(current_area);
  std::memset(wa->record, ' ', wa->record_length);
  std::memcpy(wa->record + 1, "Aaron", 5);
  ASSERT_EQ(table_write_record(current_area, 0), 0);
  table_unlock(current_area, -1);
  ASSERT_EQ(testing::ntx_check_file(dir.file("byname.ntx")).entries.size(), 6u);

  std::string box;
  script({[&] {
            type("BYNAME");  // found case-blind
            headless_push_key(kKeyEnter);
          },
          [&] {
            box = box_text();
            EXPECT_EQ(scr_attr(12, 19), colour(kColourDialogWindow));
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  EXPECT_EQ(box, "Reindex sucessesfuly completed");
  ASSERT_EQ(open().size(), 1u);
  EXPECT_EQ(order(), open()[0]);
  testing::NtxReport report = testing::ntx_check_file(dir.file("byname.ntx"));
  ASSERT_TRUE(report.valid) << report.problem;
  EXPECT_EQ(recnos(report), (std::vector<int32_t>{7, 4, 6, 1, 3, 2, 5}));
  EXPECT_EQ(go_to_position(current_area, 1), 0);
  EXPECT_EQ(table_recno(current_area), 7);
}

TEST_F(IndexCommands, FailedReindexClosesTheIndex) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("unique.ntx"), "UPPER(NAME)", true, false), 0);
  ntx_close_all(current_area);
  table_unlock(current_area, -1);
  WorkArea* wa = table_area(current_area);
  std::memset(wa->record, ' ', wa->record_length);
  std::memcpy(wa->record + 1, "MIKE", 4);  // a second MIKE: no unique index can hold it
  ASSERT_EQ(table_write_record(current_area, 0), 0);
  table_unlock(current_area, -1);

  std::string box;
  script({[&] {
            type("unique");
            headless_push_key(kKeyEnter);
          },
          [&] {
            box = box_text();
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  EXPECT_EQ(box, "Error in reindex process!");
  EXPECT_TRUE(open().empty()) << "a half-built index orders nothing and takes no keys";
  EXPECT_EQ(order(), -1);
  EXPECT_EQ(go_to_position(current_area, 2), 0);
  EXPECT_EQ(table_recno(current_area), 2) << "record-number order";
}

TEST_F(IndexCommands, AUniqueRebuildThatMeetsADuplicateSaysWhichAndKeepsTheFile) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("unique.ntx"), "UPPER(NAME)", true, false), 0);
  ntx_close_all(current_area);
  table_unlock(current_area, -1);
  ASSERT_EQ(testing::put_record(current_area, {"MIKE"}), 0);  // record 7, as record 1
  table_unlock(current_area, -1);
  const auto before = testing::read_file(dir.file("unique.ntx"));
  std::vector<std::string> lines;
  script({[&] {
            type("unique");
            headless_push_key(kKeyEnter);
          },
          [&] {
            lines = box_lines();
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Error in reindex process!");
  EXPECT_EQ(joined(lines), "Error in reindex process! records 1 and 7 have the same key MIKE, "
                           "which a unique index holds once");
  EXPECT_EQ(testing::read_file(dir.file("unique.ntx")), before) << "the file as it was";
}

TEST_F(IndexCommands, AnIndexThisProgramCannotComputeIsRefusedNeverCreatedOver) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("other.ntx"), "NAME", false, false), 0);
  ntx_close_all(current_area);
  table_unlock(current_area, -1);
  std::filesystem::remove(dir.file("other.ntx.upd"));
  // Another program's index on a function this program lacks.
  auto bytes = testing::read_file(dir.file("other.ntx"));
  std::memset(bytes.data() + 22, 0, 256);
  std::memcpy(bytes.data() + 22, "LOWER(NAME)", 11);
  testing::write_file(dir.file("other.ntx"), bytes);
  const std::string reason = "Index not found this index's key expression LOWER(NAME) cannot be evaluated here";
  // F6: the reason, and no offer to create a file over it.
  std::vector<std::string> lines;
  script({[&] {
            type("other");
            headless_push_key(kKeyEnter);
          },
          [&] {
            lines = box_lines();
            EXPECT_EQ(question_text().find("CREATE"), std::string::npos);
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  EXPECT_EQ(joined(lines), "Error in reindex process! this index's key expression LOWER(NAME) "
                           "cannot be evaluated here");
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(testing::read_file(dir.file("other.ntx")), bytes);
  // Ctrl-F10: the same reason after the refusal.
  CurrentDirectory cd(dir.path());
  script({[&] {
            type("other");
            headless_push_key(kKeyEnter);
          },
          [&] {
            lines = box_lines();
            headless_push_key(kKeyEnter);
          }});
  open_or_close_index();
  EXPECT_EQ(joined(lines), reason);
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(testing::read_file(dir.file("other.ntx")), bytes);
}

TEST_F(IndexCommands, ADamagedIndexIsRefusedByOpenAndRebuiltByF6) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("byname.ntx"), "NAME", false, false), 0);
  ntx_close_all(current_area);
  table_unlock(current_area, -1);
  // A full disk left the root pointing past the file's end.
  auto bytes = testing::read_file(dir.file("byname.ntx"));
  uint32_t end = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(end >> (8 * i));
  testing::write_file(dir.file("byname.ntx"), bytes);
  CurrentDirectory cd(dir.path());
  std::vector<std::string> lines;
  script({[&] {
            type("byname");
            headless_push_key(kKeyEnter);
          },
          [&] {
            lines = box_lines();
            headless_push_key(kKeyEnter);
          }});
  open_or_close_index();
  EXPECT_EQ(joined(lines), "Index not found the index is damaged: its root page lies beyond the "
                           "end of the file Rebuild it with F6");
  EXPECT_TRUE(open().empty());
  std::string box;
  script({[&] {
            type("byname");
            headless_push_key(kKeyEnter);
          },
          [&] {
            box = box_text();
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  EXPECT_EQ(box, "Reindex sucessesfuly completed");
  ASSERT_EQ(open().size(), 1u);
  testing::NtxReport report = testing::ntx_check_file(dir.file("byname.ntx"));
  ASSERT_TRUE(report.valid) << report.problem;
  EXPECT_EQ(recnos(report), (std::vector<int32_t>{4, 6, 1, 3, 2, 5}));
}

TEST_F(IndexCommands, ACreateThatFailsSaysWhy) {
  std::vector<std::string> lines;
  script({[&] {
            type("byname");
            headless_push_key(kKeyEnter);
          },
          [&] {
            headless_push_key(kKeyLeft);
            headless_push_key(kKeyEnter);
          },
          [&] {
            type("name");
            file_fault_set(kDiskFull);
            headless_push_key(kKeyEnter);
          },
          [&] {
            file_fault_set(FileFault{});
            lines = box_lines();
            headless_push_key(kKeyEnter);
          }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  file_fault_set(FileFault{});
  EXPECT_EQ(joined(lines), "Error creating index file! No space left on device");
  EXPECT_TRUE(open().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("byname.ntx")));
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "people.dbf") << "nothing left behind";
}

TEST_F(IndexCommands, F6OnAMissingNameLeavesRecordOrderWhenCancelled) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("byname.ntx"), "NAME", false, false), 0);
  table_unlock(current_area, -1);
  ASSERT_GE(order(), 0);
  script({[&] {
            type("other");
            headless_push_key(kKeyEnter);
          },
          [&] { headless_push_key(kKeyEsc); }});
  index_or_reindex(8, 10, colour(kColourDialogWindow));
  EXPECT_EQ(open().size(), 1u) << "the open index stays open";
  EXPECT_EQ(order(), -1) << "the failed open left record-number order";
}

TEST_F(IndexCommands, OpenIndexRelativeToTheCurrentDirectory) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("byname.ntx"), "NAME", false, false), 0);
  ntx_close_all(current_area);
  table_unlock(current_area, -1);
  testing::TempDir elsewhere;
  struct Case {
    const char* cwd;
    const char* typed;
    const char* box;
    uint32_t attr;
  } cases[] = {
      {"table", " byname.xyz ", "Index file sucessesfuly opened!", colour(kColourInformation)},
      {"table", "BYNAME", "Index file sucessesfuly opened!", colour(kColourInformation)},
      {"elsewhere", "byname", "Index not found", colour(kColourError)},
      {"table", "nosuch", "Index not found", colour(kColourError)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cwd) + " " + c.typed);
    CurrentDirectory cd(std::string(c.cwd) == "table" ? dir.path() : elsewhere.path());
    std::string box;
    uint32_t attr = 0;
    script({[&] {
              EXPECT_EQ(screen_text(8, 31, 19), " Open Index (.NTX) ");
              EXPECT_EQ(scr_char(8, 10), 0xC9);
              EXPECT_EQ(screen_text(10, 12, 23), " Enter index filename :");
              EXPECT_EQ(scr_attr(10, 36), colour(kColourDialogInput));
              type(c.typed);
              headless_push_key(kKeyEnter);
            },
            [&] {
              box = box_text();
              attr = scr_attr(12, 19);
              headless_push_key(kKeyEnter);
            }});
    open_or_close_index();
    EXPECT_EQ(box, c.box);
    EXPECT_EQ(attr, c.attr);
    if (attr == colour(kColourInformation)) {
      ASSERT_EQ(open().size(), 1u);
      EXPECT_EQ(order(), open()[0]);
      ntx_close_all(current_area);
    } else {
      EXPECT_TRUE(open().empty());
      EXPECT_EQ(order(), -1);
    }
  }
  // Esc and a blank name do nothing at all.
  for (uint16_t end : {kKeyEsc, kKeyEnter}) {
    script({[&] {
      if (end == kKeyEsc) type("byname");
      headless_push_key(end);
    }});
    open_or_close_index();
    EXPECT_EQ(step_at, 1u);
    EXPECT_TRUE(open().empty());
  }
}

TEST_F(IndexCommands, CloseAllWhenIndexesAreOpen) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("byname.ntx"), "NAME", false, false), 0);
  ASSERT_GE(ntx_create(dir.file("bynum.ntx"), "N", false, false), 0);
  table_unlock(current_area, -1);
  ASSERT_EQ(open().size(), 2u);
  std::string box, title;
  uint32_t attr = 0;
  script({[&] {
    box = box_text();
    title = trimmed(screen_text(11, 19, 38));
    attr = scr_attr(12, 19);
    headless_push_key(kKeyEnter);
  }});
  open_or_close_index();
  EXPECT_EQ(box, "All index closed");
  EXPECT_EQ(title, "[\376]" + std::string(35, '\315')) << "an empty title";
  EXPECT_EQ(attr, colour(kColourInformation));
  EXPECT_TRUE(open().empty());
  EXPECT_EQ(order(), -1);
  EXPECT_TRUE(testing::ntx_check_file(dir.file("byname.ntx")).valid);
  EXPECT_TRUE(testing::ntx_check_file(dir.file("bynum.ntx")).valid);
}

TEST_F(IndexCommands, IndexInfoPanel) {
  std::string box;
  script({[&] {
    box = box_text();
    headless_push_key(kKeyEnter);
  }});
  index_info();
  EXPECT_EQ(box, "No index opened");

  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("byname.ntx"), "UPPER(NAME)", false, false), 0);
  ASSERT_GE(ntx_create(dir.file("bynum.ntx"), "N", false, false), 0);
  table_unlock(current_area, -1);
  auto line = [](int row) { return screen_text(row, 10, 57); };
  // A name too long for its row is shown by its last component.
  auto name = [&](const char* file) {
    std::string path = dir.file(file);
    return path.size() + 20 <= 57 ? path : "/.../" + std::string(file);
  };
  auto pad = [](std::string s) {
    s.resize(57, ' ');
    return s;
  };
  script({[&] {
            EXPECT_EQ(screen_text(3, 8, 61),
                      "\311[\376]\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315"
                      "\315\315\315 Index File Info \315\315\315\315\315\315\315\315\315\315"
                      "\315\315\315\315\315\315\315\315\315\315\315\273");
            EXPECT_EQ(line(4), pad(""));
            EXPECT_EQ(line(5), pad("Name of Index File: " + name("bynum.ntx")));
            EXPECT_EQ(line(6), pad("Expression: N"));
            EXPECT_EQ(line(7), pad(""));
            EXPECT_EQ(line(8), pad("Name of Index File: " + name("byname.ntx")));
            EXPECT_EQ(line(9), pad("Expression: UPPER(NAME)"));
            EXPECT_EQ(line(10), pad(""));
            EXPECT_EQ(scr_char(11, 8), 0xC8) << "the panel ends after the last index";
            EXPECT_EQ(scr_attr(5, 10), colour(kColourTableInfo));
            type("x");
            headless_push_key(kKeyEnter);  // keys other than Esc keep it
          },
          [&] {
            EXPECT_EQ(line(9), pad("Expression: UPPER(NAME)"));
            headless_push_key(kKeyEsc);
          }});
  index_info();
}

TEST_F(IndexCommands, IndexInfoShortensLongNames) {
  std::string deep = dir.file("a-directory-with-a-rather-long-name-for-the-panel");
  ASSERT_EQ(testing::run_command("mkdir -p " + deep, nullptr), 0);
  table_select(current_area);
  ASSERT_GE(ntx_create(deep + "/byname.ntx", "NAME", false, false), 0);
  table_unlock(current_area, -1);
  script({[&] {
    EXPECT_EQ(trimmed(screen_text(5, 10, 57)), "Name of Index File: /.../byname.ntx");
    headless_push_key(kKeyEsc);
  }});
  index_info();
}

TEST_F(IndexCommands, IndexInfoClosesByItsCloseBox) {
  table_select(current_area);
  ASSERT_GE(ntx_create(dir.file("byname.ntx"), "NAME", false, false), 0);
  table_unlock(current_area, -1);
  ASSERT_TRUE(mouse_present);
  script({[&] { headless_click(3, 10); }});
  index_info();
}

TEST_F(IndexCommands, IndexInfoMovesThroughMoreIndexesThanFit) {
  table_select(current_area);
  for (int i = 1; i <= 8; ++i)
    ASSERT_GE(ntx_create(dir.file("i" + std::to_string(i) + ".ntx"),
                         "N+" + std::to_string(i), false, false),
              0);
  table_unlock(current_area, -1);
  // Newest first: i8 on top. The panel ends on row 22, so that its shadow (row 23)
  // stays off the key bar on row 24: rows 5 to 21 hold five indexes and two lines of
  // the sixth, and an arrow on the right frame says that more follow.
  script({[&] {
            EXPECT_EQ(scr_char(22, 8), 0xC8);
            for (int c = 0; c < 80; ++c) EXPECT_NE(scr_attr(24, c), 7) << "key bar column " << c;
            EXPECT_EQ(trimmed(screen_text(6, 10, 57)), "Expression: N+8");
            EXPECT_EQ(scr_char(5, 68), 0xBA) << "nothing above";
            EXPECT_EQ(scr_char(21, 68), 0x19) << "more below";
            headless_push_key(kKeyEnd);
          },
          [&] {
            EXPECT_EQ(trimmed(screen_text(18, 10, 57)), "Expression: N+1")
                << "the last index shows in full";
            std::string path = dir.file("i5.ntx");
            EXPECT_EQ(trimmed(screen_text(5, 10, 57)),
                      "Name of Index File: " + (path.size() + 20 <= 57 ? path : "/.../i5.ntx"));
            EXPECT_EQ(scr_char(5, 68), 0x18) << "more above";
            EXPECT_EQ(scr_char(21, 68), 0xBA) << "nothing below";
            headless_push_key(kKeyHome);
          },
          [&] {
            EXPECT_EQ(trimmed(screen_text(6, 10, 57)), "Expression: N+8");
            headless_push_key(kKeyDown);
          },
          [&] {
            EXPECT_EQ(trimmed(screen_text(6, 10, 57)), "Expression: N+7");
            headless_push_key(kKeyEsc);
          }});
  index_info();
}

TEST(IndexFileNames, OpenIndexName) {
  struct Case {
    const char* typed;
    const char* name;
  } cases[] = {
      {"  abc.idx ", "abc.ntx"}, {"ABC", "ABC.NTX"}, {"a.b.c", "a.ntx"},
      {"../d.x/abc", "../d.x/abc.ntx"}, {"123", "123.ntx"}, {"    ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(index_file_to_open(c.typed), c.name) << c.typed;
}

// The same commands from the main screen.
class IndexOnMainScreen : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

std::vector<std::string> names_shown(int rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) out.push_back(trimmed(testing::row_text(3 + r, 1, 10)));
  return out;
}

TEST_F(IndexOnMainScreen, CreateFollowEditAndClose) {
  std::string table = dir.file("people.dbf");
  ASSERT_EQ(testing::make_table(table, people()), 0);
  using Names = std::vector<std::string>;
  auto run = testing::run_main_screen(
      table, 0,
      {[&] {
         EXPECT_EQ(names_shown(6), (Names{"Mike", "alpha", "Zulu", "Bravo", "echo", "Charlie"}));
         EXPECT_EQ(testing::row_text(0, 16, 1), " ");
         testing::keys({kF6});
         type("byname");
         testing::keys({kKeyEnter});
       },
       [&] { testing::keys({kKeyLeft, kKeyEnter}); },
       [&] {
         type("upper(name)");
         testing::keys({kKeyEnter});
       },
       [&] { testing::keys({kKeyEnter}); },
       [&] {
         EXPECT_EQ(names_shown(7),
                   (Names{"alpha", "Bravo", "Charlie", "echo", "Mike", "Zulu", ""}));
         EXPECT_EQ(testing::row_text(0, 16, 1), "I");
         EXPECT_EQ(trimmed(testing::row_text(0, 49, 30)), "2/6")
             << "position 1 is record 2";
         headless_set_shift_state(4);
         headless_push_mouse(kMouseMotion, 10, 10);
       },
       [&] {
         EXPECT_EQ(testing::row_text(24, 71, 9), " 10IndOff");
         headless_set_shift_state(0);
         // The record form renames Bravo (record 4, position 2): its key moves to the
         // end, and the view redraws in the new order.
         testing::keys({kKeyDown, kF3, kKeySpace, 'Z', 'z', function_key(2, 0)});
       },
       [&] {
         EXPECT_EQ(names_shown(6), (Names{"alpha", "Charlie", "echo", "Mike", "Zulu", "Zz"}));
         EXPECT_EQ(trimmed(testing::row_text(0, 49, 30)), "6/6")
             << "position 2 is now Charlie";
         // Another part of the program renames Charlie (record 6) back before alpha.
         WorkArea* wa = table_area(current_area);
         ASSERT_EQ(table_go(current_area, 6), 0);
         std::memcpy(wa->record + 1, "Aa        ", 10);
         ASSERT_EQ(table_write_record(current_area, 6), 0);
         table_unlock(current_area, 6);
         testing::keys({kKeyCtrlPgUp});
       },
       [&] {
         EXPECT_EQ(names_shown(6), (Names{"Aa", "alpha", "echo", "Mike", "Zulu", "Zz"}));
         EXPECT_EQ(trimmed(testing::row_text(0, 49, 30)), "6/6");
         testing::keys({kKeyCtrlPgDn});
       },
       [&] {
         EXPECT_EQ(trimmed(testing::row_text(0, 49, 30)), "4/6");
         testing::keys({kCtrlF10});
       },
       [&] {
         EXPECT_EQ(box_text(), "All index closed");
         testing::keys({kKeyEnter});
       },
       [&] {
         EXPECT_EQ(names_shown(6), (Names{"Mike", "alpha", "Zulu", "Zz", "echo", "Aa"}));
         EXPECT_EQ(testing::row_text(0, 16, 1), " ");
         EXPECT_EQ(trimmed(testing::row_text(0, 49, 30)), "1/6")
             << "back to position 1";
         testing::keys({kKeyF10});
       }});
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.starved, 0);
  EXPECT_EQ(run.steps_run, 11u);
  testing::NtxReport report = testing::ntx_check_file(dir.file("byname.ntx"));
  ASSERT_TRUE(report.valid) << report.problem;
  EXPECT_EQ(recnos(report), (std::vector<int32_t>{6, 2, 5, 1, 3, 4}));
}

TEST_F(IndexOnMainScreen, AnIndexFoundDamagedWhileTheScreenReadsItIsReportedOnce) {
  std::string table = dir.file("people.dbf");
  ASSERT_EQ(testing::make_table(table, people()), 0);
  using Names = std::vector<std::string>;
  auto whole = [] {
    std::string s;
    for (int r = 0; r < 25; ++r) s += testing::row_text(r) + "\n";
    return s;
  };
  std::vector<std::string> seen;
  testing::run_main_screen(
      table, 0,
      {[&] {
         testing::keys({kF6});
         type("byname");
         testing::keys({kKeyEnter});
       },
       [&] { testing::keys({kKeyLeft, kKeyEnter}); },
       [&] {
         type("upper(name)");
         testing::keys({kKeyEnter});
       },
       [&] { testing::keys({kKeyEnter}); },
       [&] {
         EXPECT_EQ(names_shown(6), (Names{"alpha", "Bravo", "Charlie", "echo", "Mike", "Zulu"}));
         // Another run's update of the index was cut short.
         testing::write_file(dir.file("byname.ntx.upd"), std::string("1"));
         testing::keys({kKeyDown});
       },
       [&] {
         seen.push_back(whole());
         testing::keys({kKeyEnter});
       },
       [&] {
         seen.push_back(whole());
         EXPECT_EQ(names_shown(6), (Names{"Mike", "alpha", "Zulu", "Bravo", "echo", "Charlie"}))
             << "record-number order is left";
         testing::keys({kKeyDown});
       },
       [&] {
         seen.push_back(whole());
         testing::keys({kKeyF10});
       }});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("byname.ntx is set aside"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("Rebuild it with F6"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1].find("set aside"), std::string::npos) << "reported once";
  EXPECT_EQ(seen[2].find("set aside"), std::string::npos);
}

TEST_F(IndexOnMainScreen, InfoPanelsFromTheirKeys) {
  std::string table = dir.file("people.dbf");
  ASSERT_EQ(testing::make_table(table, people()), 0);
  auto run = testing::run_main_screen(
      table, 0,
      {[&] { testing::keys({kCtrlF}); },
       [&] {
         EXPECT_EQ(box_text(), "No index opened");
         testing::keys({kKeyEnter, kKeyF1});
       },
       [&] {
         EXPECT_EQ(testing::row_text(3, 30, 17), " dBase File Info ");
         EXPECT_EQ(testing::row_text(24, 0, 7), "1Help  ") << "the F1 label meanwhile";
         testing::keys({kKeyEsc});
       },
       [&] {
         EXPECT_EQ(testing::row_text(24, 0, 7), "1Info  ");
         testing::keys({kKeyF10});
       }});
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.starved, 0);
  EXPECT_EQ(run.steps_run, 4u);
}

}  // namespace
}  // namespace kovu
