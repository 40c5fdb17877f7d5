// The field list: its keys in every mode as tables of cases, the marks and the shown
// fields rebuilt from them, the rows as drawn, the numeric-only picks, and the
// structure modes' Ins, Del, the empty last row, the limits and the bottom-line zones.
#include "structure/field_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/table.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "structure/field_dialog.h"
#include "structure/field_table.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::keys;
using testing::screen_shows;
using testing::screen_text;
using testing::type_text;

constexpr uint16_t kF2 = function_key(2, 0);

std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The standard window, rows 4-20 and columns 11-67: list rows on screen rows 9 to 17,
// text from column 16, the marks in columns 15 and 62.
constexpr int kFirstRow = 9, kTextCol = 16;

std::vector<FieldSpec> twelve_fields() {
  std::vector<FieldSpec> f = {field_spec("NAME", 'C', 20), field_spec("AMOUNT", 'N', 10, 2),
                              field_spec("BORN", 'D', 8),  field_spec("OK", 'L', 1),
                              field_spec("NOTE", 'M', 10), field_spec("RATE", 'F', 9, 3)};
  for (int i = 7; i <= 12; ++i) f.push_back(field_spec(("X" + std::to_string(i)).c_str(), 'C', 5));
  return f;
}

class FieldList : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    insert_mode = 0;  // the form-wide state outlives a test
    create_mode = 0;
    std::memset(marks, 0, sizeof marks);
    rebuilds = 0;
    FieldDisplay display;
    display.marks = marks;
    display.mark_capacity = kMarks;
    display.rebuild = [](void* self) { ++static_cast<FieldList*>(self)->rebuilds; };
    display.context = this;
    field_list_connect(display);
  }
  void TearDown() override {
    testing::clear_steps();
    field_list_connect(FieldDisplay{});
    engine_shutdown();
    current_area = -1;
    create_mode = 0;
  }
  void open_table(const std::vector<FieldSpec>& fields, const char* name = "t.dbf") {
    int area = table_create(dir.file(name), static_cast<int>(fields.size()), fields.data(), false);
    ASSERT_GE(area, 0);
    current_area = static_cast<int16_t>(area);
  }
  int run(int mode, std::vector<testing::Step> steps, const char* title = " Select Field: ") {
    size_t n = steps.size();
    testing::set_steps(std::move(steps));
    int r = field_list_standard(title, mode);
    EXPECT_EQ(testing::steps_run(), n) << "every step ran";
    EXPECT_EQ(headless_starved(), 0) << "the list asked for more input than scripted";
    testing::clear_steps();
    return r;
  }
  int run_keys(int mode, std::vector<uint16_t> k) {
    return run(mode, {[k] {
                 for (uint16_t key : k) headless_push_key(key);
               }});
  }
  static constexpr int kMarks = 513;
  uint8_t marks[kMarks];
  int rebuilds = 0;
  testing::TempDir dir;
};

TEST_F(FieldList, PickModeKeys) {
  open_table(twelve_fields());
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int result;
  } cases[] = {
      {"Enter on the first", {kKeyEnter}, 1},
      {"Down Down", {kKeyDown, kKeyDown, kKeyEnter}, 3},
      {"Up at the top stays", {kKeyUp, kKeyEnter}, 1},
      {"End", {kKeyEnd, kKeyEnter}, 12},
      {"Ctrl-PgDn", {kKeyCtrlPgDn, kKeyEnter}, 12},
      {"End Home", {kKeyEnd, kKeyHome, kKeyEnter}, 1},
      {"End Ctrl-PgUp", {kKeyEnd, kKeyCtrlPgUp, kKeyEnter}, 1},
      {"PgDn moves a page of 9", {kKeyPgDn, kKeyEnter}, 10},
      {"PgDn twice stops at the last", {kKeyPgDn, kKeyPgDn, kKeyEnter}, 12},
      {"PgDn PgUp", {kKeyPgDn, kKeyPgUp, kKeyEnter}, 1},
      {"Down past the end stays", {kKeyEnd, kKeyDown, kKeyEnter}, 12},
      {"Space marks nothing here", {kKeySpace, kKeyDown, kKeyEnter}, 2},
      {"F2 leaves without a choice", {kKeyDown, kF2}, -1},
      {"Esc", {kKeyDown, kKeyEsc}, -1},
      {"Ins and Del do nothing", {kKeyIns, kKeyDel, kKeyEnter}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_keys(kListPick, c.keys), c.result) << c.what;
    EXPECT_EQ(field_list_chosen, c.result > 0 ? c.result : 0) << c.what;
  }
  for (int i = 0; i < kMarks; ++i) EXPECT_EQ(marks[i], 0) << "mode 4 never marks";
  EXPECT_EQ(rebuilds, static_cast<int>(std::size(cases)));
}

