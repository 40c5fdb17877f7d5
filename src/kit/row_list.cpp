// The scrolling list of rows. See row_list.h.
#include "kit/row_list.h"

#include <cstring>

#include "kit/dialogs.h"
#include "kit/field.h"
#include "kit/input.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr int kFirstListRow = 4;  // inner row of the first list row
constexpr int kRuleLength = 47;
constexpr uint16_t kKeyF2 = function_key(2, 0);

int keys_line_column(const RowList& l) {
  int n = static_cast<int>(std::strlen(l.keys_line));
  int width = l.right - l.left + 1;
  int start = l.left + (width - n) / 2;
  return start < l.left + 1 ? l.left + 1 : start;
}

void draw_rows(const RowList& l) {
  win_select(l.window);
  const char right_mark = '\021', left_mark = '\020';
  for (int k = 0; k < l.visible; ++k) {
    int row = l.first + k;
    int y = kFirstListRow + k;
    std::string text;
    if (row <= l.count && l.row_text) text = l.row_text(l.context, row);
    text.resize(static_cast<size_t>(l.text_width), ' ');
    uint32_t attr = row == l.current ? colour(kColourHighlight) : l.attr;
    win_write_attr(y, l.text_column, text.c_str(), l.text_width, attr);
    if (l.marked) {
      bool m = row <= l.count && l.marked(l.context, row);
      uint32_t mark_attr = colour(kColourSecondHighlight);
      win_write_attr(y, l.text_column - 1, m ? &left_mark : " ", 1, m ? mark_attr : l.attr);
      win_write_attr(y, l.mark_column, m ? &right_mark : " ", 1, m ? mark_attr : l.attr);
    }
  }
  // Scroll arrows on the right frame, on the first and last list rows.
  const char up = '\030', down = '\031';
  scr_put(l.top + 1 + kFirstListRow, l.right, &up, 1, l.attr, 0);
  scr_put(l.top + kFirstListRow + l.visible, l.right, &down, 1, l.attr, 0);
}

// The clickable zones: the arrows, the close box, the keys on the bottom line. Item 0
// can never be hit; it only gives Enter its code.
int list_zones(const RowList& l, Zone* items) {
  int n = 0;
  items[n++] = {-1, -1, -1, -1, static_cast<int16_t>(kKeyEnter), 0};
  auto zone = [&](int row, int x1, int x2, uint16_t code) {
    items[n++] = {static_cast<int16_t>(x1),  static_cast<int16_t>(row),  static_cast<int16_t>(x2),
                  static_cast<int16_t>(row), static_cast<int16_t>(code), 0};
  };
  zone(l.top + 1 + kFirstListRow, l.right, l.right, kKeyUp);
  zone(l.top + kFirstListRow + l.visible, l.right, l.right, kKeyDown);
  if (mouse_present) zone(l.top, l.left + 1, l.left + 3, kKeyEsc);
  if (l.keys_line) {
    const struct {
      const char* word;
      uint16_t code;
    } words[] = {
        {"<Ins>", kKeyIns}, {"<Del>", kKeyDel}, {"<Enter>", kKeyEnter}, {"<F2 - save>", kKeyF2}};
    std::string text = l.keys_line;
    int start = keys_line_column(l);
    for (const auto& w : words) {
      size_t at = text.find(w.word);
      if (at == std::string::npos) continue;
      int x1 = start + static_cast<int>(at);
      zone(l.bottom, x1, x1 + static_cast<int>(std::strlen(w.word)) - 1, w.code);
    }
  }
  return n;
}

void keep_in_view(RowList& l) {
  if (l.current > l.count) l.current = l.count;
  if (l.current < 1) l.current = 1;
  if (l.first > l.current) l.first = l.current;
  if (l.current >= l.first + l.visible) l.first = l.current - l.visible + 1;
  if (l.first < 1) l.first = 1;
}

}  // namespace

int row_list_open(RowList& l, const char* frame, const char* title, const char* heading,
                  int heading_column, uint32_t heading_attr) {
  l.visible = l.bottom - l.top - 7;
  if (l.visible < 1) l.visible = 1;
  l.window = win_open({.top = l.top, .left = l.left, .bottom = l.bottom, .right = l.right,
                       .attribute = l.attr, .frame = frame ? frame : kDoubleFrame,
                       .frame_attr = l.attr, .shadow = true});
  if (l.window < 0) return -1;
  win_select(l.window);
  Window* w = win_get(l.window);
  int inner = w ? w->width : 0;
  if (title) win_centre(0, title);
  if (heading) {
    int n = static_cast<int>(std::strlen(heading));
    if (n > inner - heading_column) n = inner - heading_column;
    if (n > 0) win_write_attr(2, heading_column, heading, n, heading_attr);
  }
  int rule = kRuleLength < inner - 3 ? kRuleLength : inner - 3;
  if (rule > 0) win_repeat(3, 3, '\304', rule);
  if (l.keys_line) {
    int n = static_cast<int>(std::strlen(l.keys_line));
    int room = l.right - keys_line_column(l);
    scr_put(l.bottom, keys_line_column(l), l.keys_line, n < room ? n : room, l.attr, 0);
  }
  return l.window;
}

uint16_t row_list_key(RowList& l) {
  Zone items[8];
  for (;;) {
    keep_in_view(l);
    draw_rows(l);
    int n = list_zones(l, items);
    int selected = 0;
    input_wait();
    int key = choose(items, n, 0, &selected);
    win_select(l.window);
    if (key < 0) continue;
    if (key == 0 || key == kKeyEsc) return kKeyEsc;
    switch (key) {
      case kKeyUp: --l.current; break;
      case kKeyDown:
        if (l.current < l.count) ++l.current;
        break;
      case kKeyPgUp:
        l.current -= l.visible;
        l.first -= l.visible;
        if (l.first < 1) l.first = 1;
        break;
      case kKeyPgDn:
        l.current += l.visible;
        if (l.current > l.count) l.current = l.count;
        if (l.first + l.visible <= l.count - l.visible + 1)
          l.first += l.visible;
        else if (l.count - l.visible + 1 > l.first)
          l.first = l.count - l.visible + 1;
        break;
      case kKeyHome:
      case kKeyCtrlPgUp: l.current = 1; break;
      case kKeyEnd:
      case kKeyCtrlPgDn: l.current = l.count; break;
      default:
        keep_in_view(l);
        return static_cast<uint16_t>(key);
    }
  }
}

void row_list_close(RowList& l) {
  if (l.window >= 0) win_close(l.window);
  l.window = -1;
}

bool row_list_may_insert(const RowList& l, int most_rows_in_use) {
  return l.count > 1 && l.current < l.count && l.count - 1 < most_rows_in_use;
}

bool row_list_may_delete(const RowList& l) { return l.count > 1 && l.current < l.count; }

}  // namespace kovu
