// Keys from the mouse on the main screen. While the left button is held on a scroll
// cell it repeats that cell's key after a short pause; a release on the key bar row
// gives the function key under it, modified by the Shift, Ctrl or Alt key held with
// the click. The cells follow the main screen's geometry, so that a screen laid out for
// a larger terminal answers where it is drawn; on 80 x 25 they are the fixed cells of
// that layout (the bar on row 24, a key every 8 columns).
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/main_loop_state.h"
#include "app/main_screen.h"
#include "kit/input.h"
#include "kit/screen.h"
#include "platform/input_event.h"
#include "platform/key_codes.h"
#include "session/session.h"

namespace kovu {

namespace {

constexpr auto kRepeatPause = std::chrono::milliseconds(40);

// The key of a scroll cell, 0 for any other cell.
uint16_t scroll_cell_key(int row, int column) {
  const ScreenGeometry& g = screen_geometry;
  const int right = g.left + g.width, bottom_line = g.top + g.rows + 3;
  if (row == bottom_line - 1 && column == right) return kKeyDown;
  if (row == g.top + 3 && column == right) return kKeyUp;
  if (row == bottom_line && column == right - 3 && !record_view) return kKeyRight;
  if (row == bottom_line && column == g.left + 3 && !record_view) return kKeyLeft;
  if (row == g.top + 1 && column == right - 2) return record_view ? kKeyPgUp : kKeyUp;
  if (row == g.top + 1 && column == right - 1) return record_view ? kKeyPgDn : kKeyDown;
  return 0;
}

bool pauses(uint16_t key) { return key != kKeyRight && key != kKeyLeft; }

// Set while a held button repeats a scroll key, so its release adds none.
bool repeating = false;

}  // namespace

uint16_t read_main_key(int shift_state) {
  if (!mouse_present || key_waiting()) return key_read();
  int x = 0, y = 0;
  while (mouse_status(&x, &y) & 1) {
    uint16_t key = scroll_cell_key(y / 8, x / 8);
    if (key) {
      if (pauses(key)) std::this_thread::sleep_for(kRepeatPause);
      repeating = true;
      return key;
    }
  }
  mouse_release(&x, &y);
  const int row = y / 8, column = x / 8;
  uint16_t key = 0;
  const ScreenGeometry& g = screen_geometry;
  if (row == g.top + g.rows + 4 && column >= g.left) {
    // The last key takes the columns the tenths leave over at the bar's end.
    int slot = std::min(9, (column - g.left) / ((g.width + 1) / 10));
    int modifiers = (shift_state | mouse_press_modifiers()) & 0x0F;
    if (slot >= 0 && slot <= 9) {
      if (modifiers == 0) key = function_key(slot + 1, 0);
      else if (modifiers == kShiftRight || modifiers == kShiftLeft) key = function_key(slot + 1, 1);
      else if (modifiers == kShiftCtrl) key = function_key(slot + 1, 2);
      else if (modifiers == kShiftAlt) key = function_key(slot + 1, 3);
    }
  } else if (!repeating) {
    // A click too quick to be seen held still scrolls once.
    key = scroll_cell_key(row, column);
  }
  repeating = false;
  mouse_presses();
  return key;
}

}  // namespace kovu
