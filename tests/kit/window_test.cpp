// Windows on the headless screen, cell by cell.
#include "kit/window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kit/dialogs.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "support/headless_screen.h"

namespace kovu {
namespace {

using testing::fresh_headless_screen;
using testing::screen_snapshot;
using testing::screen_text;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_headless_screen(); }
};

TEST_F(WindowTest, DialogOverDialogClosedGivesBackEveryCell) {
  auto before = screen_snapshot();
  int a = win_open(5, 10, 15, 60, 0x1E, kDoubleFrame, 0x1F, " First ", 0x1E, 0, 1);
  ASSERT_GE(a, 0);
  win_write(2, 2, "under the second one");
  auto with_a = screen_snapshot();
  int b = win_open(8, 30, 20, 75, 0x4F, nullptr, 0, nullptr, 0, 0, 1);
  ASSERT_GE(b, 0);
  draw_frame(kDoubleFrame, 1, 3, 5, 40);
  win_write(2, 5, "second");
  // The shadow of the second window: attribute 7 beside and below, characters kept.
  EXPECT_EQ(scr_attr(21, 32), 7);
  EXPECT_EQ(scr_attr(9, 76), 7);
  EXPECT_EQ(scr_attr(9, 77), 7);
  EXPECT_EQ(scr_char(21, 32), with_a[(21 * 80 + 32) * 2]);
  win_close(b);
  EXPECT_EQ(screen_snapshot(), with_a);
  win_close(a);
  EXPECT_EQ(screen_snapshot(), before);
}

TEST_F(WindowTest, FramesTitlesAndTheCloseBox) {
  int w = win_open(2, 2, 8, 30, 0x30, kDoubleFrame, 0x31, " T ", 0x3F, 0, 0);
  EXPECT_EQ(scr_char(2, 2), 0xC9);
  EXPECT_EQ(scr_char(2, 30), 0xBB);
  EXPECT_EQ(scr_char(8, 2), 0xC8);
  EXPECT_EQ(scr_char(8, 30), 0xBC);
  EXPECT_EQ(scr_char(5, 2), 0xBA);
  EXPECT_EQ(scr_attr(5, 2), 0x31);
  EXPECT_EQ(screen_text(2, 3, 3), "[\376]");  // a mouse is present
  EXPECT_EQ(screen_text(2, 15, 3), " T ");    // centred on the 29-cell outer width
  EXPECT_EQ(scr_attr(2, 16), 0x3F);
  EXPECT_EQ(win_width(0), 27);
  EXPECT_EQ(win_height(0), 5);
  win_write(0, 0, "x");
  EXPECT_EQ(scr_char(3, 3), 'x');
  win_close(w);
}

TEST_F(WindowTest, WritingWrapsAtTheEdgeAndFromTheLastRowToTheFirst) {
  int w = win_define(0, 0, 24, 79);
  win_select(w);
  std::string hundred(100, 'Q');
  win_write(3, 70, hundred.c_str());
  EXPECT_EQ(screen_text(3, 70, 10), std::string(10, 'Q'));
  EXPECT_EQ(screen_text(4, 0, 80), std::string(80, 'Q'));
  EXPECT_EQ(screen_text(5, 0, 10), std::string(10, 'Q'));
  EXPECT_NE(scr_char(5, 10), 'Q');
  win_write(25, 0, "row");  // the row after the last lands on row 0
  EXPECT_EQ(screen_text(0, 0, 3), "row");
  win_write(0, 165, "c");  // columns beyond the width add rows
  EXPECT_EQ(scr_char(2, 5), 'c');
  win_write(-3, -2, "n");  // negative positions become 0
  EXPECT_EQ(scr_char(0, 0), 'n');
  win_centre(10, std::string(90, 'L').c_str());  // longer than the window: from column 0
  EXPECT_EQ(scr_char(10, 0), 'L');
  win_release(w);
}

