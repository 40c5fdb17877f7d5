// What changes with every move: the scroll bars drawn into the main window's frame,
// the record counter, the F8 label of the plain bar and the deletion-byte display.
// A thumb cell that moves is put back as track first; the tracks themselves are
// rewritten whole, which costs nothing on a screen that sends only changed cells.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/main_screen.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

constexpr char kTrack = '\xB0', kHTrack = '\xB1', kThumb = '\xFE', kUp = '\x18', kDown = '\x19',
               kLeftArrow = '\x1B', kRightArrow = '\x1A', kSide = '\xBA', kLine = '\xCD';
constexpr uint16_t kKeyCtrlB = 2;

void cell(int row, int column, char c, uint32_t attr) { scr_put(row, column, &c, 1, attr, 0); }

int rounded(double value, bool up) {
  return static_cast<int>(up ? std::ceil(value) : std::floor(value));
}

// Arrows, track and thumb in the right frame column; thumb at T + 4 + n.
void vertical_bar(int n, ThumbState* thumbs) {
  const ScreenGeometry& g = screen_geometry;
  const int column = g.left + g.width;
  cell(g.top + 3, column, kUp, kArrowAttr);
  cell(g.top + g.rows + 2, column, kDown, kArrowAttr);
  for (int r = g.top + 4; r <= g.top + g.rows + 1; ++r)
    cell(r, column, kTrack, colour(kColourMainWindow));
  if (n < 0) n = 0;
  if (n > g.rows - 3) n = g.rows - 3;
  cell(g.top + 4 + n, column, kThumb, kThumbAttr);
  thumbs->vertical = g.top + 4 + n;
}

}  // namespace

void draw_plain_right_frame() {
  const ScreenGeometry& g = screen_geometry;
  for (int r = g.top + 3; r <= g.top + g.rows + 2; ++r)
    cell(r, g.left + g.width, kSide, colour(kColourMainFrame));
}

void draw_horizontal_bar(int area, ThumbState* thumbs) {
  const ScreenGeometry& g = screen_geometry;
  WorkArea* wa = table_area(area);
  const int W = g.width, row = g.top + g.rows + 3;
  if (!wa || wa->record_length <= W - 2 || W < 25) {
    thumbs->horizontal = -1;
    return;
  }
  cell(row, g.left + 3, kLeftArrow, kArrowAttr);
  cell(row, g.left + W - 19, kRightArrow, kArrowAttr);
  for (int c = g.left + 4; c <= g.left + W - 20; ++c) cell(row, c, kHTrack, colour(kColourMainWindow));
  int32_t left = browse_offset - W + 2;
  int32_t last = virtual_line_length() - 1;
  int n = 0;
  if (last > 0) {
    double value = static_cast<double>(left) * (W - 24) / last;
    n = rounded(value, (virtual_line_length() / 2) < left);
  }
  if (n < 0) n = 0;
  if (n > W - 24) n = W - 24;
  cell(row, g.left + 4 + n, kThumb, kThumbAttr);
  thumbs->horizontal = g.left + 4 + n;
}

void draw_status(int area, const StatusView& view, ThumbState* thumbs) {
  const ScreenGeometry& g = screen_geometry;
  const int R = g.rows;
  WorkArea* wa = table_area(area);

  // The vertical bar.
  if (view.record_view) {
    int fields = view.shown_fields;
    if (fields > R + 1 && R > 3) {
      double step = static_cast<double>(R - 3) / (fields - (R + 1));
      int first_not_shown = view.first_shown + R + 2;  // as a field number from 1
      vertical_bar(rounded(view.first_shown * step, fields / 2 < first_not_shown), thumbs);
    } else {
      draw_plain_right_frame();
      thumbs->vertical = -1;
    }
  } else {
    int32_t count = visible_count(area);
    if (count > R && R > 3) {
      double value = static_cast<double>(R - 3) / count * (view.position - 1);
      vertical_bar(rounded(value, count / 2 < view.position), thumbs);
    } else {
      draw_plain_right_frame();
      thumbs->vertical = -1;
    }
    draw_horizontal_bar(area, thumbs);
  }

  // The counter, and the F8 label kept in step with the record.
  bool deleted = wa && view.recno > 0 && (wa->record[0] & 0x7F) == '*';
  if (view.label_refresh && view.last_key != kKeyCtrlB && full_width()) {
    win_select(bar_window);
    win_write_attr(0, key_label_column(8), deleted ? "UnDel " : "Delete", 6,
                   colour(kColourKeyBar));
  }
  int32_t count = wa ? table_record_count(area) : 0;
  std::string counter = record_counter(view.recno, count < 0 ? 0 : count, deleted);
  win_select(title_window);
  win_write_attr(0, g.width - 30, counter.c_str(), static_cast<int>(counter.size()),
                 colour(kColourTitle));
  win_select(main_window);

  // The deletion byte, read from the file itself rather than the buffer.
  const int row = g.top + R + 3, from = g.left + g.width - 17;
  if (view.byte_display && wa && view.recno > 0) {
    unsigned char byte = 0;
    int64_t offset = static_cast<int64_t>(wa->header_length) +
                     static_cast<int64_t>(view.recno - 1) * wa->record_length;
    if (file_read_at(wa->handle, offset, &byte, 1) == 1) {
      char digits[8];
      for (int b = 0; b < 8; ++b) digits[b] = (byte >> (7 - b)) & 1 ? '1' : '0';
      scr_put(row, from, digits, 8, kArrowAttr, 0);
    }
  } else if (!view.byte_display) {
    for (int c = from; c <= g.left + g.width - 2; ++c) cell(row, c, kLine, colour(kColourMainWindow));
  }
}

}  // namespace kovu
