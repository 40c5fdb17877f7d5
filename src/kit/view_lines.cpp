// The read-only line viewer with its scroll bar on the right frame column.
//
// Invariants: `first` (the first visible line) stays within 0 .. max(0, n - K), where
// K is the number of visible rows; the horizontal offset is never negative. The full
// screen is the whole screen, whatever its size.
#include <cstring>
#include <string>

#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

struct Viewer {
  const char* const* lines;
  int n;
  int top, left, bottom, right;
  int visible;  // K
  int first = 0;
  int offset = 0;
  int thumb_row = -1;
  int ok_row = 0, ok_col = 0;
  const char* footer = nullptr;
  bool table_text = false;
};

const char* line_at(const Viewer& v, int i) {
  if (i < 0 || i >= v.n || !v.lines[i]) return "";
  return v.lines[i];
}

// One visible line at inner row `row`, from the horizontal offset, cut to the width.
void show_line(const Viewer& v, int row, int index) {
  Window* w = win_get(current_window);
  std::string text(static_cast<size_t>(w->width), ' ');
  const char* s = line_at(v, index);
  int len = static_cast<int>(std::strlen(s));
  for (int c = 0; c < w->width && v.offset + c < len; ++c) text[c] = s[v.offset + c];
  if (v.table_text) win_write_text(row, 0, text.data(), w->width);
  else win_write_n(row, 0, text.data(), w->width);
}

void show_page(Viewer& v) {
  for (int r = 0; r < v.visible; ++r) show_line(v, r + 1, v.first + r);
}

void draw_bar(Viewer& v) {
  const char track = '\260', frame = '\272', up = '\030', down = '\031', thumb = '\376';
  for (int r = v.top + 3; r <= v.bottom - 3; ++r) scr_put(r, v.right, &track, 1, 0x30, 0);
  bool above = v.first > 0, below = v.first + v.visible < v.n;
  scr_put(v.top + 2, v.right, above ? &up : &frame, 1, above ? 15 : 0x30, 0);
  scr_put(v.bottom - 2, v.right, below ? &down : &frame, 1, below ? 15 : 0x30, 0);
  int hidden = v.n - v.visible;
  int t = 0;
  if (hidden > 0) {
    int span = v.bottom - v.top - 6;
    int product = v.first * span;
    t = product / hidden;
    if (v.first * 2 > hidden && product % hidden) ++t;  // past the middle: round up
  }
  v.thumb_row = v.top + 3 + t;
  scr_put(v.thumb_row, v.right, &thumb, 1, 15, 0);
}

int open_viewer(Viewer& v, const char* title) {
  bool shadow = v.right < 78 && v.bottom < 24;
  int index = win_open({.top = v.top, .left = v.left, .bottom = v.bottom, .right = v.right,
                        .attribute = 0x30, .frame = kDoubleFrame, .frame_attr = 0x30,
                        .title = title, .title_attr = 0x30,
                        .shadow = shadow});
  Window* w = win_get(index);
  v.visible = v.bottom - v.top - 5;
  if (v.visible < 0) v.visible = 0;
  v.first = 0;
  v.offset = 0;
  v.ok_row = w->height - 2;
  v.ok_col = (w->width - 4) / 2;
  win_write_attr(v.ok_row, v.ok_col < 0 ? 0 : v.ok_col, " Ok ", 4, 7);
  if (v.footer) {
    int room = v.right - v.left - 4;
    int n = static_cast<int>(std::strlen(v.footer));
    if (n > room) n = room > 0 ? room : 0;
    scr_put(v.bottom, v.left + 2, v.footer, n, 0x30, 0);
  }
  show_page(v);
  draw_bar(v);
  return index;
}

}  // namespace

void view_lines(const char* title, int left, int right, int top, int bottom,
                const char* const* lines, int last_index) {
  view_lines_with(title, left, right, top, bottom, lines, last_index, ViewLinesOptions{});
}

int view_lines_with(const char* title, int left, int right, int top, int bottom,
                    const char* const* lines, int last_index, const ViewLinesOptions& options) {
  Viewer v;
  v.footer = options.footer;
  v.table_text = options.table_text;
  v.lines = lines;
  v.n = last_index + 1 < 0 ? 0 : last_index + 1;
  v.top = top;
  v.left = left;
  v.bottom = bottom;
  v.right = right;
  const int own[4] = {top, left, bottom, right};
  bool full = false;
  auto place = [&]() {
    if (full) {
      v.top = 0, v.left = 0, v.bottom = screen_rows - 1, v.right = screen_cols - 1;
    } else {
      v.top = own[0], v.left = own[1], v.bottom = own[2], v.right = own[3];
    }
  };
  if (options.start_full) {
    full = true;
    place();
  }
  int index = open_viewer(v, title);
  int ended_by = 0;
  for (;;) {
    Zone items[2] = {{0, -1, 2, -1, 27, 1},
                     {static_cast<int16_t>(v.ok_col), static_cast<int16_t>(v.ok_row),
                      static_cast<int16_t>(v.ok_col + 3), static_cast<int16_t>(v.ok_row), 27, 1}};
    int selected = 0;
    input_wait();
    int key = choose(items, 2, 0, &selected);
    if (key < 0) continue;
    if (key == 0 || key == 27) break;
    bool ends = false;
    for (int i = 0; i < options.end_key_count; ++i) ends = ends || options.end_keys[i] == key;
    if (ends) {
      ended_by = key;
      break;
    }
    int last_page = v.n - v.visible > 0 ? v.n - v.visible : 0;
    switch (key) {
      case kKeyDown:
        if (v.first < last_page) {
          ++v.first;
          scr_scroll(v.top + 2, v.left + 1, v.bottom - 4, v.right - 1, 1, 0x30);
          show_line(v, v.visible, v.first + v.visible - 1);
        }
        break;
      case kKeyUp:
        if (v.first > 0) {
          --v.first;
          scr_scroll(v.top + 2, v.left + 1, v.bottom - 4, v.right - 1, -1, 0x30);
          show_line(v, 1, v.first);
        }
        break;
      case kKeyPgDn:
        v.first = v.first + v.visible < last_page ? v.first + v.visible : last_page;
        show_page(v);
        break;
      case kKeyPgUp:
        v.first = v.first - v.visible > 0 ? v.first - v.visible : 0;
        show_page(v);
        break;
      case kKeyEnd:
        v.first = last_page;
        show_page(v);
        break;
      case kKeyHome:
        v.first = 0;
        show_page(v);
        break;
      case kKeyRight:
        ++v.offset;
        show_page(v);
        break;
      case kKeyLeft:
        if (v.offset > 0) {
          --v.offset;
          show_page(v);
        }
        break;
      case '+':
        win_close(index);
        full = !full;
        place();
        index = open_viewer(v, title);
        continue;
      default:
        continue;  // no meaning here
    }
    draw_bar(v);
  }
  win_close(index);
  if (options.ended_full) *options.ended_full = full;
  return ended_by;
}

}  // namespace kovu
