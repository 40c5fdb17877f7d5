// The main loop's movement on the headless screen: browse pages near the end, rows
// scrolling with their deletion markers, the first and last record, the deletion
// toggles (Del stays, Space and F8 move down), the view switch, the guard on a
// read-only table, and clicks turned into keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/main_loop_state.h"
#include "kit/input.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field;
using testing::keys;
using testing::make_table;
using testing::row_text;
using testing::run_main_screen;
using testing::stored_flag;
using testing::TableSpec;
using testing::TempDir;

// One field holding the record number: row k of the screen shows which record.
TableSpec numbered(int records, int deleted = -1) {
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 6), field("NAME", 'C', 10)};
  spec.records = records;
  spec.value = [](int r, int f) -> std::string {
    char text[16];
    if (f == 0) std::snprintf(text, sizeof text, "%6d", r + 1);
    else std::snprintf(text, sizeof text, "rec%d", r + 1);
    return text;
  };
  spec.deleted = [deleted](int r) { return r + 1 == deleted; };
  return spec;
}

// The record shown on data row k (1 to 20), 0 for a blank row.
int shown_on(int k) {
  std::string text = row_text(2 + k, 1, 6);
  return std::atoi(text.c_str());
}
// The highlighted data row, 0 when none.
int highlighted() {
  for (int k = 1; k <= 20; ++k)
    if (scr_attr(2 + k, 1) == 0x30) return k;
  return 0;
}
int counter_record() { return std::atoi(row_text(0, 63, 10).c_str()); }

struct View {
  int top, row, current;
};
View browse_view() { return {shown_on(1), highlighted(), counter_record()}; }

class MainLoopTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(MainLoopTest, BrowsePagesAndLastPage) {
  std::string table = dir.file("fifty.dbf");
  ASSERT_EQ(make_table(table, numbered(50)), 0);
  struct Step {
    uint16_t key;
    View after;  // top record, highlighted row, current record
  } script[] = {
      {kKeyPgDn, {21, 1, 21}},
      // The page after the next would not be full: the last full page instead.
      {kKeyPgDn, {31, 11, 41}},
      {kKeyPgDn, {31, 20, 50}},
      {kKeyPgDn, {31, 20, 50}},  // nothing at the last position
      {kKeyPgUp, {11, 20, 30}},
      {kKeyPgUp, {1, 10, 10}},
      {kKeyPgUp, {1, 1, 1}},
      {kKeyPgUp, {1, 1, 1}},
      {kKeyCtrlPgDn, {31, 20, 50}},
      {kKeyUp, {31, 19, 49}},
      {kKeyCtrlPgUp, {1, 1, 1}},
      {kKeyUp, {1, 1, 1}},
  };
  std::vector<testing::Step> steps;
  for (size_t i = 0; i <= std::size(script); ++i) {
    steps.push_back([&, i] {
      if (i > 0) {
        View v = browse_view();
        EXPECT_EQ(v.top, script[i - 1].after.top) << "after step " << i;
        EXPECT_EQ(v.row, script[i - 1].after.row) << "after step " << i;
        EXPECT_EQ(v.current, script[i - 1].after.current) << "after step " << i;
        EXPECT_EQ(shown_on(v.row), v.current) << "the bar is on the current record";
        EXPECT_EQ(shown_on(20), v.top + 19) << "every page is full";
      }
      keys({i < std::size(script) ? script[i].key : kKeyF10});
    });
  }
  auto run = run_main_screen(table, 0, steps);
  EXPECT_EQ(run.steps_run, steps.size());
  EXPECT_EQ(run.starved, 0);
}

TEST_F(MainLoopTest, FewRecordsPageDownStaysOnTheFirstPage) {
  std::string table = dir.file("few.dbf");
  ASSERT_EQ(make_table(table, numbered(7)), 0);
  run_main_screen(table, 0, {[&] { keys({kKeyPgDn}); },
                             [&] {
                               View v = browse_view();
                               EXPECT_EQ(v.top, 1);
                               EXPECT_EQ(v.row, 7);
                               EXPECT_EQ(v.current, 7);
                               EXPECT_EQ(shown_on(8), 0);
                               EXPECT_EQ(scr_char(11, 79), 0xBA) << "all fit: no bar";
                               keys({kKeyPgUp});
                             },
                             [&] {
                               EXPECT_EQ(browse_view().current, 1);
                               keys({kKeyF10});
                             }});
}

