// The main screen at sizes other than 80 x 25, on the headless screen: the key bar's
// numbers and labels on one step at 100 and 132 columns (and exactly as before at 80),
// the F8 label kept on its place there, and the layout following a resized screen in
// whatever the configuration did not set, the view keeping its record and row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/screen.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field;
using testing::make_table;
using testing::row_text;
using testing::run_main_screen_sized;
using testing::TableSpec;
using testing::TempDir;

// A key that the main screen does not know: it only lets the loop look around.
constexpr uint16_t kIdleKey = 'z';

TableSpec numbered(int records) {
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 6), field("NAME", 'C', 10)};
  spec.records = records;
  spec.value = [](int r, int f) -> std::string {
    char text[16];
    if (f == 0) std::snprintf(text, sizeof text, "%6d", r + 1);
    else std::snprintf(text, sizeof text, "rec%d", r + 1);
    return text;
  };
  return spec;
}

class MainScreenSize : public ::testing::Test {
 protected:
  void SetUp() override {
    configured_columns = configured_rows = false;
    ASSERT_EQ(make_table(table, numbered(50)), 0);
  }
  void TearDown() override {
    configured_columns = configured_rows = false;
    main_top = main_left = 0;
    main_rows = 20;
    main_width = 79;
  }
  TempDir dir;
  std::string table = dir.file("fifty.dbf");
};

struct BarCase {
  int columns;
  const char* bar;  // the plain row as it must read
  int f8_label;     // where F8's label starts
};
const BarCase kBars[] = {
    {80, "1Info   2Fields 3Edit   4Record 5GoTo   6Index  7Find   8Delete 9Pack   10Quit  ", 57},
    {100,
     "1Info     2Fields   3Edit     4Record   5GoTo     6Index    7Find     8Delete   9Pack     "
     "10Quit    ",
     71},
    {132,
     "1Info        2Fields      3Edit        4Record      5GoTo        6Index       7Find        "
     "8Delete      9Pack        10Quit         ",
     92},
};

TEST_F(MainScreenSize, KeyBarNumbersAndLabelsShareOneStep) {
  for (const BarCase& c : kBars) {
    SCOPED_TRACE(c.columns);
    std::string bar, after_del;
    std::string numbers, labels;  // '#' for a cell in the number colour, 'L' in the label one
    run_main_screen_sized(25, c.columns, table, 0,
                          {[&] {
                             bar = row_text(24, 0, c.columns);
                             for (int col = 0; col < c.columns; ++col) {
                               uint8_t a = scr_attr(24, col);
                               numbers += a == 0x07 ? '#' : '.';
                               labels += a == 0x30 && scr_char(24, col) != ' ' ? 'L' : '.';
                             }
                             headless_push_key(kKeyDel);
                           },
                           [&] {
                             after_del = row_text(24, c.f8_label - 1, 7);
                             headless_push_key(kKeyDel);  // the mark taken back
                           }});
    EXPECT_EQ(bar, c.bar);
    // The numbers (" k", a blank and the digits) in their colour and nothing else;
    // every letter in the label colour.
    for (int col = 0; col < c.columns; ++col) {
      auto digit = [&](int at) { return at < c.columns && bar[at] >= '0' && bar[at] <= '9'; };
      bool number = digit(col) || (bar[col] == ' ' && digit(col + 1));
      EXPECT_EQ(numbers[col] == '#', number) << "column " << col;
      if (!number && bar[col] != ' ') {
        EXPECT_EQ(labels[col], 'L') << "column " << col;
      }
    }
    EXPECT_EQ(after_del, "8UnDel ") << "the F8 label changes where it is drawn";
  }
}

// What the main screen looks like now: where its frame corners, counter and key bar
// are, and which record the highlighted row shows.
struct Layout {
  int columns = 0, rows = 0;  // the screen's size
  bool frame = false;         // the frame's four corners where the geometry puts them
  std::string bar;            // the key bar's row
  int counter = -1;           // where "<record>/50" starts on the title line
  int current = 0;            // the record on the highlighted row
  int highlighted_row = 0;
};

