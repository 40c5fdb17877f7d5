// The field dialog: every check as a table of cases, then the dialog driven by keys on
// the headless screen — a row added, a type that sets the width, a refused value that
// keeps the cursor, Esc that leaves the row as it was, the changes of a table's row
// recomputed, and the full field table.
#include "structure/field_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/screen.h"
#include "kit/input_field.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "structure/field_table.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"

namespace kovu {
namespace {

using testing::keys;
using testing::screen_shows;
using testing::type_text;

std::string name10(const char* s) {
  std::string n(s);
  n.resize(10, ' ');
  return n;
}

TEST(FieldChecks, Names) {
  field_table_reset();
  field_table_set(1, "Amount", 'N', 10, 2);
  field_table_set(2, "Born", 'D', 8, 0);
  // Rows 1 and 2 are fields, row 3 the empty row: a list of 3 rows.
  struct Case {
    const char* name;
    int row;
    int expected;
  } cases[] = {
      {"Amount", 3, kNameDuplicate},
      {"AMOUNT", 3, kNameDuplicate},
      {"amount", 1, kFieldOk},
      {"Amount", 2, kNameDuplicate},
      {"Price", 3, kFieldOk},
      {"X_1", 3, kFieldOk},
      {"1stField", 3, kNameFirstCharacter},
      {"_ID", 3, kNameFirstCharacter},
      {"A-B", 3, kNameCharacter},
      {"A.B", 3, kNameCharacter},
      {"A\\B", 3, kNameCharacter},
      {"Q?", 3, kNameCharacter},
      {"A B", 3, kNameCharacter},
      {"Ab[1]", 3, kNameCharacter},
      {"Na\x80me", 3, kNameCharacter},
      {"", 3, kNameBlank},
      {" Lead", 3, kFieldOk},  // passes; the row is dropped before creating
      {"ABCDEFGHIJ", 3, kFieldOk},
  };
  for (const Case& c : cases)
    EXPECT_EQ(field_name_check(name10(c.name).c_str(), c.row, 3), c.expected) << c.name;
  char name[11] = "aMOUNT    ";
  field_name_case(name);
  EXPECT_STREQ(name, "Amount    ");
}

TEST(FieldChecks, TypesWidthsAndDecimals) {
  for (char t : std::string("LMNFCDlmnfcd")) {
    char type = t;
    EXPECT_EQ(field_type_check(&type), kFieldOk) << t;
    EXPECT_EQ(type, t & ~0x20) << "upper-cased";
  }
  for (char t : std::string(" XI0")) {
    char type = t;
    EXPECT_EQ(field_type_check(&type), kTypeUnknown) << t;
  }
  struct Width {
    char type;
    int width;
    bool ok;
  } widths[] = {{'C', 998, true}, {'C', 999, false}, {'C', 1, true},  {'C', 0, false},
                {'N', 18, true},  {'N', 19, false},  {'F', 18, true}, {'F', 19, false},
                {'L', 1, true},   {'L', 2, false},   {'D', 8, true},  {'D', 7, false},
                {'M', 10, true},  {'M', 9, false},   {'N', -1, false}};
  for (const Width& w : widths)
    EXPECT_EQ(field_width_check(w.type, w.width) == kFieldOk, w.ok) << w.type << w.width;
  struct Decimals {
    char type;
    int width, decimals;
    bool ok;
  } decimals[] = {{'N', 5, 0, true},   {'N', 5, 1, true},  {'N', 5, 3, true},   {'N', 5, 4, false},
                  {'N', 5, 5, false},  {'F', 10, 8, true}, {'F', 10, 9, false}, {'N', 2, 1, false},
                  {'C', 10, 1, false}, {'C', 10, 0, true}, {'D', 8, 2, false},  {'L', 1, 0, true},
                  {'M', 10, 1, false}};
  for (const Decimals& d : decimals)
    EXPECT_EQ(field_decimals_check(d.type, d.width, d.decimals) == kFieldOk, d.ok)
        << d.type << d.width << "." << d.decimals;
}

class FieldDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    insert_mode = 0;  // the form-wide state outlives a test
    field_table_reset();
    bells = headless_bells();
  }
  void TearDown() override { testing::clear_steps(); }
  int run(StructureRows& rows, std::vector<testing::Step> steps, const FieldDesc* table = nullptr,
          int table_count = 0) {
    testing::set_steps(std::move(steps));
    added = false;
    int r = field_dialog(0x3F, rows, table, table_count, &added);
    EXPECT_EQ(headless_starved(), 0) << "the dialog asked for more input than scripted";
    return r;
  }
  int bells_rung() const { return headless_bells() - bells; }
  bool added = false;
  int bells = 0;
};

