// The calculator's window on the headless screen: alone (as "/C" runs it) and over a
// table from the main screen (Alt-F3): results, the continuation from the last result,
// errors and the line that cannot show a value, F2 import and F3 export into the file
// (rounded to the field, refused when too long, refused on a read-only table), the
// mouse zones and the help panel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"
#include "tools/calculator.h"

namespace kovu::testing {
namespace {

constexpr uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kAltF3 = 0x6A00;
// Screen rows of the calculator: the title on the frame, the expression, the result.
constexpr int kTitleRow = 9, kLineRow = 10, kResultRow = 12, kColumn = 15;

std::string expression_line() { return screen_text(kLineRow, kColumn, kCalcLineLength); }
std::string result_line() { return screen_text(kResultRow, kColumn, kCalcLineLength); }
std::string padded(const std::string& s) { return s + std::string(kCalcLineLength - s.size(), ' '); }

// Blanks the line with the first Space, types the text and Enter.
void enter(const std::string& text) {
  keys({kKeySpace});
  type_text(text);
  keys({kKeyEnter});
}

class CalculatorAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_headless_screen();
    calculator_only = 1;
    before = screen_snapshot();
  }
  void TearDown() override {
    clear_steps();
    calculator_only = 0;
  }
  // Runs the calculator until the steps are used up (then Esc ends it).
  int run(std::vector<Step> steps) {
    set_steps(std::move(steps));
    int exported = calc_run();
    EXPECT_EQ(screen_snapshot(), before) << "the screen under the calculator came back";
    return exported;
  }
  std::vector<uint8_t> before;
};

TEST_F(CalculatorAlone, ResultsErrorsAndTheContinuationFromTheLastResult) {
  struct Seen {
    std::string line, result;
  };
  std::vector<Seen> seen;
  auto look = [&] { seen.push_back({expression_line(), result_line()}); };
  std::vector<Step> steps = {
      [&] {
        EXPECT_EQ(screen_text(kTitleRow, 27, 27), " Math Calculator Kovu 1.93 ");
        EXPECT_EQ(screen_text(13, 33, 14), "F1 - Calc help");
        EXPECT_EQ(result_line(), padded(""));
        enter("2+3*4");
      },
      [&] { look(); enter("+1"); },          // 14, then 15 from "14.000000+1"
      [&] { look(); enter("1/0"); },
      [&] { look(); enter("+1"); },          // the last result is 0 after an error
      [&] { look(); enter("1/3"); },
      [&] { look(); enter("*3"); },          // every digit of 1/3 carried on
      [&] { look(); enter("1E40"); },        // 41 digits and six decimals fit the line
      [&] { look(); enter("1E50"); },        // 51 digits do not
      [&] { look(); enter("cos(0)"); },      // upper-cased on the line
      [&] { look(); keys({kKeySpace, kKeyEnter}); },  // an empty line blanks the result
      [&] { look(); keys({kKeyCtrlW}); type_text("9"); keys({kF2, kF3, kKeyCtrlQ}); },
      [&] { look(); },
  };
  EXPECT_EQ(run(steps), 0);
  const std::string big = "10000000000000000303786028427003666890752.000000";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"2+3*4", "14.000000"},
      {"14.000000+1", "15.000000"},
      {"1/0", kCalcErrorText},
      {"0.000000+1", "1.000000"},
      {"1/3", "0.333333"},
      {"0.3333333333333333*3", "1.000000"},
      {"1E40", big},
      {"1E50", kCalcErrorText},
      {"COS(0)", "1.000000"},
      {"", ""},
      // F2 and F3 alone, Ctrl-W and Ctrl-Q only read the line again.
      {"9", ""},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].line, padded(expected[i].first)) << i;
    EXPECT_EQ(seen[i].result, padded(expected[i].second)) << i;
  }
}

TEST_F(CalculatorAlone, TheCloseBoxLeavesAndTheHelpScrolls) {
  std::vector<std::string> first_lines;
  auto help_top = [&] { first_lines.push_back(screen_text(2, 6, 40)); };
  std::vector<Step> steps = {
      [&] { headless_click(13, 35); },  // "F1 - Calc help"
      [&] {
        // The calculator help's title, in code page 866 with a Latin "p".
        EXPECT_TRUE(screen_shows(" \x8F\xAE\xA4\xE1\xAA\xA0\xA7\xAA\xA0 \xAF\xAE "
                                 "\xAA\xA0\xAB\xEC\xAA\xE3\xAB\xEF\xE2\xAEp\xE3 "));
        EXPECT_EQ(scr_char(3, 76), 0x18);
        EXPECT_EQ(scr_char(22, 76), 0x19);
        EXPECT_EQ(scr_char(4, 76), 0xFE) << "the thumb at the top";
        help_top();
        keys({kKeyEnd});
      },
      [&] {
        help_top();
        EXPECT_EQ(scr_char(21, 76), 0xFE) << "the thumb at the bottom";
        keys({kKeyDown});  // nothing more below
      },
      [&] { help_top(); keys({kKeyPgUp}); },
      [&] { help_top(); headless_click(22, 76); },  // the down arrow: one line
      [&] { help_top(); keys({kKeyUp}); },
      [&] { help_top(); keys({kKeyEsc}); },
      [&] {
        EXPECT_EQ(screen_text(kTitleRow, 27, 27), " Math Calculator Kovu 1.93 ");
        headless_click(9, 15);  // the close box
      },
  };
  EXPECT_EQ(run(steps), 0);
  EXPECT_EQ(steps_run(), 8u);
  ASSERT_EQ(first_lines.size(), 6u);
  auto start = [](const char* line) {
    std::string s(line);
    s.resize(40, ' ');
    return s;
  };
  const std::string line0 = start("The calculator works out arithmetic expressions of real numbers.");
  const std::string line1 = start("Type an expression on the upper line and press Enter: the lower line");
  const std::string line7 = start("            ^ binds tightest and groups right to left: 2^3^2 = 512;");
  EXPECT_EQ(first_lines[0], line0);
  EXPECT_EQ(first_lines[1], line7) << "End shows lines 7 to 25";
  EXPECT_EQ(first_lines[2], line7);
  EXPECT_EQ(first_lines[3], line0) << "PgUp from the last page goes back to line 0";
  EXPECT_EQ(first_lines[4], line1);
  EXPECT_EQ(first_lines[5], line0);
}

