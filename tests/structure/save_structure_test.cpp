// "Save structure as": the exact text lines, the text read back through the
// description reader into the same structure, the structure table as an independent
// reader sees it, and the command's questions answered on the headless screen.
#include "structure/save_structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/table.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "structure/structure_text.h"
#include "support/headless_screen.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::TempDir;


const FieldSpec kFields[] = {testing::field_spec("NAME", 'C', 20),   testing::field_spec("AMOUNT", 'N', 10, 2),
                             testing::field_spec("BORN", 'D', 8),    testing::field_spec("OK", 'L', 1),
                             testing::field_spec("NOTE", 'M', 10),   testing::field_spec("RATE", 'F', 9, 3),
                             testing::field_spec("LONGTEXT", 'C', 1200), testing::field_spec("ABCDEFGHIJ", 'N', 19, 0)};
constexpr int kFieldCount = 8;

std::string text_of(const std::string& path) {
  auto bytes = testing::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

class SaveStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    area = table_create(dir.file("clients.dbf"), kFieldCount, kFields, true);
    ASSERT_GE(area, 0);
    current_area = static_cast<int16_t>(area);
  }
  void TearDown() override {
    headless_set_idle_hook(nullptr);
    engine_shutdown();
    current_area = -1;
  }
  TempDir dir;
  int area = -1;
};

TEST_F(SaveStructure, TextLinesHaveTheExactLayout) {
  std::string expected = "\n  =  " + dir.file("clients.dbf") + " Structure ;\n\n" +
                         "    1. NAME         C   20     ;\n"
                         "    2. AMOUNT       N   10   2 ;\n"
                         "    3. BORN         D   8      ;\n"
                         "    4. OK           L   1      ;\n"
                         "    5. NOTE         M   10     ;\n"
                         "    6. RATE         F   9    3 ;\n"
                         "    7. LONGTEXT     C   1200   ;\n"
                         "    8. ABCDEFGHIJ   N   19   0 ;\n";
  EXPECT_EQ(structure_text(area), expected);
  // The example line, piece by piece: 4 blanks, 2, a point, a blank, AMOUNT and 5
  // blanks, 2 blanks, N, 3 blanks, 10 and 2 blanks, a blank, 2 and a blank, ";".
  EXPECT_NE(expected.find(std::string(4, ' ') + "2. AMOUNT" + std::string(5 + 2, ' ') + "N" +
                          std::string(3, ' ') + "10" + std::string(2 + 1, ' ') + "2 ;\n"),
            std::string::npos);
}

