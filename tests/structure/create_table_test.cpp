// Create table and edit structure on the headless screen: the typed name and the
// paths it gives, the question, the field list, the rows dropped before creating,
// Esc creating nothing, a failed create giving back the previous table, the edited
// structure handed to change_structure, and "/N" through the program's own start-up.
#include "structure/create_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/jobs.h"
#include "app/main_screen.h"
#include "app/startup.h"
#include "engine/memo_create.h"
#include "engine/table.h"
#include "kit/input_field.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "structure/field_table.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/main_screen_driver.h"
#include "support/memo_readers.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::keys;
using testing::screen_shows;
using testing::Step;
using testing::type_text;

constexpr uint16_t kF2 = function_key(2, 0);

std::string dbfread_fields(const std::string& path) {
  std::string out;
  int status =
      testing::run_command("/usr/bin/python3 '" + std::string(KOVU_SOURCE_DIR) +
                               "/tests/interop/dbfread_dump.py' values '" + path + "' 2>&1",
                           &out);
  EXPECT_EQ(status, 0) << out;
  return out;
}

Step add_field(const std::string& name, const std::string& type, const std::string& width,
               const std::string& decimals = "") {
  return [=] {
    keys({kKeyEnter});
    // A leading blank as the first key would blank the fresh input instead.
    if (!name.empty() && name[0] == ' ') keys({kKeyRight});
    type_text(name[0] == ' ' ? name.substr(1) : name);
    keys({kKeyEnter});
    type_text(type);
    keys({kKeyEnter});
    type_text(width);
    keys({kKeyEnter});
    type_text(decimals);
    keys({kKeyEnter});
  };
}
Step press(std::initializer_list<uint16_t> k) {
  std::vector<uint16_t> list = k;
  return [list] {
    for (uint16_t key : list) headless_push_key(key);
  };
}
Step expect_shown(const std::string& text, std::initializer_list<uint16_t> k) {
  std::vector<uint16_t> list = k;
  return [text, list] {
    EXPECT_TRUE(screen_shows(text)) << text << "\n" << testing::screen_dump();
    for (uint16_t key : list) headless_push_key(key);
  };
}

class CreateTable : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    insert_mode = 0;  // the form-wide state outlives a test
    create_mode = 0;
    current_area = -1;
  }
  void TearDown() override {
    testing::clear_steps();
    engine_shutdown();
    current_area = -1;
    create_mode = 0;
    table_path.clear();
  }
  std::string run(int kind, std::vector<Step> steps) {
    size_t n = steps.size();
    testing::set_steps(std::move(steps));
    std::string r = create_table(kind);
    EXPECT_EQ(testing::steps_run(), n) << "every step ran";
    EXPECT_EQ(headless_starved(), 0) << "asked for more input than scripted\n"
                                     << testing::screen_dump();
    testing::clear_steps();
    return r;
  }
  testing::TempDir dir;
};