TEST_F(FieldDialog, TheEmptyRowBecomesAField) {
  StructureRows rows;  // only the empty row
  int r = run(rows, {[] {
                EXPECT_TRUE(screen_shows("Field number 1"));
                EXPECT_TRUE(screen_shows("    Name :"));
                EXPECT_TRUE(screen_shows("Decimals :"));
                type_text("AMOUNT");
                keys({kKeyEnter});
                type_text("n");
                keys({kKeyEnter});
                type_text("10");
                keys({kKeyEnter});
                type_text("2");
                keys({kKeyEnter});
              }});
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(added);
  EXPECT_EQ(rows.count, 2);
  EXPECT_EQ(rows.current, 2);
  EXPECT_STREQ(field_table[1].name, "Amount    ");
  EXPECT_EQ(field_table[1].type, 'N');
  EXPECT_EQ(field_table[1].length, 10);
  EXPECT_EQ(field_table[1].decimals, 2);
  EXPECT_EQ(field_origin[1].changes, kNewField);
  EXPECT_EQ(field_table[2].name[0], ' ') << "the new empty row";
  EXPECT_EQ(field_table[2].length, 0);
  EXPECT_EQ(bells_rung(), 0);
}

TEST_F(FieldDialog, TypeDSetsTheWidthTo8) {
  StructureRows rows;
  int r = run(rows, {[] {
                       type_text("Born");
                       keys({kKeyEnter});
                       type_text("d");
                       keys({kKeyEnter});
                     },
                     [] {
                       // The cursor is on the width, which now shows 8.
                       EXPECT_EQ(testing::screen_text(15, 26, 3), "8  ");
                       keys({kKeyEnter, kKeyEnter});
                     }});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(field_table[1].type, 'D');
  EXPECT_EQ(field_table[1].length, 8);
}

TEST_F(FieldDialog, RefusedValuesKeepTheCursorAndRing) {
  field_table_set(1, "Amount", 'N', 10, 2);
  StructureRows rows{2, 2};
  // A duplicate name, an unknown type, a too-wide character field, too many decimals.
  int r = run(rows, {[] {
                       type_text("AMOUNT");
                       keys({kKeyEnter});
                     },
                     [this] {
                       EXPECT_EQ(bells_rung(), 1) << "duplicate refused";
                       EXPECT_EQ(display_cursor().row, 13) << "still on the name";
                       keys({kKeyHome});
                       type_text("Price ");
                       keys({kKeyEnter});
                       type_text("x");
                       keys({kKeyEnter});
                     },
                     [this] {
                       EXPECT_EQ(bells_rung(), 2) << "type X refused";
                       type_text("c");
                       keys({kKeyEnter});
                       type_text("999");
                       keys({kKeyEnter});
                     },
                     [this] {
                       EXPECT_EQ(bells_rung(), 3) << "width 999 refused";
                       keys({kKeyHome});
                       type_text("998");
                       keys({kKeyEnter});
                       type_text("1");
                       keys({kKeyEnter});
                     },
                     [this] {
                       EXPECT_EQ(bells_rung(), 4) << "decimals of a character field";
                       keys({kKeyHome});
                       type_text("0");
                       keys({kKeyEnter});
                     }});
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(field_table[2].name, "Price     ");
  EXPECT_EQ(field_table[2].type, 'C');
  EXPECT_EQ(field_table[2].length, 998);
  EXPECT_EQ(field_table[2].decimals, 0);
}

TEST_F(FieldDialog, NumericWidth5TakesDecimalsUpTo3) {
  for (int decimals = 0; decimals <= 4; ++decimals) {
    field_table_reset();
    StructureRows rows;
    std::string d = std::to_string(decimals);
    int before = bells_rung();
    int r = run(rows, {[d] {
                         type_text("Qty");
                         keys({kKeyEnter});
                         type_text("N");
                         keys({kKeyEnter});
                         type_text("5");
                         keys({kKeyEnter});
                         type_text(d);
                         keys({kKeyEnter});
                       },
                       [] { keys({kKeyEsc}); }});
    if (decimals <= 3) {
      EXPECT_EQ(r, 1) << decimals;
      EXPECT_EQ(field_table[1].decimals, decimals);
      EXPECT_EQ(bells_rung(), before);
    } else {
      EXPECT_EQ(r, 0) << "refused, then Esc";
      EXPECT_EQ(bells_rung(), before + 1);
      EXPECT_EQ(rows.count, 1);
    }
  }
}

