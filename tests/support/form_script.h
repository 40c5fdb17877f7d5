// Scripting forms on the headless screen: keys pushed ahead, and a look at the screen
// at the moment the script runs out (the form is then waiting for a key), after which
// a chosen key ends the form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovu::testing {

// A form window without frame over screen rows 5-9, columns 10-70; its fields' rows
// and columns are screen row 5 + row, column 10 + column.
constexpr int kFormTop = 5, kFormLeft = 10;
int open_form_window();
void close_form_window(int window);

struct FormPeek {
  bool seen = false;         // the form waited with nothing scripted
  std::string row_text;      // screen row `peek_row` from column `peek_col`, `peek_width` cells
  std::vector<uint8_t> row_attrs;  // their attributes
  int cursor_col = -1;       // the cursor's column relative to `peek_col`
  int cursor_row = -1;       // the cursor's screen row
  bool cursor_block = false;
  int bells = 0;             // bells rung up to that moment
};

// Pushes `keys`; when they run out the screen is read into the result (the cells at
// row, column, width) and `then` is pushed (0 for nothing: the headless screen then
// answers Esc by itself). Returns the key form_read returned through *ended.
FormPeek run_form(const std::vector<uint16_t>& keys, int row, int column, int width,
                  uint16_t then, int* ended);

}  // namespace kovu::testing
