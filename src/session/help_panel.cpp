// The help panel. See help_panel.h.
//
// p is the number one past the last line shown; the first line shown is p - 19. The
// thumb stands on the track (screen rows 4 to 21) at the first line's share of the
// lines that can be scrolled, rounded up past the half.
#include "session/help_panel.h"

#include <cmath>

#include "kit/dialogs.h"
#include "kit/field.h"
#include "kit/input.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/key_codes.h"
#include "session/view_state.h"

namespace kovu {

namespace {

constexpr int kShown = 19;        // text lines on screen rows 2 to 20
constexpr int kFirstTextRow = 2;  // screen row of inner row 1
constexpr char kTrack = '\xB0', kThumb = '\xFE', kUpArrow = '\x18', kDownArrow = '\x19';

const char kProgramTitle[] = " \x8F\xAE\xA4\xE1\xAA\xA0\xA7\xAA\xA0 \xAF\xAE Kovu Pro ";
// Its second-to-last letter is the Latin "p".
const char kCalculatorTitle[] =
    " \x8F\xAE\xA4\xE1\xAA\xA0\xA7\xAA\xA0 \xAF\xAE \xAA\xA0\xAB\xEC\xAA\xE3\xAB\xEF\xE2\xAEp\xE3 ";

struct Panel {
  int kind = 4;
  int left = 4, right = 76;
  int lines = 0;
  int p = 0;
  int thumb_row = -1;
  uint32_t attr = 0x70;
};

void put_cell(int row, int column, char c, uint32_t attr) { scr_put(row, column, &c, 1, attr, 0); }

void clear_text(const Panel& h) {
  scr_scroll(kFirstTextRow, h.left + 1, kFirstTextRow + kShown - 1, h.right - 1, kShown, h.attr);
}

// Lines from `from` on the text rows, as many as there are; p follows them.
void write_page(Panel& h, int from) {
  int n = 0;
  for (; n < kShown && from + n < h.lines; ++n) draw_help_line(1 + n, 1, from + n, h.kind);
  h.p = from + n;
}

void draw_thumb(Panel& h) {
  if (h.thumb_row >= 0) put_cell(h.thumb_row, h.right, kTrack, h.attr);
  int first = h.p - kShown;
  int scrollable = h.lines - kShown;
  int n = 0;
  if (scrollable > 0 && first > 0) {
    double share = static_cast<double>(first) * 17 / scrollable;
    n = static_cast<int>(scrollable / 2 < first ? std::ceil(share) : std::floor(share));
  }
  h.thumb_row = n + 4;
  put_cell(h.thumb_row, h.right, kThumb, kArrowAttr);
}

void to_end(Panel& h) {
  clear_text(h);
  write_page(h, h.lines - kShown);
}

}  // namespace

void show_help(int kind) {
  Panel h;
  h.kind = kind;
  if (kind == 3) {
    h.left = 0;
    h.right = 79;
  }
  h.lines = help_line_count(kind);
  h.attr = colour(kColourHelp);
  int previous = win_select(-1);
  int window = win_open({.top = 0, .left = h.left, .bottom = 24, .right = h.right,
                         .attribute = h.attr, .frame = kDoubleFrame,
                         .frame_attr = h.attr,
                         .title = kind == 3 ? kProgramTitle : kCalculatorTitle,
                         .title_attr = h.attr});
  win_attr(7);
  win_centre(21, " Ok ");
  win_attr(static_cast<int32_t>(h.attr));
  for (int r = 4; r <= 21; ++r) put_cell(r, h.right, kTrack, h.attr);
  put_cell(22, h.right, kDownArrow, kArrowAttr);
  write_page(h, 0);
  put_cell(3, h.right, kUpArrow, kArrowAttr);
  put_cell(22, h.right, kDownArrow, kArrowAttr);

  const int middle = (h.left + h.right) / 2;
  const Zone zones[] = {
      {static_cast<int16_t>(middle - 2), 22, static_cast<int16_t>(middle + 2), 22, kKeyEsc, 0},
      {static_cast<int16_t>(h.right), 3, static_cast<int16_t>(h.right), 3,
       static_cast<int16_t>(kKeyUp), 0},
      {static_cast<int16_t>(h.right), 22, static_cast<int16_t>(h.right), 22,
       static_cast<int16_t>(kKeyDown), 0},
      {static_cast<int16_t>(h.left + 1), 0, static_cast<int16_t>(h.left + 3), 0, kKeyEsc, 0},
  };
  for (;;) {
    draw_thumb(h);
    int key = -1;
    while (key < 0) {
      input_wait();
      if (!mouse_present || key_waiting()) {
        key = key_read();
      } else {
        int selected = 0;
        key = choose(zones, 4, 0, &selected);
      }
    }
    if (key == kKeyEsc) break;
    switch (key) {
      case kKeyHome:
        if (h.p > kShown) {
          clear_text(h);
          write_page(h, 0);
        }
        break;
      case kKeyUp:
        if (h.p > kShown) {
          scr_scroll(kFirstTextRow, h.left + 1, kFirstTextRow + kShown - 1, h.right - 1, -1, h.attr);
          draw_help_line(1, 1, h.p - kShown - 1, h.kind);
          --h.p;
        }
        break;
      case kKeyDown:
        if (h.p < h.lines) {
          scr_scroll(kFirstTextRow, h.left + 1, kFirstTextRow + kShown - 1, h.right - 1, 1, h.attr);
          draw_help_line(kShown, 1, h.p, h.kind);
          ++h.p;
        }
        break;
      case kKeyPgUp:
        if (h.p > kShown) {
          clear_text(h);
          int from = h.p - 2 * kShown;
          write_page(h, from < 0 ? 0 : from);
        }
        break;
      case kKeyPgDn:
        if (h.p < h.lines) {
          if (h.p < h.lines - kShown) {
            clear_text(h);
            write_page(h, h.p);
          } else {
            to_end(h);
          }
        }
        break;
      case kKeyEnd:
        if (h.p < h.lines) to_end(h);
        break;
      default: break;
    }
  }
  win_close(window);
  win_select(previous);
}

// Shift-F1 on the main screen, and F1 inside Table Info.
void run_help(CommandCall&) { show_help(3); }

}  // namespace kovu