TEST_F(FieldDialog, EscLeavesTheRowAsItWas) {
  field_table_set(1, "AMOUNT", 'N', 10, 2);
  field_origin[1] = {kLengthChanged, 0};
  const FieldDesc before = field_table[1];
  StructureRows rows{2, 1};
  int r = run(rows, {[] {
                keys({kKeySpace});
                type_text("Other");
                keys({kKeyEnter, kKeySpace});
                type_text("C");
                keys({kKeyEnter, kKeyEsc});
              }});
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(added);
  EXPECT_EQ(std::memcmp(&field_table[1], &before, sizeof before), 0);
  EXPECT_EQ(field_origin[1].changes, kLengthChanged);
  EXPECT_EQ(rows.count, 2);
}

TEST_F(FieldDialog, ChangesOfATableRowAreRecomputed) {
  FieldDesc table[2] = {};
  std::strcpy(table[0].name, "AMOUNT");
  table[0].type = 'N';
  table[0].length = 10;
  table[0].decimals = 2;
  std::strcpy(table[1].name, "NOTE");
  table[1].type = 'C';
  table[1].length = 20;
  struct Case {
    int row;
    std::vector<uint16_t> keys;
    int16_t changes;
  } cases[] = {
      // Enter through: the name is only rewritten as Amount, which is no change.
      {1, {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter}, 0},
      {1, {kKeyEnter, kKeyEnter, '1', '2', kKeyEnter, kKeyEnter}, kLengthChanged},
      {2, {'T', 'e', 'x', 't', kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter}, kNameChanged},
      {1, {kKeyEnter, 'F', kKeyEnter, kKeyEnter, kKeyEnter}, kTypeChanged},
      {1, {kKeyEnter, kKeyEnter, kKeyEnter, '3', kKeyEnter}, kDecimalsChanged},
  };
  for (const Case& c : cases) {
    field_table_reset();
    field_table_set(1, "AMOUNT", 'N', 10, 2);
    field_table_set(2, "NOTE", 'C', 20, 0);
    field_origin[1] = {0, 0};
    field_origin[2] = {0, 1};
    StructureRows rows{3, c.row};
    std::vector<uint16_t> k = c.keys;
    int r = run(rows, {[k] {
                  for (uint16_t key : k) headless_push_key(key);
                }},
                table, 2);
    EXPECT_EQ(r, 1) << c.row;
    EXPECT_EQ(field_origin[c.row].changes, c.changes) << c.row;
    EXPECT_EQ(rows.count, 3);
  }
}

TEST_F(FieldDialog, AFormEndedEarlyIsCheckedAsAWhole) {
  StructureRows rows;
  // Ctrl-W from the name leaves the type blank: the form comes back with a bell.
  int r = run(rows, {[] {
                       type_text("Price");
                       keys({kKeyCtrlW});
                     },
                     [this] {
                       EXPECT_EQ(bells_rung(), 1);
                       EXPECT_TRUE(screen_shows("Field number 1"));
                       keys({kKeyEnter});
                       type_text("L");
                       keys({function_key(2, 0)});
                     }});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(field_table[1].type, 'L');
  EXPECT_EQ(field_table[1].length, 1);
}

TEST_F(FieldDialog, NoRowIsAddedPastTheFieldTable) {
  for (int row = 1; row <= kMaxStructureFields; ++row)
    field_table_set(row, ("F" + std::to_string(row)).c_str(), 'C', 1, 0);
  StructureRows rows{kMaxStructureFields + 1, kMaxStructureFields + 1};
  int r = run(rows, {[] {
                EXPECT_TRUE(screen_shows("No more than 255 fields!"));
                keys({kKeyEnter});
              }});
  EXPECT_EQ(r, 0);
  EXPECT_EQ(rows.count, kMaxStructureFields + 1);
  EXPECT_FALSE(added);
}

}  // namespace
}  // namespace kovu
