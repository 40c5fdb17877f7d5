// Keys from the mouse on the main screen. While the left button is held on a scroll
// cell it repeats that cell's key after a short pause; a release on the key bar row
// gives the function key under it, modified by the Shift, Ctrl or Alt key held with
// the click. The cells are those of the 80 x 25 layout and do not follow a configured
// geometry.
#include <chrono>
#include <thread>

#include "core/globals.h"
#include "core/main_loop_state.h"
#include "kit/input.h"
#include "kit/screen.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr auto kRepeatPause = std::chrono::milliseconds(40);

// The key of a scroll cell, 0 for any other cell.
uint16_t scroll_cell_key(int row, int column) {
  if (row == 22 && column == 79) return kKeyDown;
  if (row == 3 && column == 79) return kKeyUp;
  if (row == 23 && column == 76 && !record_view) return kKeyRight;
  if (row == 23 && column == 3 && !record_view) return kKeyLeft;
  if (row == 1 && column == 77) return record_view ? kKeyPgUp : kKeyUp;
  if (row == 1 && column == 78) return record_view ? kKeyPgDn : kKeyDown;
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
  if (row == 24) {
    int slot = column / 8;
    int modifiers = (shift_state | mouse_press_modifiers()) & 0x0F;
    if (slot >= 0 && slot <= 9) {
      if (modifiers == 0) key = function_key(slot + 1, 0);
      else if (modifiers == 1 || modifiers == 2) key = function_key(slot + 1, 1);
      else if (modifiers == 4) key = function_key(slot + 1, 2);
      else if (modifiers == 8) key = function_key(slot + 1, 3);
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