TEST_F(MainLoopTest, DownScrollsRowsWithTheirMarkers) {
  std::string table = dir.file("thirty.dbf");
  ASSERT_EQ(make_table(table, numbered(30, 5)), 0);
  run_main_screen(table, 0, {[&] {
                               EXPECT_EQ(scr_char(7, 0), 0x18) << "record 5 is marked";
                               for (int i = 0; i < 22; ++i) keys({kKeyDown});
                             },
                             [&] {
                               View v = browse_view();
                               EXPECT_EQ(v.top, 4);
                               EXPECT_EQ(v.row, 20);
                               EXPECT_EQ(v.current, 23);
                               EXPECT_EQ(scr_char(4, 0), 0x18) << "the marker moved with its row";
                               EXPECT_EQ(scr_char(7, 0), 0xBA);
                               for (int i = 0; i < 22; ++i) keys({kKeyUp});
                             },
                             [&] {
                               View v = browse_view();
                               EXPECT_EQ(v.top, 1);
                               EXPECT_EQ(v.row, 1);
                               EXPECT_EQ(scr_char(7, 0), 0x18);
                               keys({kKeyF10});
                             }});
}

TEST_F(MainLoopTest, DeletionTogglesInBrowseView) {
  std::string table = dir.file("marks.dbf");
  ASSERT_EQ(make_table(table, numbered(10)), 0);
  run_main_screen(table, 0, {[&] { keys({kKeyDel}); },
                             [&] {
                               EXPECT_EQ(browse_view().current, 1) << "Del stays";
                               EXPECT_EQ(scr_char(3, 0), 0x18);
                               EXPECT_EQ(row_text(0, 49, 7), "Deleted");
                               EXPECT_EQ(row_text(24, 57, 6), "UnDel ");
                               keys({kKeySpace});
                             },
                             [&] {
                               EXPECT_EQ(browse_view().current, 2) << "Space moves down";
                               EXPECT_EQ(scr_char(3, 0), 0xBA);
                               keys({function_key(8, 0)});
                             },
                             [&] {
                               EXPECT_EQ(browse_view().current, 3) << "F8 moves down";
                               EXPECT_EQ(scr_char(4, 0), 0x18);
                               EXPECT_EQ(row_text(0, 49, 7), "       ");
                               keys({kKeyF10});
                             }});
  EXPECT_EQ(stored_flag(table, 1), ' ');
  EXPECT_EQ(stored_flag(table, 2), '*');
  EXPECT_EQ(stored_flag(table, 3), ' ');
}

TEST_F(MainLoopTest, RecordViewPagingAndMarks) {
  std::string table = dir.file("records.dbf");
  ASSERT_EQ(make_table(table, numbered(3)), 0);
  run_main_screen(table, 1, {[&] {
                               EXPECT_EQ(row_text(2, 5, 3), "Num");
                               EXPECT_EQ(row_text(2, 16, 6), "     1");
                               keys({kKeyPgDn, kKeySpace});
                             },
                             [&] {
                               EXPECT_EQ(row_text(2, 16, 6), "     2");
                               EXPECT_EQ(counter_record(), 2) << "Space does not move";
                               EXPECT_EQ(row_text(0, 49, 7), "Deleted");
                               keys({kKeyCtrlPgDn});
                             },
                             [&] {
                               EXPECT_EQ(row_text(2, 16, 6), "     3");
                               keys({kKeyPgDn, kKeyCtrlPgUp});
                             },
                             [&] {
                               EXPECT_EQ(row_text(2, 16, 6), "     1");
                               keys({kKeyEnter});
                             },
                             [&] {
                               EXPECT_EQ(row_text(2, 1, 3), "Num") << "browse header";
                               EXPECT_EQ(scr_char(4, 0), 0x18) << "record 2 as marked";
                               EXPECT_EQ(row_text(24, 25, 6), "Record");
                               keys({function_key(4, 0)});
                             },
                             [&] {
                               EXPECT_EQ(row_text(24, 25, 6), "Browse");
                               EXPECT_EQ(scr_char(4, 0), 0xBA) << "markers gone";
                               keys({kKeyAltX});
                             }});
  EXPECT_EQ(stored_flag(table, 2), '*');
}