TEST_F(FieldList, InformationModeMarksDecideTheResult) {
  open_table(twelve_fields());
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int result;
    std::vector<int> marked;  // afterwards
  } cases[] = {
      {"no marks: the field's number", {kKeyDown, kKeyDown, kKeyEnter}, 3, {}},
      {"F2 is Enter", {kKeyDown, kF2}, 2, {}},
      {"two marked, the second chosen", {kKeySpace, kKeyDown, kKeySpace, kKeyEnter}, 2, {1, 2}},
      {"the chosen one alone is marked", {kKeyDown, kKeyDown, kKeySpace, kKeyEnter}, 1, {3}},
      {"an unmarked choice is not shown", {kKeySpace, kKeyDown, kKeyEnter}, -2, {1}},
      {"Space twice unmarks", {kKeySpace, kKeySpace, kKeyEnter}, 1, {}},
      {"+ marks the rows in the window",
       {'+', kKeyDown, kKeyEnter},
       2,
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"+ leaves the rows below unmarked",
       {'+', kKeyEnd, kKeyEnter},
       -2,
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"+ on the last page", {kKeyEnd, '+', kKeyEnter}, 9, {4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"- unmarks every field", {'+', kKeyEnd, '+', '-', kKeyEnter}, 12, {}},
      {"Esc keeps the marks", {kKeyDown, kKeySpace, kKeyEsc}, -1, {2}},
  };
  for (const Case& c : cases) {
    std::memset(marks, 0, sizeof marks);
    EXPECT_EQ(run(kListInformation, {[&c] {
                    for (uint16_t key : c.keys) headless_push_key(key);
                  }},
                  " Field Information "),
              c.result)
        << c.what;
    std::vector<int> now;
    for (int i = 1; i < kMarks; ++i)
      if (marks[i]) now.push_back(i);
    EXPECT_EQ(now, c.marked) << c.what;
  }
}

TEST_F(FieldList, MarksGiveTheShownFieldsAndTheirColumns) {
  std::vector<FieldSpec> fields = {field_spec("NAME", 'C', 20), field_spec("AMOUNT", 'N', 4, 1),
                                   field_spec("BORN", 'D', 8), field_spec("OK", 'L', 1),
                                   field_spec("LONGERNAME", 'C', 3)};
  open_table(fields);
  // Through the list: marks on Amount, Born and Longername, then the rebuild.
  std::vector<int32_t> columns;
  int shown = -1;
  struct Rebuild {
    std::vector<int32_t>* columns;
    int* shown;
    uint8_t* marks;
  } rebuild{&columns, &shown, marks};
  FieldDisplay display;
  display.marks = marks;
  display.mark_capacity = kMarks;
  display.context = &rebuild;
  display.rebuild = [](void* context) {
    auto* r = static_cast<Rebuild*>(context);
    WorkArea* wa = table_area(current_area);
    *r->shown = shown_field_columns(wa->fields, wa->field_count, r->marks, kMarks, r->columns);
  };
  field_list_connect(display);
  int result =
      run(kListInformation, {[] {
            keys({kKeyDown, kKeySpace, kKeyDown, kKeySpace, kKeyEnd, kKeySpace, kKeyEnter});
          }});
  EXPECT_EQ(result, 3) << "Longername is the third shown field";
  EXPECT_EQ(shown, 3);
  // Amount: name 6 over length 4; Born: a date is 11 wide; Longername: name 10.
  EXPECT_EQ(columns, (std::vector<int32_t>{0, 8, 21, 33}));

  // The rule alone: no marks shows every field; marks past the capacity count as none.
  std::vector<int32_t> all;
  WorkArea* wa = table_area(current_area);
  uint8_t none[6] = {};
  EXPECT_EQ(shown_field_columns(wa->fields, 5, none, 6, &all), 5);
  EXPECT_EQ(all, (std::vector<int32_t>{0, 22, 30, 43, 47, 59}));
  uint8_t short_marks[3] = {0, 0, 1};  // only field 2 can be marked
  EXPECT_EQ(shown_field_columns(wa->fields, 5, short_marks, 3, &all), 1);
  EXPECT_EQ(all, (std::vector<int32_t>{0, 8}));
}

