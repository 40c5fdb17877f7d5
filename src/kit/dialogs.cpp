// The choice-bar engine and the stock question and message dialogs. See dialogs.h.
//
// Each stock dialog writes its choice line as plain text and supplies the items as
// fixed rectangles that match where that text falls; the last item is the close box
// that the frame shows when a mouse is present.
#include "kit/dialogs.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/input.h"
#include "kit/screen.h"
#include "kit/text_fit.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"

namespace kovu {

bool message_box_full_text = false;

namespace {

bool contains(const Zone& z, int row, int column) {
  int dx = 0, dy = 0;
  if (z.relative) {
    if (Window* w = win_get(current_window)) {
      dx = w->left;
      dy = w->top;
    }
  }
  return column >= z.x1 + dx && column <= z.x2 + dx && row >= z.y1 + dy && row <= z.y2 + dy;
}

void paint_item(const Zone& z, bool selected) { paint_attr(z.y1, z.x1, z.x2 - z.x1, selected); }

int item_at(const Zone* items, int count, int row, int column) {
  for (int i = 0; i < count; ++i)
    if (contains(items[i], row, column)) return i;
  return -1;
}

// choose() that also tells whether the result is an answer (Enter, Esc, a click on an
// item) rather than a key passed through.
int choose_answer(const Zone* items, int count, int horizontal, int* selected, bool* answered) {
  *answered = false;
  if (!mouse_present || key_waiting()) {
    uint16_t key = key_read();
    switch (key) {
      case kKeyEnter:
        *answered = true;
        return items[*selected].code;
      case kKeyEsc:
        *answered = true;
        return 0;
      case kKeyLeft:
      case kKeyRight:
        if (!horizontal) return key;
        paint_item(items[*selected], false);
        if (key == kKeyRight) *selected = *selected + 1 >= count ? 0 : *selected + 1;
        else *selected = *selected <= 0 ? count - 1 : *selected - 1;
        paint_item(items[*selected], true);
        return -1;
      default:
        return key;
    }
  }
  mouse_check_pointer();
  int x = 0, y = 0;
  while (mouse_status(&x, &y) & 1) {
    if (!horizontal) continue;
    int hit = item_at(items, count, y / 8, x / 8);
    if (hit >= 0 && hit != *selected) {
      paint_item(items[*selected], false);
      *selected = hit;
      paint_item(items[*selected], true);
    }
  }
  mouse_release(&x, &y);
  int hit = item_at(items, count, y / 8, x / 8);
  int result = -1;
  if (hit >= 0) {
    mouse_presses();
    *answered = true;
    result = items[hit].code;
  }
  mouse_reset();
  mouse_show();
  mouse_move(x, y);
  return result;
}

// Runs a choice bar until it gives a result; a key that is no answer counts as Esc, so
// that a stray key (Ctrl-A is 1) can never pick a choice.
int run_question(const Zone* items, int count, int horizontal, int* selected) {
  for (;;) {
    input_wait();
    bool answered;
    int r = choose_answer(items, count, horizontal, selected, &answered);
    if (r < 0) continue;
    return answered ? r : 0;
  }
}

int resting_highlight() { return colour_display ? 15 : 0x70; }

bool word_byte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7);
}

// The stock dialogs' frame runs on columns 3 and 57 of their 61 columns: a line stays
// inside it, a title on the frame's top line stays clear of the close box as well.
// Longer texts (a path in a question) lose their middle.
constexpr int kDialogLineWidth = 53;
constexpr int kDialogTitleWidth = 47;

void centre_fitted(int row, const char* text, int width) {
  win_centre(row, fit_middle(text ? text : "", width).c_str());
}

// Writes a line centred; the first "~" becomes a space, and it and the word after it
// are painted yellow on red.
void centre_emphasised(int row, const char* text) {
  std::string line = fit_middle(text ? text : "", kDialogLineWidth);
  size_t mark = line.find('~');
  if (mark != std::string::npos) line[mark] = ' ';
  win_centre(row, line.c_str());
  if (mark == std::string::npos) return;
  Window* w = win_get(current_window);
  int start = (w->width - static_cast<int>(line.size())) / 2;
  if (start < 0) start = 0;
  size_t end = mark + 1;
  while (end < line.size() && word_byte(static_cast<uint8_t>(line[end]))) ++end;
  int column = start + static_cast<int>(mark);
  int n = static_cast<int>(end - mark);
  if (column + n > w->width) n = w->width - column;
  if (n > 0) scr_paint(w->top + row, w->left + column, n, 0x4E);
}