// The layout of a main screen with the right edge at column `right` and `rows` data
// rows (title on row 0).
Layout layout(int right, int rows) {
  Layout l;
  l.columns = display_columns();
  l.rows = display_rows();
  int bottom = rows + 3;
  l.frame = scr_char(1, 0) == 0xC9 && scr_char(1, right) == 0xBB &&
            scr_char(bottom, 0) == 0xC8 && scr_char(bottom, right) == 0xBC;
  l.bar = row_text(rows + 4, 0, right + 1);
  std::string title = row_text(0, 0, l.columns);
  size_t slash = title.find("/50");
  if (slash != std::string::npos) {
    size_t start = title.find_last_of(' ', slash) + 1;
    l.counter = static_cast<int>(start);
  }
  for (int k = 1; k <= rows; ++k)
    if (scr_attr(2 + k, 1) == 0x30) l.highlighted_row = k;
  if (l.highlighted_row) l.current = std::atoi(row_text(2 + l.highlighted_row, 1, 6).c_str());
  return l;
}

void resize_then(int rows, int columns) {
  headless_resize(rows, columns);
  headless_push_key(kIdleKey);
}

TEST_F(MainScreenSize, LayoutFollowsTheScreenAndKeepsTheView) {
  Layout small, wide, back;
  testing::LoopRun run = run_main_screen_sized(
      25, 80, table, 0,
      {[] {
         for (int i = 0; i < 3; ++i) headless_push_key(kKeyDown);
       },
       // Smaller than 80 x 25 the screen stays 80 x 25 (the terminal shows a notice).
       [] { resize_then(20, 60); },
       [&] {
         small = layout(79, 20);
         resize_then(30, 100);
       },
       [&] {
         wide = layout(99, 25);
         resize_then(25, 80);
       },
       [&] { back = layout(79, 20); }});
  EXPECT_EQ(run.starved, 1) << "only the Esc that ends the loop was not scripted";
  const char* bar80 = kBars[0].bar;
  const char* bar100 = kBars[1].bar;
  for (const Layout* l : {&small, &back}) {
    EXPECT_EQ(l->columns, 80);
    EXPECT_EQ(l->rows, 25);
    EXPECT_TRUE(l->frame);
    EXPECT_EQ(l->bar, bar80);
    EXPECT_EQ(l->counter, 63);
    EXPECT_EQ(l->highlighted_row, 4);
    EXPECT_EQ(l->current, 4);
  }
  EXPECT_EQ(wide.columns, 100);
  EXPECT_EQ(wide.rows, 30);
  EXPECT_TRUE(wide.frame);
  EXPECT_EQ(wide.bar, bar100);
  EXPECT_EQ(wide.counter, 83);
  EXPECT_EQ(wide.highlighted_row, 4);
  EXPECT_EQ(wide.current, 4);
  EXPECT_EQ(main_width, 79) << "the geometry follows the screen back";
  EXPECT_EQ(main_rows, 20);
}

// What the configuration set stays; the rest follows the screen.
TEST_F(MainScreenSize, ConfiguredGeometryStaysWhenTheScreenGrows) {
  const char* numbers_only =
      "1       2       3       4       5       6       7       8       9       10      ";
  struct Case {
    bool columns, rows;
    int right, data_rows;
    const char* bar;
    bool product_name;  // a main screen as wide as the screen shows it
  } cases[] = {
      {false, false, 99, 25, kBars[1].bar, true},
      {true, false, 79, 25, numbers_only, false},
      {false, true, 99, 20, kBars[1].bar, true},
      {true, true, 79, 20, numbers_only, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " " + std::to_string(c.rows));
    configured_columns = c.columns;
    configured_rows = c.rows;
    Layout grown;
    std::string title;
    run_main_screen_sized(25, 80, table, 0,
                          {[] { resize_then(30, 100); },
                           [&] {
                             grown = layout(c.right, c.data_rows);
                             title = row_text(0, 0, 13);
                           }});
    EXPECT_EQ(grown.columns, 100);
    EXPECT_EQ(grown.rows, 30);
    EXPECT_TRUE(grown.frame);
    EXPECT_EQ(grown.bar, c.bar);
    EXPECT_EQ(title == "Kovu Pro 1.93", c.product_name) << title;
    EXPECT_EQ(grown.current, 1);
  }
}

}  // namespace
}  // namespace kovu