TEST_F(FieldList, RowsAsDrawn) {
  open_table(twelve_fields());
  marks[2] = 1;
  run(kListInformation,
      {[] {
         EXPECT_TRUE(screen_shows(" Field Information "));
         EXPECT_EQ(screen_text(7, kTextCol, 45), "N   Name        Type          Length Decimals");
         EXPECT_EQ(scr_attr(7, kTextCol), colour(kColourFieldListHeading));
         EXPECT_EQ(screen_text(8, 15, 47), std::string(47, '\304'));
         EXPECT_EQ(screen_text(kFirstRow, kTextCol, 45),
                   padded("1   Name        Character     20", 45));
         EXPECT_EQ(screen_text(kFirstRow + 1, kTextCol, 45),
                   padded("2   Amount      Numeric       10     2", 45));
         EXPECT_EQ(screen_text(kFirstRow + 2, kTextCol, 45),
                   padded("3   Born        Date          8", 45));
         EXPECT_EQ(screen_text(kFirstRow + 5, kTextCol, 45),
                   padded("6   Rate        Float         9      3", 45));
         EXPECT_EQ(scr_attr(kFirstRow, kTextCol), colour(kColourHighlight)) << "the current row";
         EXPECT_EQ(scr_char(kFirstRow + 1, 15), 0x10) << "marked: \x10 before the row";
         EXPECT_EQ(scr_char(kFirstRow + 1, 62), 0x11) << "and \x11 on the right";
         EXPECT_EQ(scr_char(kFirstRow, 15), ' ');
         EXPECT_EQ(scr_char(kFirstRow, 67), 0x18) << "the up arrow on the frame";
         EXPECT_EQ(scr_char(kFirstRow + 8, 67), 0x19);
         EXPECT_EQ(screen_text(kFirstRow + 8, kTextCol, 4), "9   ");
         keys({kKeyEnd});
       },
       [] {
         EXPECT_EQ(screen_text(kFirstRow + 8, kTextCol, 12), "12  X12     ") << "scrolled";
         EXPECT_EQ(screen_text(kFirstRow, kTextCol, 4), "4   ");
         keys({kKeyEsc});
       }},
      " Field Information ");
}

TEST_F(FieldList, ASmallTableShrinksTheWindow) {
  open_table({field_spec("A", 'C', 1), field_spec("B", 'C', 1)});
  run(kListPick, {[] {
        // Two list rows, then the frame three rows below the last.
        EXPECT_EQ(screen_text(10, 16, 5), "2   B");
        EXPECT_EQ(scr_char(13, 11), 0xC8) << "bottom-left corner at row 4 + 2 + 7";
        keys({kKeyEsc});
      }});
}

TEST_F(FieldList, SumAndCalculatorPickOnlyNumbers) {
  open_table(twelve_fields());
  WorkArea* wa = table_area(current_area);
  std::memset(wa->record, ' ', wa->record_length);
  std::memcpy(wa->record + wa->fields[1].offset, "     12.50", 10);
  ASSERT_EQ(table_write_record(current_area, 0), 0);
  ASSERT_EQ(table_go(current_area, 1), 0);
  int r = run(kListSum, {[] { keys({kKeyEnter}); },
                         [] {
                           EXPECT_TRUE(screen_shows("This field is not numeric or float!"));
                           EXPECT_TRUE(screen_shows(" Error "));
                           keys({kKeyEnter});
                         },
                         [] {
                           keys({kKeyDown, kKeyEnter});
                         }});
  EXPECT_EQ(r, 2);
  marks[2] = marks[6] = 1;
  r = run(kListCalculator, {[] { keys({kKeyDown, kKeyEnter}); }});
  EXPECT_EQ(r, 1) << "Amount is the first shown field";
  EXPECT_EQ(field_list_chosen, 2);
  EXPECT_DOUBLE_EQ(field_list_value, 12.5);
  r = run(kListCalculator, {[] { keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kF2}); }});
  EXPECT_EQ(r, 2) << "Rate, the second shown field";
}

// The structure modes on the field table.
class StructureList : public FieldList {
 protected:
  int run_structure(int mode, std::vector<testing::Step> steps) {
    return run(mode, std::move(steps),
               mode == kListInputFields ? " Input fields " : " Edit structure ");
  }
  static testing::Step add_field(const char* name, const char* type, const char* width) {
    std::string n = name, t = type, w = width;
    return [n, t, w] {
      keys({kKeyEnter});  // the dialog on the current row
      type_text(n);
      keys({kKeyEnter});
      type_text(t);
      keys({kKeyEnter});
      type_text(w);
      keys({kKeyEnter, kKeyEnter});
    };
  }
  static std::string row_name(int row) { return std::string(field_table[row].name, 10); }
};