int open_dialog(int row, int column, int rows, uint32_t attribute, int frame_bottom) {
  int index = win_open({.top = row, .left = column, .bottom = row + rows - 1, .right = column + 60,
                        .attribute = attribute, .shadow = true});
  draw_frame(kDoubleFrame, 1, 3, frame_bottom, 57);
  return index;
}

constexpr Zone kCloseItem = {4, 1, 6, 1, 0, 1};

}  // namespace

void paint_attr(int row, int column, int n, int selected) {
  Window* w = win_get(current_window);
  if (!w) return;
  scr_paint(w->top + row, w->left + column, n,
            selected ? static_cast<uint32_t>(highlight_attr) : w->attr);
}

int choose(const Zone* items, int count, int horizontal, int* selected) {
  bool answered;
  return choose_answer(items, count, horizontal, selected, &answered);
}

int press_button(const Zone* items, int count) {
  if (!mouse_present || key_waiting()) return key_read();
  int x = 0, y = 0;
  int result = -1;
  while (mouse_status(&x, &y) & 1) {
    int hit = item_at(items, count, y / 8, x / 8);
    if (hit < 0) continue;
    const Zone& z = items[hit];
    int dx = 0, dy = 0;
    if (z.relative) {
      if (Window* w = win_get(current_window)) {
        dx = w->left;
        dy = w->top;
      }
    }
    int top = z.y1 - 1 + dy, left = z.x1 + dx, height = z.y2 - z.y1 + 2, width = z.x2 - z.x1 + 1;
    std::vector<uint8_t> saved(scr_saved_bytes(height * width));
    scr_save(top, left, height, width, saved.data());
    scr_paint(z.y2 + dy, left, width, 7);
    display_flush();
    if (display_is_terminal()) usleep(60000);  // long enough to see the button go down
    scr_restore(top, left, height, width, saved.data());
    result = z.code;
    break;
  }
  if (result < 0 && mouse_press_count() > 0) {
    // A quick click may be over before the button is looked at: the release tells
    // where it was.
    mouse_release(&x, &y);
    int hit = item_at(items, count, y / 8, x / 8);
    if (hit >= 0) result = items[hit].code;
  }
  if (result < 0) {
    // Released without touching an item: wait for the release itself.
    while (mouse_status(&x, &y) & 1) {
    }
    mouse_presses();
    return -1;
  }
  if (result == kKeyUp || result == kKeyDown || result == kKeyLeft || result == kKeyRight)
    return result;  // the button is still down: holding it repeats
  mouse_reset();
  mouse_show();
  mouse_move(x, y);
  return result;
}

int ask_cancel_resume(int row, int column) {
  int index = open_dialog(row, column, 7, 0x4F, 5);
  win_centre(1, " Interupted by user ");
  win_centre(3, "Cancel       Resume");
  highlight_attr = 0x70;
  const Zone items[] = {{20, 3, 28, 3, 1, 1}, {33, 3, 41, 3, 0, 1}, kCloseItem};
  int selected = 1;
  paint_attr(3, 33, 8, 1);
  int answer = run_question(items, 3, 1, &selected);
  win_close(index);
  highlight_attr = static_cast<int16_t>(resting_highlight());
  return answer;
}

int ask_ok_cancel(int row, int column, const char* title, const char* message,
                  const char* second_line, int default_ok) {
  int index = open_dialog(row, column, 7, 0x4F, 5);
  centre_fitted(1, title, kDialogTitleWidth);
  centre_emphasised(2, message);
  centre_fitted(3, second_line, kDialogLineWidth);
  win_centre(4, "Ok       Cancel");
  highlight_attr = 0x70;
  const Zone items[] = {{22, 4, 26, 4, 1, 1}, {31, 4, 39, 4, 0, 1}, kCloseItem};
  int selected = default_ok ? 0 : 1;
  if (default_ok) paint_attr(4, 22, 4, 1);
  else paint_attr(4, 31, 8, 1);
  int answer = run_question(items, 3, 1, &selected);
  win_close(index);
  highlight_attr = static_cast<int16_t>(resting_highlight());
  return answer;
}