TEST_F(WindowTest, DefineCorrectsReversedEdges) {
  int w = win_define(10, 20, 5, 10);
  Window* r = win_get(w);
  EXPECT_EQ(r->top, 10);
  EXPECT_EQ(r->height, 15);  // bottom 24
  EXPECT_EQ(r->width, 60);   // right 79
  EXPECT_EQ(r->area_bytes, 60 * 15 * 2);
  EXPECT_EQ(win_get(w)->attr, 7u);
  win_release(w);
}

TEST_F(WindowTest, RepeatClearAndScroll) {
  int w = win_open(0, 0, 9, 19, 0x17, nullptr, 0, nullptr, 0, 0, 0);
  win_repeat(0, 0, '=', 250);  // more than a chunk, wrapping over rows
  EXPECT_EQ(screen_text(0, 0, 20), std::string(20, '='));
  EXPECT_EQ(screen_text(9, 0, 20), std::string(20, '='));
  EXPECT_EQ(screen_text(2, 10, 10), std::string(10, '='));  // 250 - 200 = 50 wrapped to the top
  win_write(5, 0, "five");
  win_scroll(1);
  EXPECT_EQ(screen_text(4, 0, 4), "five");
  EXPECT_EQ(screen_text(9, 0, 20), std::string(20, ' '));
  win_scroll(-2);
  EXPECT_EQ(screen_text(6, 0, 4), "five");
  win_clear(3);
  EXPECT_EQ(screen_text(6, 0, 4), "    ");
  EXPECT_EQ(screen_text(2, 0, 1), "=");
  EXPECT_EQ(scr_attr(6, 0), 0x17);
  win_close(w);
}

TEST_F(WindowTest, ScrScrollByTheFullHeightBlanks) {
  scr_scroll(2, 2, 4, 10, 3, 0x20);
  EXPECT_EQ(screen_text(3, 2, 9), std::string(9, ' '));
  EXPECT_EQ(scr_attr(4, 10), 0x20);
  EXPECT_NE(scr_char(3, 11), ' ');
  auto before = screen_snapshot();
  scr_scroll(2, 2, 4, 10, 0, 0x20);
  EXPECT_EQ(screen_snapshot(), before);
}

TEST_F(WindowTest, ScrPutConvertsWindowsCyrillicOnlyWhenAskedAndClips) {
  const char text[] = "\xC0\xFF\xEF";
  cp1251_mode = 1;
  scr_put(1, 0, text, 3, 7, 1);
  EXPECT_EQ(scr_char(1, 0), 0x80);
  EXPECT_EQ(scr_char(1, 1), 0xEF);
  EXPECT_EQ(scr_char(1, 2), 0xAF);
  scr_put(2, 0, text, 3, 7, 0);
  EXPECT_EQ(scr_char(2, 0), 0xC0);
  int w = win_open(5, 5, 10, 20, 7, kDoubleFrame, 7, nullptr, 0, 0, 0);
  EXPECT_EQ(scr_char(5, 5), 0xC9);  // frames are never converted
  win_close(w);
  colour_display = 0;
  scr_put(3, 0, text, 3, 7, 1);
  EXPECT_EQ(scr_char(3, 0), 0xC0);
  colour_display = 1;
  cp1251_mode = 0;
  scr_put(24, 78, "abcdef", 6, 7, 0);  // the end of video memory cuts the write
  EXPECT_EQ(screen_text(24, 78, 2), "ab");
}

TEST_F(WindowTest, CursorHidesForANegativePosition) {
  int w = win_open(3, 4, 10, 30, 7, nullptr, 0, nullptr, 0, 1, 0);
  win_cursor(2, 3);
  EXPECT_EQ(display_cursor().row, 5);
  EXPECT_EQ(display_cursor().col, 7);
  win_cursor(-1, -1);
  EXPECT_GE(display_cursor().row, 25);
  win_close(w);
}

}  // namespace
}  // namespace kovu