TEST_F(MainLoopTest, ReadOnlyTableRefusesChanges) {
  std::string table = dir.file("locked.dbf");
  ASSERT_EQ(make_table(table, numbered(4)), 0);
  ASSERT_EQ(::chmod(table.c_str(), 0444), 0);
  bool boxed = false;
  run_main_screen(table, 0, {[&] {
                               EXPECT_EQ(scr_char(0, 14), 'R');
                               keys({kKeyDel});
                             },
                             [&] {
                               std::string screen;
                               for (int r = 0; r < 25; ++r) screen += row_text(r) + "\n";
                               boxed = screen.find("Base marked READ-ONLY") != std::string::npos &&
                                       screen.find("Operation failed") != std::string::npos;
                               keys({kKeyEsc});
                             },
                             [&] {
                               EXPECT_EQ(scr_char(3, 0), 0xBA);
                               keys({kKeyDown, kKeyF10});
                             }});
  ::chmod(table.c_str(), 0644);
  EXPECT_TRUE(boxed);
  EXPECT_EQ(stored_flag(table, 1), ' ');
}

TEST_F(MainLoopTest, ClicksBecomeKeys) {
  testing::fresh_headless_screen();
  record_view = 0;
  struct Case {
    int row, column;
    uint8_t modifiers;
    uint16_t key;
  } cases[] = {
      {24, 3, 0, function_key(1, 0)},
      {24, 50, kShiftCtrl, function_key(7, 2)},
      {24, 79, kShiftAlt, function_key(10, 3)},
      {24, 30, kShiftLeft, function_key(4, 1)},
      {24, 30, kShiftCtrl | kShiftAlt, 0},
      {22, 79, 0, kKeyDown},
      {3, 79, 0, kKeyUp},
      {23, 76, 0, kKeyRight},
      {1, 78, 0, kKeyDown},
      {10, 10, 0, 0},
  };
  for (const Case& c : cases) {
    headless_click(c.row, c.column, c.modifiers);
    ASSERT_TRUE(input_ready());
    EXPECT_EQ(read_main_key(0), c.key) << c.row << "," << c.column;
  }
  record_view = 1;
  headless_click(1, 78);
  ASSERT_TRUE(input_ready());
  EXPECT_EQ(read_main_key(0), kKeyPgDn) << "the frame arrows page in record view";
  headless_click(23, 76);
  ASSERT_TRUE(input_ready());
  EXPECT_EQ(read_main_key(0), 0) << "no Right in record view";
}

TEST_F(MainLoopTest, ClicksFollowALargerScreensLayout) {
  // 132 x 43: the bar on row 42, a key every 13 columns; the frame's right column 131.
  testing::fresh_headless_screen(43, 132);
  ScreenGeometry saved = screen_geometry;
  screen_geometry = ScreenGeometry{0, 0, 131, 38};
  record_view = 0;
  struct Case {
    int row, column;
    uint16_t key;
  } cases[] = {
      {42, 0, function_key(1, 0)},   {42, 12, function_key(1, 0)},
      {42, 13, function_key(2, 0)},  {42, 131, function_key(10, 0)},
      {24, 10, 0},                   {40, 131, kKeyDown},
      {3, 131, kKeyUp},              {41, 128, kKeyRight},
      {41, 3, kKeyLeft},             {1, 130, kKeyDown},
  };
  for (const Case& c : cases) {
    headless_click(c.row, c.column);
    ASSERT_TRUE(input_ready());
    EXPECT_EQ(read_main_key(0), c.key) << c.row << "," << c.column;
  }
  screen_geometry = saved;
}

TEST_F(MainLoopTest, ClickOnTheKeyBarSwitchesAndLeaves) {
  std::string table = dir.file("click.dbf");
  ASSERT_EQ(make_table(table, numbered(3)), 0);
  auto run = run_main_screen(table, 0, {[&] { headless_click(24, 27); },
                                        [&] {
                                          EXPECT_EQ(record_view, 1);
                                          headless_click(24, 75);
                                        }});
  EXPECT_EQ(run.starved, 0) << "the click on F10 left the loop";
}

