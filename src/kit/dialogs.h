// Choice bars and the stock dialogs: questions with two or three answers, the
// interruption question, message boxes and the line viewer. Every dialog opens its
// window, loops until answered and closes it, so the screen under it comes back.
//
// Answers: 0 always means Esc, the close box or "no"; 1, 2, 3 the choices from left
// to right. `highlight_attr` is left at the dialog's resting value on return.
#pragma once

#include <cstdint>
#include <string>

#include "kit/field.h"

namespace kovu {

void paint_attr(int row, int column, int n, int selected);
int choose(const Zone* items, int count, int horizontal, int* selected);
int press_button(const Zone* items, int count);

int ask_cancel_resume(int row, int column);
int ask_ok_cancel(int row, int column, const char* title, const char* message,
                  const char* second_line, int default_ok);
int ask_two_way(int row, int column, uint32_t attribute, const char* title,
                const char* choice_line);
int ask_three_way(int row, int column, uint32_t attribute, const char* title,
                  const char* message, const char* second_line, int variant, int default_choice);
void message_box(int top, int left, int bottom, int right, uint32_t attribute, const char* title,
                 const char* text);

// How a message too long for the standard box (rows 10-15, columns 15-60) is fitted to
// it (kit/text_fit.h).
enum class MessageFit {
  kBreakLines,    // its lines are broken at blanks; the box keeps its columns
  kWidenOneLine,  // a text of one line widens the box, centred; any other is broken
  kWidenLongest,  // its longest line widens the box, centred; no line is broken
};
// message_box at rows 10-15 with `text` fitted as `fit` says.
void message_box_fitted(uint32_t attribute, const char* title, const std::string& text,
                        MessageFit fit);
void view_lines(const char* title, int left, int right, int top, int bottom,
                const char* const* lines, int last_index);

// What a caller of the line viewer may add: keys that close it and are handed back
// (the memo viewer's F3), a text on its bottom frame line, whether it opens on the
// full screen, and where it was when it closed.
struct ViewLinesOptions {
  const uint16_t* end_keys = nullptr;
  int end_key_count = 0;
  const char* footer = nullptr;
  bool start_full = false;
  bool* ended_full = nullptr;
  // The lines are a table's text, shown in its code page.
  bool table_text = false;
};
// view_lines with those additions: 0 when closed by Enter, Esc or a click, else the
// end key that closed it. "+" switches between the rectangle and the whole screen.
int view_lines_with(const char* title, int left, int right, int top, int bottom,
                    const char* const* lines, int last_index, const ViewLinesOptions& options);

// The companion program shows message box texts in full instead of shortening them to
// the box.
extern bool message_box_full_text;

}  // namespace kovu