TEST_F(StructureList, InsAndDelKeys) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;  // after typing A and B
    int result;
    std::vector<std::string> names;  // rows 1 .. result
  } cases[] = {
      {"F2", {kF2}, 2, {"A", "B"}},
      {"Ins before B", {kKeyUp, kKeyIns, kF2}, 3, {"A", "", "B"}},
      {"Ins on the empty row does nothing", {kKeyIns, kF2}, 2, {"A", "B"}},
      {"Del of A", {kKeyHome, kKeyDel, kF2}, 1, {"B"}},
      {"Del on the empty row does nothing", {kKeyEnd, kKeyDel, kF2}, 2, {"A", "B"}},
      {"Del twice", {kKeyHome, kKeyDel, kKeyDel, kF2}, 0, {}},
      {"Del twice and once more", {kKeyHome, kKeyDel, kKeyDel, kKeyDel, kKeyIns, kF2}, 0, {}},
      {"Esc saves nothing", {kKeyEsc}, -1, {}},
  };
  for (const Case& c : cases) {
    field_table_reset();
    std::vector<uint16_t> k = c.keys;
    int r =
        run_structure(kListInputFields, {add_field("a", "c", "5"), add_field("B", "N", "3"), [k] {
                                           for (uint16_t key : k) headless_push_key(key);
                                         }});
    EXPECT_EQ(r, c.result) << c.what;
    for (size_t i = 0; i < c.names.size(); ++i) {
      std::string expected = c.names[i];
      expected.resize(10, ' ');
      EXPECT_EQ(row_name(static_cast<int>(i) + 1), expected) << c.what << " row " << i + 1;
    }
    if (c.result == 3) {
      EXPECT_EQ(field_origin[2].changes, kNewField) << "an inserted row is new";
    }
  }
}

TEST_F(StructureList, OnlyTheEmptyRow) {
  field_table_reset();
  EXPECT_EQ(run_structure(kListInputFields, {[] { keys({kKeyDel, kKeyIns, kKeyEnd, kF2}); }}), 0);
  EXPECT_EQ(run_structure(kListInputFields, {[] { keys({kKeyEsc}); }}), -1);
}

TEST_F(StructureList, RowsAndTheBottomLine) {
  field_table_reset();
  run_structure(kListInputFields,
                {add_field("amount", "n", "10"), [] {
                   EXPECT_TRUE(screen_shows(" Input fields "));
                   EXPECT_EQ(screen_text(kFirstRow, kTextCol, 45),
                             padded("1   Amount      Numeric       10", 45));
                   EXPECT_EQ(screen_text(kFirstRow + 1, kTextCol, 4), "2   ");
                   EXPECT_EQ(scr_attr(kFirstRow + 1, kTextCol), colour(kColourHighlight))
                       << "the new empty row is current";
                   EXPECT_NE(screen_text(20, 11, 57)
                                 .find("\315\315\315\315\315\315\315 <Ins> \315\315 <Del> \315\315 "
                                       "<Enter> \315\315\315\315\315\315\315"),
                             std::string::npos);
                   EXPECT_EQ(scr_char(kFirstRow, 15), ' ') << "no marks here";
                   keys({kKeyEsc});
                 }});
  create_mode = 1;
  run_structure(kListInputFields, {[] {
                  EXPECT_NE(screen_text(20, 11, 57)
                                .find("\315 <Ins> \315 <Del> \315 <Enter> \315 <F2 - save> \315"),
                            std::string::npos);
                  keys({kKeyEsc});
                }});
}

TEST_F(StructureList, ClicksOnTheBottomLineGiveTheirKeys) {
  field_table_reset();
  create_mode = 1;
  auto click_word = [](const char* word) {
    int col = static_cast<int>(screen_text(20, 0, 80).find(word));
    ASSERT_GT(col, 0) << word;
    headless_click(20, col + 1);
  };
  int r = run_structure(kListInputFields, {add_field("A", "C", "1"), add_field("B", "C", "1"),
                                           [] { keys({kKeyHome}); }, [&] { click_word("<Del>"); },
                                           [] {
                                             EXPECT_EQ(std::string(field_table[1].name, 1), "B");
                                             headless_click(kFirstRow + 8, 67);  // the down arrow
                                           },
                                           [&] { click_word("<F2 - save>"); }});
  EXPECT_EQ(r, 1);
}