// Over a table: NAME C10, QTY N5, PRICE N8.2, in record view on record 2.
class CalculatorOverTable : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("goods.dbf");
    TableSpec spec;
    spec.fields = {field("NAME", 'C', 10), field("QTY", 'N', 5), field("PRICE", 'N', 8, 2)};
    spec.records = 2;
    spec.value = [](int r, int f) -> std::string {
      static const char* const kValues[2][3] = {{"tea", "   12", "    4.50"},
                                                {"coffee", "    7", " 1234.56"}};
      return kValues[r][f];
    };
    ASSERT_EQ(make_table(path, spec), 0);
  }
  // The stored text of field f (0 NAME, 1 QTY, 2 PRICE) of record r (from 1).
  std::string stored(int r, int f) {
    std::vector<uint8_t> bytes = read_file(path);
    static const int kOffsets[] = {1, 11, 16}, kLengths[] = {10, 5, 8};
    size_t at = 32 * 4 + 1 + static_cast<size_t>(r - 1) * 24 + kOffsets[f];
    return std::string(reinterpret_cast<const char*>(bytes.data()) + at, kLengths[f]);
  }
  // The field list: QTY is one row down from NAME, PRICE two.
  static void pick(int downs) {
    for (int i = 0; i < downs; ++i) keys({kKeyDown});
    keys({kKeyEnter});
  }
  TempDir dir;
  std::string path;
};

TEST_F(CalculatorOverTable, ImportAndExportOnTheCurrentRecord) {
  std::vector<std::string> lines, results;
  auto look = [&] {
    lines.push_back(expression_line());
    results.push_back(result_line());
  };
  run_main_screen(path, 1, {
      [&] { keys({kKeyPgDn, kAltF3}); },
      [&] {
        EXPECT_EQ(screen_text(15, 16, 9), "F2-Import");
        EXPECT_EQ(screen_text(15, 56, 9), "F3-Export");
        type_text("2*");
        keys({kF2});
      },
      [&] { pick(2); },  // PRICE of record 2
      [&] { look(); keys({kKeyEnd, kF2}); },
      [&] { keys({kKeyEsc}); },  // no field picked: the line is evaluated
      [&] { look(); enter("0.29*100"); },
      [&] { look(); keys({kF3}); },
      [&] { pick(1); },  // QTY: 28.999999999999996 stored as 29
      [&] { look(); enter("100000"); },
      [&] { keys({kF3}); },
      [&] { pick(1); },  // does not fit N5
      [&] {
        EXPECT_TRUE(screen_shows("Number is too long for this field!")) << screen_dump();
        keys({kKeyEnter});
      },
      [&] { enter("0-1234.565"); },  // a leading "-" would continue from 100000
      [&] { keys({kF3}); },
      [&] { pick(2); },  // PRICE, rounded to its two decimals
      [&] { keys({kKeyEsc}); },  // leave the calculator
      [&] {
        EXPECT_TRUE(screen_shows("-1234.57")) << "the record is shown as written\n"
                                              << screen_dump();
        keys({kKeyF10});
      },
  });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], padded("2*1234.56"));
  EXPECT_EQ(results[1], padded("2469.120000"));
  EXPECT_EQ(lines[2], padded("0.29*100"));
  EXPECT_EQ(results[2], padded("29.000000"));
  EXPECT_EQ(stored(2, 1), "   29");
  EXPECT_EQ(stored(2, 2), "-1234.57");
  EXPECT_EQ(stored(1, 1), "   12") << "only the current record is written";
  EXPECT_EQ(stored(1, 2), "    4.50");
}

TEST_F(CalculatorOverTable, ALargeWholeNumberIsStoredWhole) {
  // 16 bits would make 100000 into -31072.
  TableSpec spec;
  spec.fields = {field("COUNT", 'N', 7)};
  spec.records = 1;
  std::string wide = dir.file("wide.dbf");
  ASSERT_EQ(make_table(wide, spec), 0);
  run_main_screen(wide, 1, {
      [&] { keys({kAltF3}); },
      [&] { enter("100000"); },
      [&] { keys({kF3}); },
      [&] { pick(0); },
      [&] { keys({kKeyEsc}); },
      [&] { keys({kKeyF10}); },
  });
  std::vector<uint8_t> bytes = read_file(wide);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 65 + 1, 7), " 100000");
}

TEST_F(CalculatorOverTable, AReadOnlyTableIsNotWritten) {
  std::vector<uint8_t> original = read_file(path);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  bool refused = false;
  run_main_screen(path, 1, {
      [&] { keys({kAltF3}); },
      [&] { enter("5"); },
      [&] { keys({kF3}); },
      [&] { pick(1); },
      [&] {
        refused = screen_shows(" Base marked READ-ONLY ") && screen_shows("Operation failed");
        keys({kKeyEnter});
      },
      [&] { keys({kKeyEsc}); },
      [&] { keys({kKeyF10}); },
  });
  chmod(path.c_str(), 0644);
  EXPECT_TRUE(refused);
  EXPECT_EQ(read_file(path), original);
}

}  // namespace
}  // namespace kovu::testing