TEST(CreateTablePath, NamesTyped) {
  struct Case {
    const char* typed;
    const char* path;
    const char* shown;
  } cases[] = {
      {"people", "people.dbf", "people.dbf"},
      {"NEW.DBF", "NEW.DBF", "NEW.DBF"},
      {"NEW.TXT", "NEW.DBF", "NEW.DBF"},  // the extension typed is dropped
      {"data/Sales.x  ", "data/Sales.dbf", "Sales.dbf"},
      {"/tmp/a.b.c", "/tmp/a.b.dbf", "a.b.dbf"},
      {"a*b", "", ""},
      {"what?", "", ""},
      {"   ", "", ""},
      {"", "", ""},
      {"dir/", "", ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    EXPECT_EQ(create_table_path(c.typed, &shown), c.path) << c.typed;
    if (*c.path) {
      EXPECT_EQ(shown, c.shown) << c.typed;
    }
  }
}

TEST_F(CreateTable, AskedNameTypedFieldsAndSaved) {
  std::string typed = dir.file("people");
  std::string made =
      run(2, {expect_shown(" Create database (.DBF) ", {}),
              [typed] {
                EXPECT_TRUE(screen_shows(" Enter database name:"));
                type_text(typed);
                keys({kKeyEnter});
              },
              expect_shown(" CREATE base people.dbf ?", {kKeyEnter}),
              expect_shown(" Input fields ", {}), add_field("name", "c", "20"),
              add_field("amount", "N", "8", "2"), add_field("born", "d", ""), press({kF2})});
  EXPECT_EQ(made, dir.file("people.dbf"));
  EXPECT_EQ(table_path, made);
  WorkArea* wa = table_area(current_area);
  ASSERT_NE(wa, nullptr) << "the new table is the current one";
  ASSERT_EQ(wa->field_count, 3);
  EXPECT_STREQ(wa->fields[0].name, "NAME");
  EXPECT_EQ(wa->fields[1].type, 'N');
  EXPECT_EQ(wa->fields[1].decimals, 2);
  EXPECT_EQ(wa->fields[2].length, 8);
  table_close(current_area);
  EXPECT_EQ(dbfread_fields(made), "F NAME C 20 0\nF AMOUNT N 8 2\nF BORN D 8 0\n");
}

TEST_F(CreateTable, AnExistingFileIsOverwrittenOnlyAfterOk) {
  table_path = dir.file("X.DBF");
  testing::write_file(table_path, std::string("keep me"));
  // The question offers Cancel first (the table's records would be lost): Enter at
  // once declines. Then Ok, and Esc in the list after typing a field.
  uint32_t cancel_attr = 0;
  EXPECT_EQ(run(1, {[&] {
              EXPECT_TRUE(testing::screen_shows("Base X.DBF already create. OVERWRITE ?"));
              cancel_attr = scr_attr(15, 41);  // "Cancel" of the question at row 11, column 10
              keys({kKeyEnter});
            }}),
            "");
  EXPECT_EQ(cancel_attr, 0x70u) << "Cancel highlighted";
  EXPECT_EQ(run(1, {press({kKeyLeft, kKeyEnter}), add_field("a", "c", "1"), press({kKeyEsc})}), "");
  auto bytes = testing::read_file(table_path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep me");
  EXPECT_EQ(run(1, {press({kKeyLeft, kKeyEnter}), add_field("a", "c", "1"), press({kF2})}),
            table_path);
  EXPECT_GT(testing::read_file(table_path).size(), 7u);
}

TEST_F(CreateTable, RowsWithBlankNamesAreDropped) {
  table_path = dir.file("drop");
  std::string made = run(
      1, {press({kKeyEnter}), add_field(" lead", "c", "1"), add_field("keep", "c", "2"),
          press({kKeyUp, kKeyIns}), add_field("Next", "L", ""), press({kKeyHome, kKeyIns, kF2})});
  ASSERT_EQ(made, dir.file("drop.dbf"));
  WorkArea* wa = table_area(current_area);
  ASSERT_NE(wa, nullptr);
  ASSERT_EQ(wa->field_count, 2);
  EXPECT_STREQ(wa->fields[0].name, "NEXT");
  EXPECT_STREQ(wa->fields[1].name, "KEEP");

  // Nothing but blank rows: no table without fields.
  table_path = dir.file("none");
  EXPECT_EQ(run(1, {press({kKeyEnter}), add_field(" x", "c", "1"), press({kF2}),
                    expect_shown("A table needs at least one field!", {kKeyEnter})}),
            "");
  EXPECT_FALSE(testing::read_file(dir.file("none.dbf")).size() > 0);
}

TEST_F(CreateTable, WildcardsAndEscCancelAtOnce) {
  table_path = dir.file("a*.dbf");
  EXPECT_EQ(run(1, {}), "");
  EXPECT_EQ(run(2, {press({kKeyEsc})}), "");
  EXPECT_EQ(run(2, {press({kKeyEnter})}), "") << "an empty name";
}

TEST_F(CreateTable, TheNewTableReplacesTheCurrentOne) {
  int old = table_create(dir.file("old.dbf"), 1,
                         std::vector<FieldSpec>{field_spec("A", 'C', 1)}.data(), false);
  ASSERT_GE(old, 0);
  current_area = static_cast<int16_t>(old);
  std::string made = run(2, {[this] {
                               type_text(dir.file("fresh"));
                               keys({kKeyEnter, kKeyEnter});
                             },
                             add_field("b", "n", "3"), press({kF2})});
  ASSERT_EQ(made, dir.file("fresh.dbf"));
  EXPECT_EQ(table_find(dir.file("old.dbf")), -1) << "the previous table was closed";
  EXPECT_EQ(std::string(table_area(current_area)->name), made);
}

TEST_F(CreateTable, AFailedCreateGivesBackThePreviousTable) {
  int old = table_create(dir.file("old.dbf"), 1,
                         std::vector<FieldSpec>{field_spec("A", 'C', 1)}.data(), false);
  ASSERT_GE(old, 0);
  current_area = static_cast<int16_t>(old);
  table_path = dir.file("missing/dir/t");
  EXPECT_EQ(run(1, {press({kKeyEnter}), add_field("b", "c", "1"), press({kF2}),
                    expect_shown(" Error creating ", {}), expect_shown("t.dbf", {kKeyEnter})}),
            "");
  WorkArea* wa = table_area(current_area);
  ASSERT_NE(wa, nullptr) << "reopened";
  EXPECT_EQ(std::string(wa->name), dir.file("old.dbf"));
}

// A table made with a memo field comes with its memo file, which the independent
// readers open; a memo file standing there alone is asked about first, as the table is;
// a memo file that cannot be made leaves no table and says why.
TEST_F(CreateTable, AMemoFieldBringsItsMemoFile) {
  table_path = dir.file("notes");
  std::string made = run(1, {press({kKeyEnter}), add_field("name", "c", "8"),
                             add_field("text", "m", ""), press({kF2})});
  ASSERT_EQ(made, dir.file("notes.dbf"));
  table_close(current_area);
  current_area = -1;
  EXPECT_EQ(testing::read_file(made)[0], 0x83);
  EXPECT_EQ(testing::memo_readers_view(made), testing::memo_readers_expect(0, ""));
}

TEST_F(CreateTable, AMemoFileOfNoTableIsReplacedOnlyAfterOk) {
  table_path = dir.file("lone");
  const std::string dbt = dir.file("lone.dbt");
  testing::write_file(dbt, std::string("someone's memos"));
  auto memo_fields = [] {
    return std::vector<Step>{press({kKeyEnter}), add_field("text", "m", ""), press({kF2})};
  };
  // Cancel is highlighted first: Enter keeps the memo file, and nothing is made.
  std::vector<Step> steps = memo_fields();
  steps.push_back(expect_shown("Memo lone.dbt already create. OVERWRITE ?", {kKeyEnter}));
  EXPECT_EQ(run(1, steps), "");
  EXPECT_EQ(testing::read_file(dbt).size(), 15u);
  EXPECT_TRUE(testing::read_file(dir.file("lone.dbf")).empty());
  // A table without memo fields leaves the memo file alone and asks nothing.
  EXPECT_EQ(run(1, {press({kKeyEnter}), add_field("name", "c", "3"), press({kF2})}),
            dir.file("lone.dbf"));
  table_close(current_area);
  current_area = -1;
  EXPECT_EQ(testing::read_file(dbt).size(), 15u);
  std::remove(dir.file("lone.dbf").c_str());
  // Ok replaces it with the empty one.
  steps = memo_fields();
  steps.push_back(expect_shown("Memo lone.dbt already create. OVERWRITE ?", {kKeyLeft, kKeyEnter}));
  EXPECT_EQ(run(1, steps), dir.file("lone.dbf"));
  table_close(current_area);
  current_area = -1;
  EXPECT_EQ(testing::read_file(dbt).size(), 512u);
  EXPECT_EQ(testing::memo_readers_view(dir.file("lone.dbf")), testing::memo_readers_expect(0, ""));
}

TEST_F(CreateTable, OverwritingATableReplacesItsMemoFileWithoutASecondQuestion) {
  int old = table_create_with_memo(dir.file("t.dbf"), 1,
                                   std::vector<FieldSpec>{field_spec("M", 'M', 10)}.data(), false);
  ASSERT_GE(old, 0);
  table_close(old);
  testing::write_file(dir.file("t.dbt"), std::string(1024, 'x'));
  table_path = dir.file("t.dbf");
  // Cancel is offered first: Left, then Enter, takes Ok.
  EXPECT_EQ(run(1, {expect_shown("Base t.dbf already create. OVERWRITE ?", {kKeyLeft, kKeyEnter}),
                    add_field("text", "m", ""), press({kF2})}),
            table_path);
  table_close(current_area);
  current_area = -1;
  EXPECT_EQ(testing::read_file(dir.file("t.dbt")).size(), 512u);
  // Replaced by a table without memo fields, the old memo file goes with its table.
  EXPECT_EQ(run(1, {press({kKeyLeft, kKeyEnter}), add_field("name", "c", "3"), press({kF2})}),
            table_path);
  table_close(current_area);
  current_area = -1;
  EXPECT_FALSE(file_exists(dir.file("t.dbt")));
}

TEST_F(CreateTable, AMemoFileThatCannotBeMadeLeavesNoTableAndSaysWhy) {
  int old = table_create(dir.file("old.dbf"), 1,
                         std::vector<FieldSpec>{field_spec("A", 'C', 1)}.data(), false);
  ASSERT_GE(old, 0);
  current_area = static_cast<int16_t>(old);
  ASSERT_EQ(mkdir(dir.file("x.dbt").c_str(), 0755), 0);
  table_path = dir.file("x");
  EXPECT_EQ(run(1, {press({kKeyEnter}), add_field("text", "m", ""), press({kF2}),
                    [] {
                      // The short name, and why on the next line.
                      EXPECT_EQ(testing::screen_text(11, 30, 16), " Error creating ");
                      EXPECT_EQ(testing::screen_text(12, 35, 5), "x.dbf");
                      EXPECT_EQ(testing::screen_text(13, 31, 14), "Is a directory");
                      keys({kKeyEnter});
                    }}),
            "");
  EXPECT_TRUE(testing::read_file(dir.file("x.dbf")).empty()) << "no table without its memo file";
  WorkArea* wa = table_area(current_area);
  ASSERT_NE(wa, nullptr) << "the previous table is back";
  EXPECT_EQ(std::string(wa->name), dir.file("old.dbf"));
}

// A name typed on the screen is made in UTF-8, and shown in the screen's code page.
TEST_F(CreateTable, ATypedCyrillicNameIsMadeInUtf8) {
  const std::string typed = dir.file("\341\347\245\342\240");  // "счета" as typed
  std::string made = run(2, {[typed] {
                               type_text(typed);
                               keys({kKeyEnter});
                             },
                             expect_shown(" CREATE base \341\347\245\342\240.dbf ?", {kKeyEnter}),
                             add_field("sum", "n", "8"), press({kF2})});
  EXPECT_EQ(made, dir.file("\321\201\321\207\320\265\321\202\320\260.dbf"));
  EXPECT_FALSE(testing::read_file(made).empty());
}

class EditStructure : public CreateTable {
 protected:
  void SetUp() override {
    CreateTable::SetUp();
    std::vector<FieldSpec> fields = {field_spec("NAME", 'C', 10), field_spec("AMT", 'N', 8, 2),
                                     field_spec("NOTE", 'C', 5)};
    int area = table_create(dir.file("t.dbf"), 3, fields.data(), false);
    ASSERT_GE(area, 0);
    testing::set_record(area, " Alpha        12.99hello");
    ASSERT_EQ(table_write_record(area, 0), 0);
    testing::set_record(area, " Beta         -0.50world");
    ASSERT_EQ(table_write_record(area, 0), 0);
    current_area = static_cast<int16_t>(area);
    path = dir.file("t.dbf");
  }
  std::string path;
};

TEST_F(EditStructure, AnEditedStructureIsHandedToChangeStructure) {
  std::string r =
      run(3, {expect_shown(" Edit structure ", {}),
              expect_shown("2   Amt         Numeric       8      2", {kKeyDown, kKeyDel}),
              press({kKeyEnter}),  // the dialog on Note, now row 2
              press({kKeyEnter, kKeyEnter}),
              [] {
                type_text("9");
                keys({kKeyEnter, kKeyEnter, kF2});
              },
              expect_shown(" CHANGE T.DBF?", {kKeyLeft, kKeyEnter})});
  EXPECT_EQ(r, "OK");
  WorkArea* wa = table_area(current_area);
  ASSERT_NE(wa, nullptr);
  ASSERT_EQ(wa->field_count, 2);
  EXPECT_STREQ(wa->fields[1].name, "NOTE");
  EXPECT_EQ(wa->fields[1].length, 9);
  table_close(current_area);
  EXPECT_EQ(dbfread_fields(path), "F NAME C 10 0\nF NOTE C 9 0\nL Alpha|hello\nL Beta|world\n");
}

TEST_F(EditStructure, NoChangeEscAndARefusedQuestionLeaveTheFile) {
  auto before = testing::read_file(path);
  EXPECT_EQ(run(3, {press({kF2})}), "OK") << "nothing to do: no question";
  EXPECT_EQ(run(3, {press({kKeyDel, kKeyEsc})}), "");
  EXPECT_EQ(run(3, {press({kKeyDel, kF2}), expect_shown(" CHANGE T.DBF?", {kKeyEnter})}), "OK")
      << "Cancel is highlighted first";
  EXPECT_EQ(run(3, {press({kKeyDel, kKeyDel, kKeyDel, kF2}),
                    expect_shown("A table needs at least one field!", {kKeyEnter})}),
            "");
  table_close(current_area);
  current_area = -1;
  EXPECT_EQ(testing::read_file(path), before);
}

TEST_F(EditStructure, AReadOnlyTableIsNotEdited) {
  // As the engine marks a file it could open for reading only (a user who may write
  // anyway, such as root, would not see the permission bits).
  table_area(current_area)->read_only = 1;
  EXPECT_EQ(run(3, {expect_shown("Table is read only!", {kKeyEnter})}), "");
  EXPECT_FALSE(testing::screen_shows(" Edit structure "));
}

// "/N" through the program's start-up, in this process, on the headless screen.
class CreateSwitch : public CreateTable {
 protected:
  std::string start(std::vector<std::string> args, std::vector<Step> steps) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    size_t n = steps.size();
    // The program's settings are looked for here, not in the user's own directory.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    testing::set_steps(std::move(steps));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = kovu_main(static_cast<int>(argv.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::steps_run(), n) << "every step ran";
    testing::clear_steps();
    EXPECT_EQ(status, 0);
    return out;
  }
};

TEST_F(CreateSwitch, WithAName) {
  std::string path = dir.file("NEW.DBF");
  start({"kovu", "/N", path},
        {expect_shown(" CREATE base NEW.DBF ?", {kKeyEnter}),
         expect_shown("\315 <Ins> \315 <Del> \315 <Enter> \315 <F2 - save> \315", {}),
         add_field("code", "C", "4"), add_field("qty", "N", "5"), press({kF2})});
  EXPECT_EQ(create_mode, 1);
  EXPECT_EQ(dbfread_fields(path), "F CODE C 4 0\nF QTY N 5 0\n");
}

TEST_F(CreateSwitch, WithoutAName) {
  std::string typed = dir.file("asked");
  start({"kovu", "/n"}, {[typed] {
                           EXPECT_TRUE(screen_shows(" Create database (.DBF) "));
                           type_text(typed);
                           keys({kKeyEnter, kKeyEnter});
                         },
                         add_field("flag", "l", ""), press({kF2})});
  EXPECT_EQ(dbfread_fields(dir.file("asked.dbf")), "F FLAG L 1 0\n");
  // Esc at the name: nothing is made and the program ends.
  start({"kovu", "/N"}, {press({kKeyEsc})});
}

// A table named on the command line that cannot be opened: the " Exit " box says what
// and, on the next line, why; the UTF-8 name in the screen's code page.
TEST_F(CreateSwitch, ARefusedTableShowsWhyInTheExitBox) {
  testing::write_file(dir.file("\321\201\321\207\320\265\321\202\320\260.dbf"), std::string());
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Looked at after the run: failures inside it would go to the captured output.
  std::string title, what, why;
  start({"kovu", "\321\201\321\207\320\265\321\202\320\260.dbf"},
        {[&] {
          title = testing::screen_text(11, 35, 6);
          what = testing::screen_text(12, 26, 24);
          why = testing::screen_text(13, 23, 30);
          keys({kKeyEnter});
        }});
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(title, " Exit ");
  EXPECT_EQ(what, "Error opening \341\347\245\342\240.dbf!");
  EXPECT_EQ(why, "not a table: the file is empty");
}

TEST_F(CreateSwitch, AMemoFieldBringsItsMemoFile) {
  std::string path = dir.file("MEMO.DBF");
  start({"kovu", "/N", path}, {press({kKeyEnter}), add_field("code", "C", "4"),
                               add_field("notes", "M", ""), press({kF2})});
  EXPECT_TRUE(file_exists(dir.file("MEMO.DBT")));
  EXPECT_EQ(testing::memo_readers_view(path), testing::memo_readers_expect(0, ""));
}

// Ctrl-F1 on the main screen: a name typed in Cyrillic, a memo field; the new table
// comes up with its UTF-8 name on the title line, in the screen's code page, and with
// its memo file that the independent readers open.
TEST_F(CreateTable, CtrlF1MakesTheTableWithItsMemoFileAndShowsItsName) {
  int old = table_create(dir.file("start.dbf"), 1,
                         std::vector<FieldSpec>{field_spec("A", 'C', 1)}.data(), false);
  ASSERT_GE(old, 0);
  table_close(old);
  const std::string shown = "\341\347\245\342\240.dbf";  // "счета.dbf" on the screen
  std::string title;
  testing::LoopRun run = testing::run_main_screen(
      dir.file("start.dbf"), 0,
      {press({kKeyCtrlF1}),
       [this] {
         EXPECT_TRUE(screen_shows(" Create database (.DBF) "));
         type_text(dir.file("\341\347\245\342\240"));
         keys({kKeyEnter});
       },
       expect_shown(" CREATE base " + shown + " ?", {kKeyEnter}), add_field("name", "c", "8"),
       add_field("notes", "m", ""), press({kF2}),
       [&] {
         title = testing::row_text(0, 18, 31);
         keys({kKeyF10});
       }});
  EXPECT_EQ(run.starved, 0);
  const std::string made = dir.file("\321\201\321\207\320\265\321\202\320\260.dbf");
  std::string path_shown = title_path_text(made);
  EXPECT_EQ(title.substr(0, path_shown.size()), path_shown);
  EXPECT_EQ(path_shown.substr(path_shown.size() - shown.size()), shown);
  EXPECT_EQ(testing::memo_readers_view(made), testing::memo_readers_expect(0, ""));
  EXPECT_TRUE(file_exists(dir.file("\321\201\321\207\320\265\321\202\320\260.dbt")));
}

}  // namespace
}  // namespace kovu
