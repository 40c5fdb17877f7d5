// See form_script.h.
#include "support/form_script.h"

#include "kit/input_field.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "support/headless_screen.h"

namespace kovu::testing {

namespace {

FormPeek* peek = nullptr;
int peek_row = 0, peek_col = 0, peek_width = 0;
uint16_t then_key = 0;
int bells_before = 0;

void look() {
  if (!peek || peek->seen) return;
  peek->seen = true;
  peek->row_text = screen_text(peek_row, peek_col, peek_width);
  for (int k = 0; k < peek_width; ++k) peek->row_attrs.push_back(scr_attr(peek_row, peek_col + k));
  const DisplayCursor& c = display_cursor();
  peek->cursor_row = c.row;
  peek->cursor_col = c.col - peek_col;
  peek->cursor_block = c.block;
  peek->bells = headless_bells() - bells_before;
  if (then_key) headless_push_key(then_key);
}

}  // namespace

int open_form_window() {
  return win_open(kFormTop, kFormLeft, kFormTop + 4, 70, 0x70, nullptr, 0, nullptr, 0, 1, 0);
}

void close_form_window(int window) { win_close(window); }

FormPeek run_form(const std::vector<uint16_t>& keys, int row, int column, int width,
                  uint16_t then, int* ended) {
  FormPeek result;
  peek = &result;
  peek_row = row;
  peek_col = column;
  peek_width = width;
  then_key = then;
  bells_before = headless_bells();
  for (uint16_t k : keys) headless_push_key(k);
  headless_set_idle_hook(look);
  int key = form_read();
  headless_set_idle_hook(nullptr);
  peek = nullptr;
  if (ended) *ended = key;
  return result;
}

}  // namespace kovu::testing