TEST_F(SaveStructure, TextReadsBackIntoTheSameStructure) {
  ASSERT_EQ(write_structure_text(area, dir.file("clients.str"), kTextNew), 0);
  std::string text = text_of(dir.file("clients.str"));
  StructureDescription d = structure_parse(text.data(), text.size());
  EXPECT_EQ(d.path, dir.file("clients"));
  // A description gives character fields at most 999 wide, so the 1200-wide one is
  // the only field that does not come back.
  ASSERT_EQ(d.fields.size(), static_cast<size_t>(kFieldCount - 1));
  for (int i = 0, k = 0; i < kFieldCount; ++i) {
    if (i == 6) continue;
    EXPECT_STREQ(d.fields[k].name, kFields[i].name) << i;
    EXPECT_EQ(d.fields[k].type, kFields[i].type) << i;
    EXPECT_EQ(d.fields[k].length, kFields[i].length) << i;
    EXPECT_EQ(d.fields[k].decimals, kFields[i].decimals) << i;
    ++k;
  }
  // Through the whole "/S" job, with the old table moved out of the way.
  table_close(area);
  std::rename(dir.file("clients.dbf").c_str(), dir.file("old.dbf").c_str());
  ::testing::internal::CaptureStdout();
  std::string created = create_from_description_file(dir.file("clients.str"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Database succesfully created.\n");
  ASSERT_EQ(created, dir.file("clients.dbf"));
  int made = table_open(created);
  ASSERT_GE(made, 0);
  WorkArea* wa = table_area(made);
  ASSERT_EQ(wa->field_count, kFieldCount - 1);
  for (int i = 0, k = 0; i < kFieldCount; ++i) {
    if (i == 6) continue;
    EXPECT_STREQ(wa->fields[k].name, kFields[i].name);
    EXPECT_EQ(wa->fields[k].type, kFields[i].type);
    EXPECT_EQ(wa->fields[k].length, kFields[i].length);
    EXPECT_EQ(wa->fields[k].decimals, kFields[i].decimals);
    ++k;
  }
  area = -1;
}

TEST_F(SaveStructure, StructureTableAsAnIndependentReaderSeesIt) {
  ASSERT_EQ(write_structure_table(area, dir.file("~lients")), 0);
  EXPECT_EQ(engine().selected_area, area);
  std::string out;
  int status = testing::run_command(
      "/usr/bin/python3 -c \"import dbfread\n"
      "t = dbfread.DBF('" + dir.file("~lients.dbf") + "')\n"
      "print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n"
      "for r in t: print('|'.join(repr(v) for v in r.values()))\" 2>&1",
      &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "FIELD_NAME:C:11:0 FIELD_TYPE:C:1:0 FIELD_LEN:N:3:0 FIELD_DEC:N:3:0 COMMENT:C:60:0\n"
            "'NAME'|'C'|20|0|'1'\n"
            "'AMOUNT'|'N'|10|2|'2'\n"
            "'BORN'|'D'|8|0|'3'\n"
            "'OK'|'L'|1|0|'4'\n"
            "'NOTE'|'M'|10|0|'5'\n"
            "'RATE'|'F'|9|3|'6'\n"
            "'LONGTEXT'|'C'|176|4|'7'\n"
            "'ABCDEFGHIJ'|'N'|19|0|'8'\n");
  // The raw bytes of one record: blank-padded name, right-aligned numbers.
  auto bytes = testing::read_file(dir.file("~lients.dbf"));
  size_t header = 32 * 6 + 1, record = 1 + 11 + 1 + 3 + 3 + 60;
  std::string second(bytes.begin() + header + record, bytes.begin() + header + 2 * record);
  EXPECT_EQ(second, " AMOUNT     N 10  22" + std::string(59, ' '));
}

TEST_F(SaveStructure, NeverWritesOverTheTableItself) {
  auto before = testing::read_file(dir.file("clients.dbf"));
  EXPECT_EQ(write_structure_text(area, dir.file("clients.dbf"), kTextOverwrite), -1);
  EXPECT_EQ(write_structure_text(area, dir.file("clients.dbf"), kTextAppend), -1);
  EXPECT_EQ(write_structure_table(area, dir.file("clients")), -1);
  EXPECT_EQ(testing::read_file(dir.file("clients.dbf")), before);
  EXPECT_EQ(table_area(area) != nullptr, true);
}

TEST(SaveStructureNames, DefaultNamesNeverNameTheTable) {
  EXPECT_EQ(structure_default_name("/x/CLIENTS.DBF", false), "CLIENTS.STR");
  EXPECT_EQ(structure_default_name("/x/CLIENTS.DBF", true), "~LIENTS.DBF");
  EXPECT_EQ(structure_default_name("clients.dbf", false), "clients.str");
  EXPECT_EQ(structure_default_name("clients.dbf", true), "~lients.dbf");
}

// The command on the headless screen. Keys are scripted step by step: each time the
// program waits with nothing scripted, the next step runs.
std::vector<std::function<void()>> steps;
size_t step_at = 0;
void run_step() {
  if (step_at < steps.size()) steps[step_at++]();
}
void keys(std::initializer_list<uint16_t> list) {
  for (uint16_t k : list) headless_push_key(k);
}
bool screen_shows(const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (testing::screen_text(row, 0, 80).find(text) != std::string::npos) return true;
  return false;
}

class SaveStructureCommand : public SaveStructure {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    SaveStructure::SetUp();
    steps.clear();
    step_at = 0;
    headless_set_idle_hook(run_step);
  }
  void run(std::vector<std::function<void()>> script) {
    steps = std::move(script);
    step_at = 0;
    save_structure_as();
    EXPECT_EQ(step_at, steps.size()) << "every step ran";
    EXPECT_EQ(headless_starved(), 0);
  }
};

TEST_F(SaveStructureCommand, TextCreatedThenAppendedOverwrittenOrLeft) {
  const std::string path = dir.file("clients.str");
  const std::string one = structure_text(area);
  auto text_choice = [] { keys({kKeyLeft, kKeyEnter}); };  // Text, left of Base
  auto take_default = [] {
    EXPECT_TRUE(screen_shows(" Create structure file "));
    EXPECT_TRUE(screen_shows(" Enter structure filename:"));
    EXPECT_TRUE(screen_shows("clients.str"));
    keys({kKeyEnter});
  };
  run({text_choice, take_default, [] {
         EXPECT_TRUE(screen_shows(" Structure to file "));
         keys({kKeyEnter});
       }});
  EXPECT_EQ(text_of(path), one);

  auto question = [](std::initializer_list<uint16_t> answer) {
    return [answer] {
      EXPECT_TRUE(screen_shows("File clients.str already exist!"));
      EXPECT_TRUE(screen_shows("Append     Overwrite        Cancel"));
      keys(answer);
    };
  };
  auto ok = [] { keys({kKeyEnter}); };
  run({text_choice, take_default, question({kKeyEnter}), ok});  // Append, highlighted first
  EXPECT_EQ(text_of(path), one + one);
  run({text_choice, take_default, question({kKeyRight, kKeyEnter}), ok});  // Overwrite
  EXPECT_EQ(text_of(path), one);
  run({text_choice, take_default, question({kKeyRight, kKeyRight, kKeyEnter})});  // Cancel
  run({text_choice, take_default, question({kKeyEsc})});
  run({text_choice, [] { keys({kKeyEsc}); }});
  run({[] { keys({kKeyEsc}); }});
  EXPECT_EQ(text_of(path), one);
}

TEST_F(SaveStructureCommand, BaseCreatedThenOverwrittenOnlyAfterOk) {
  const std::string path = dir.file("~lients.dbf");
  auto base_choice = [] { keys({kKeyEnter}); };  // Base is highlighted first
  auto take_default = [] {
    EXPECT_TRUE(screen_shows("~lients.dbf"));
    keys({kKeyEnter});
  };
  run({base_choice, take_default, [] {
         EXPECT_TRUE(screen_shows(" File ~lients.dbf succesfully created "));
         keys({kKeyEnter});
       }});
  auto made = testing::read_file(path);
  ASSERT_EQ(made.size(), 32u * 6 + 2 + kFieldCount * 79u);
  testing::write_file(path, std::string("not a table"));
  auto question = [](std::initializer_list<uint16_t> answer) {
    return [answer] {
      EXPECT_TRUE(screen_shows(" File ~lients.dbf already exist! "));
      EXPECT_TRUE(screen_shows("Overwrite ~lients.dbf?"));
      keys(answer);
    };
  };
  run({base_choice, take_default, question({kKeyEnter})});  // Cancel highlighted first
  EXPECT_EQ(text_of(path), "not a table");
  run({base_choice, take_default, question({kKeyLeft, kKeyEnter}), [] { keys({kKeyEnter}); }});
  EXPECT_EQ(testing::read_file(path), made);
}

// A file that cannot be made says why on the line after the box's own text.
TEST_F(SaveStructureCommand, FailuresSayWhy) {
  ASSERT_EQ(mkdir(dir.file("~lients.dbf").c_str(), 0755), 0);
  std::string what, why;
  run({[] { keys({kKeyEnter}); }, [] { keys({kKeyEnter}); },
       [&] {
         what = testing::screen_text(12, 15, 46);
         why = testing::screen_text(13, 15, 46);
         keys({kKeyEnter});
       }});
  EXPECT_NE(what.find("Error creating ~lients.dbf!"), std::string::npos) << what;
  EXPECT_NE(why.find("Is a directory"), std::string::npos) << why;
}

// The default name of a table named in UTF-8 shows in the screen's code page and, left
// as it is, makes the file under the table's own spelling.
TEST_F(SaveStructureCommand, AUtf8NameKeepsItsSpelling) {
  int other = table_create(dir.file("M\303\274ller.dbf"), kFieldCount, kFields, true);
  ASSERT_GE(other, 0);
  current_area = static_cast<int16_t>(other);
  std::string done;
  run({[] { keys({kKeyLeft, kKeyEnter}); },
       [] {
         EXPECT_TRUE(screen_shows("M?ller.str"));
         keys({kKeyEnter});
       },
       [&] {
         done = testing::screen_text(12, 15, 46);
         keys({kKeyEnter});
       }});
  EXPECT_NE(done.find("Created "), std::string::npos) << done;
  EXPECT_EQ(text_of(dir.file("M\303\274ller.str")), structure_text(other));
}

}  // namespace
}  // namespace kovu