TEST_F(StructureList, EditModeStopsAtTheFieldTableAndTheRecordLength) {
  std::vector<FieldSpec> many;
  for (int i = 1; i <= kMaxStructureFields; ++i)
    many.push_back(field_spec(("F" + std::to_string(i)).c_str(), 'C', 1));
  open_table(many);
  ASSERT_EQ(field_table_fill(current_area), kMaxStructureFields);
  int r =
      run_structure(kListEditStructure, {[] {
                                           keys({kKeyEnd, kKeyEnter});
                                         },
                                         [] {
                                           EXPECT_TRUE(screen_shows("No more than 255 fields!"));
                                           keys({kKeyEnter, kKeyHome, kKeyIns, kF2});
                                         }});
  EXPECT_EQ(r, kMaxStructureFields) << "neither Enter nor Ins added a row";
  EXPECT_EQ(std::string(field_table[1].name, 2), "F1");

  engine_shutdown();
  std::vector<FieldSpec> wide;
  for (int i = 1; i <= 32; ++i)
    wide.push_back(field_spec(("W" + std::to_string(i)).c_str(), 'C', 998));
  open_table(wide, "wide.dbf");
  ASSERT_EQ(field_table_fill(current_area), 32);
  r = run_structure(kListEditStructure,
                    {[] { keys({kKeyEnd}); }, add_field("Extra", "C", "998"), [] { keys({kF2}); },
                     [] {
                       EXPECT_TRUE(screen_shows("A record may not exceed 32767 bytes!"));
                       keys({kKeyEnter, kKeyUp, kKeyDel, kF2});
                     }});
  EXPECT_EQ(r, 32) << "with the extra field taken out again it fits";
}

}  // namespace
}  // namespace kovu

namespace kovu {
namespace {

// Thousands of keys at random (a fixed seed) on a nearly full structure: the list and
// its dialogs never leave a row that breaks a rule, and never reach past the field
// table (the sanitizer build watches the writes).
TEST_F(StructureList, RandomKeysKeepEveryRowValid) {
  std::vector<FieldSpec> many;
  for (int i = 1; i <= kMaxStructureFields - 3; ++i)
    many.push_back(field_spec(("F" + std::to_string(i)).c_str(), 'C', 1));
  open_table(many);
  // Ctrl-Q gives a dialog up and Ctrl-W accepts it; in the list both do nothing.
  const uint16_t pool[] = {kKeyUp,    kKeyDown,  kKeyPgUp,  kKeyPgDn,      kKeyHome,  kKeyEnd,
                           kKeyIns,   kKeyDel,   kKeyEnter, kKeyEnter,     kKeyTab,   kKeyBackspace,
                           kKeySpace, kKeyRight, kKeyLeft,  'a',           'b',       'F',
                           '1',       'N',       'C',       'd',           'L',       'm',
                           '0',       '2',       '9',       '_',           '-',       kKeyEnter,
                           kKeyCtrlQ, kKeyCtrlW, kKeyCtrlQ};
  int touched = 0;
  for (uint32_t seed : {1u, 7u, 42u, 12345u, 99991u, 31337u}) {
    ASSERT_EQ(field_table_fill(current_area), kMaxStructureFields - 3);
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    std::vector<uint16_t> script;
    for (int i = 0; i < 6000; ++i) script.push_back(pool[next() % std::size(pool)]);
    testing::set_steps({[script] {
      for (uint16_t k : script) headless_push_key(k);
    }});
    int r = field_list_standard(" Edit structure ", kListEditStructure);
    testing::clear_steps();
    EXPECT_TRUE(r == -1 || (r >= 0 && r <= kMaxStructureFields)) << r;
    int fields = 0;
    for (int row = 1; row < kFieldTableEntries; ++row) {
      const FieldDesc& f = field_table[row];
      if (field_origin[row].changes != 0) ++touched;
      if (f.name[0] == ' ' || f.name[0] == '\0') continue;
      ++fields;
      EXPECT_EQ(field_row_check(f.name, f.type, f.length, f.decimals, row, kFieldTableEntries),
                kFieldOk)
          << "row " << row << " '" << std::string(f.name, 10) << "' " << f.type << " "
          << f.length << "." << f.decimals;
    }
    EXPECT_LE(fields, kMaxStructureFields);
  }
  EXPECT_GT(touched, 0) << "the keys reached the dialogs and Ins";
}

}  // namespace
}  // namespace kovu