// Append and edit given up with Esc change nothing and put the view back where the
// keys say.
TEST_F(MainLoopTest, AppendAndEditLeaveTheTableAsItWas) {
  std::string table = dir.file("append.dbf");
  ASSERT_EQ(make_table(table, numbered(30)), 0);
  std::vector<uint8_t> before = testing::read_file(table);
  run_main_screen(table, 0, {[&] { keys({kKeyIns}); },
                             [&] {
                               EXPECT_EQ(shown_on(19), 30) << "the new row below the last";
                               EXPECT_EQ(shown_on(20), 0);
                               keys({kKeyEsc});
                             },
                             [&] {
                               View v = browse_view();
                               EXPECT_EQ(v.current, 30) << "Ins in browse view goes to the end";
                               EXPECT_EQ(v.row, 20);
                               EXPECT_EQ(shown_on(20), 30);
                               keys({kKeyCtrlPgUp, function_key(4, 2)});
                             },
                             [&] { keys({kKeyEsc}); },
                             [&] {
                               EXPECT_EQ(browse_view().current, 30);
                               keys({kKeyCtrlPgUp, function_key(3, 0)});
                             },
                             [&] { keys({kKeyEsc}); },
                             [&] {
                               EXPECT_EQ(browse_view().current, 1) << "F3 stays";
                               keys({kKeyEnter, kKeyPgDn, kKeyIns});
                             },
                             [&] { keys({kKeyEsc}); },
                             [&] {
                               EXPECT_EQ(counter_record(), 2) << "record view: back to the record";
                               EXPECT_EQ(row_text(2, 16, 6), "     2");
                               keys({kKeyF10});
                             }});
  EXPECT_EQ(testing::read_file(table), before);
}

TEST_F(MainLoopTest, DosScreenAndDeletionByte) {
  std::string table = dir.file("screen.dbf");
  ASSERT_EQ(make_table(table, numbered(5, 2)), 0);
  std::vector<uint8_t> shown;
  run_main_screen(table, 0, {[&] {
                               shown = testing::screen_snapshot();
                               keys({15 /* Ctrl-O */, 'x'});
                             },
                             [&] {
                               EXPECT_EQ(testing::screen_snapshot(), shown)
                                   << "the screen comes back after the key";
                               keys({2 /* Ctrl-B */});
                             },
                             [&] {
                               EXPECT_EQ(row_text(23, 62, 8), "00100000") << "a blank flag";
                               EXPECT_EQ(scr_attr(23, 62), 15);
                               keys({kKeyDown});
                             },
                             [&] {
                               EXPECT_EQ(row_text(23, 62, 8), "00101010") << "'*' read from the file";
                               keys({2});
                             },
                             [&] {
                               EXPECT_EQ(row_text(23, 62, 16), std::string(16, '\315'));
                               keys({kKeyF10});
                             }});
}

TEST_F(MainLoopTest, AboutLineWithEveryModifierHeld) {
  std::string table = dir.file("about.dbf");
  ASSERT_EQ(make_table(table, numbered(2)), 0);
  std::string bar;
  run_main_screen(table, 0, {[&] {
                               headless_set_shift_state(kShiftCtrl | kShiftAlt | kShiftLeft |
                                                        kShiftRight);
                               headless_push_mouse(kMouseMotion, 5, 5);
                             },
                             [&] {
                               bar = row_text(24);
                               headless_set_shift_state(0);
                               keys({kKeyF10});
                             }});
  EXPECT_EQ(bar.rfind("Kovu Pro 1.93", 0), 0u) << bar;
}

TEST_F(MainLoopTest, F8LabelFollowsTheRecord) {
  std::string table = dir.file("label.dbf");
  ASSERT_EQ(make_table(table, numbered(30, 29)), 0);
  run_main_screen(table, 0, {[&] { keys({kKeyCtrlPgDn}); },
                             [&] {
                               EXPECT_EQ(row_text(24, 57, 6), "Delete");
                               keys({kKeyUp});
                             },
                             [&] {
                               EXPECT_EQ(row_text(24, 57, 6), "UnDel ") << "record 29 is marked";
                               keys({kKeyUp});
                             },
                             [&] {
                               EXPECT_EQ(row_text(24, 57, 6), "Delete");
                               keys({kKeyF10});
                             }});
}

TEST_F(MainLoopTest, KeyTableIsComplete) {
  EXPECT_EQ(key_table_size(), 75);
  for (int i = 0; i < key_table_size(); ++i)
    for (int j = i + 1; j < key_table_size(); ++j)
      EXPECT_NE(key_table_entry(i).key, key_table_entry(j).key) << i << " " << j;
}

TEST_F(MainLoopTest, TooSmallRectangle) {
  std::string table = dir.file("tiny.dbf");
  ASSERT_EQ(make_table(table, numbered(1)), 0);
  EXPECT_EQ(run_main_screen(table, 0, {}, 0, 0, 3, 79).result, -1);
  EXPECT_EQ(run_main_screen(table, 0, {}, 0, 0, 24, 2).result, -1);
}

}  // namespace
}  // namespace kovu