int ask_two_way(int row, int column, uint32_t attribute, const char* title,
                const char* choice_line) {
  int index = open_dialog(row, column, 5, attribute, 3);
  centre_fitted(1, title, kDialogTitleWidth);
  win_centre(2, choice_line ? choice_line : "");
  highlight_attr = 0x30;
  const Zone items[] = {{7, 2, 30, 2, 1, 1}, {32, 2, 54, 2, 2, 1}, kCloseItem};
  int selected = 1;
  paint_attr(2, 32, 22, 1);
  int answer = run_question(items, 3, 1, &selected);
  win_close(index);
  highlight_attr = 15;
  return answer;
}

int ask_three_way(int row, int column, uint32_t attribute, const char* title,
                  const char* message, const char* second_line, int variant, int default_choice) {
  static const char* const kLines[] = {"Empty       Current         RecNum",
                                       " Yes          No            Cancel",
                                       "Append     Overwrite        Cancel",
                                       "Before      Overwrite        After"};
  int index = open_dialog(row, column, 7, attribute, 5);
  centre_fitted(1, title, kDialogTitleWidth);
  centre_emphasised(2, message);
  centre_fitted(3, second_line, kDialogLineWidth);
  win_centre(4, variant >= 0 && variant <= 3 ? kLines[variant] : "");
  highlight_attr = 0x30;
  const Zone items[] = {{12, 4, 20, 4, 1, 1}, {23, 4, 34, 4, 2, 1}, {40, 4, 48, 4, 3, 1},
                        kCloseItem};
  if (default_choice < 1 || default_choice > 3) default_choice = 1;
  int selected = default_choice - 1;
  static const int kPaint[3][2] = {{12, 8}, {23, 11}, {40, 8}};
  paint_attr(4, kPaint[selected][0], kPaint[selected][1], 1);
  int answer = run_question(items, 4, 1, &selected);
  win_close(index);
  highlight_attr = static_cast<int16_t>(resting_highlight());
  return answer;
}

void message_box(int top, int left, int bottom, int right, uint32_t attribute, const char* title,
                 const char* text) {
  // A text of several lines ("what failed\nwhy") makes the box taller by the extra lines,
  // moved up where it would pass the screen's last row.
  std::vector<std::string> lines;
  if (text) {
    const char* start = text;
    for (const char* p = text;; ++p) {
      if (*p == '\n' || *p == '\0') {
        lines.emplace_back(start, p);
        if (*p == '\0') break;
        start = p + 1;
      }
    }
  }
  int extra = lines.size() > 1 ? static_cast<int>(lines.size()) - 1 : 0;
  bottom += extra;
  int overflow = bottom - (screen_rows - 1);
  if (overflow > 0 && top - overflow >= 0) {
    top -= overflow;
    bottom -= overflow;
  }
  int index = win_open({.top = top, .left = left, .bottom = bottom, .right = right,
                        .attribute = attribute, .keep_cursor = true, .shadow = true});
  int w = right - left;
  draw_frame(kDoubleFrame, 1, 3, bottom - top - 1, w - 3);
  // The texts stay inside the frame (columns 3 and w - 3); the title on its top line
  // also passes by the close box. A long text, most often a path, loses its middle, so
  // that its start and its name both show.
  auto cut = [](const std::string& s, int width) {
    return message_box_full_text ? s : fit_middle(s, width);
  };
  if (title) win_centre(1, cut(title, w - 13).c_str());
  for (size_t i = 0; i < lines.size(); ++i)
    win_centre(2 + static_cast<int>(i), cut(lines[i], w - 7).c_str());
  win_attr(7);
  win_centre(3 + extra, " Ok ");
  const Zone items[] = {
      {static_cast<int16_t>(left + w / 2 - 2), static_cast<int16_t>(top + 3 + extra),
       static_cast<int16_t>(left + w / 2 + 2), static_cast<int16_t>(top + 3 + extra), 27, 0},
      {4, 1, 6, 1, 27, 1}};
  int selected = 0;
  for (;;) {
    input_wait();
    if (choose(items, 2, 0, &selected) >= 0) break;
  }
  win_close(index);
}

void message_box_fitted(uint32_t attribute, const char* title, const std::string& text,
                        MessageFit fit) {
  int left = kMessageLeft, right = kMessageRight;
  bool one_line = text.find('\n') == std::string::npos;
  if (fit != MessageFit::kBreakLines && (one_line || fit == MessageFit::kWidenLongest) &&
      widened_message_columns(longest_line(text), &left, &right)) {
    message_box(10, left, 15, right, attribute, title, text.c_str());
    return;
  }
  std::string shown = fit == MessageFit::kWidenLongest ? text : fit_message(text);
  message_box(10, left, 15, right, attribute, title, shown.c_str());
}

}  // namespace kovu
