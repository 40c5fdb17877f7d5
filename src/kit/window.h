// The window manager: overlapping rectangular windows over the emulated screen, each
// with its attribute, optional frame and title, write position and saved screen areas,
// so that a window can pop up over the screen and vanish leaving it as it was.
//
// Windows live in a slot pool and are named by slot (-1 none). The list runs through
// the pool links from `bottom_window` (head) to `top_window` (tail, drawn last).
// The rectangle given to win_define or win_open is the outer area; with a frame the
// inner area is one cell smaller on every side. `under` holds the screen the window
// covers, `image` the window's own picture while something covers it; both span the
// outer area. Write operations address `current_window` with coordinates relative to
// its inner area.
#pragma once

#include <cstdint>
#include <string>

#include "base/slot_pool.h"

namespace kovu {

struct Window {
  PoolLinks links;
  int16_t top, left;    // inner area
  int16_t row, col;     // write position
  int16_t width, height;
  int32_t area_bytes;
  bool shown, shadow;
  uint8_t* shadow_below;
  uint8_t* shadow_right;
  int16_t shadow_top, shadow_left, shadow_bottom, shadow_right_col;  // where the strips came from
  bool has_border;
  char border[8];
  uint32_t border_attr;
  uint32_t attr;
  uint8_t* image;
  uint8_t* under;
  int16_t title_row, title_col;
  char* title;  // owned copy
  uint32_t title_attr;
  int16_t first_field, last_field;
  uint32_t field_attr;
};

extern SlotPool window_pool;
extern SlotPool field_pool;
extern int16_t bottom_window, top_window, current_window, base_window;

extern const char kDoubleFrame[9];  // "\315\315\272\272\311\273\310\274"
extern const char kCloseBox[4];     // "[\376]"

int kit_init(int window_count, int field_count);
// Restores the terminal: the normal cursor, the screen back to the shell.
void kit_shutdown();
// The window record of a slot, or nullptr.
Window* win_get(int index);

int win_define(int top, int left, int bottom, int right);
int win_select(int index);
void win_show(int index);
void win_hide(int index);
void win_release(int index);
// A window to open: its outer rectangle, its attribute, an optional frame (8 bytes, see
// kDoubleFrame) and title in their attributes, whether the cursor stays where it is,
// and whether the window casts a shadow. Written with designated initializers:
//   win_open({.top = 8, .left = 15, .bottom = 12, .right = 60, .attribute = attr,
//             .frame = kDoubleFrame, .frame_attr = attr, .shadow = true});
struct WindowSpec {
  int top = 0, left = 0, bottom = 0, right = 0;
  uint32_t attribute = 0;
  const char* frame = nullptr;
  uint32_t frame_attr = 0;
  const char* title = nullptr;
  uint32_t title_attr = 0;
  bool keep_cursor = false;
  bool shadow = false;
};
// Opens the window over what the screen shows, saving what it covers, and makes it
// current. Its slot, or -1.
int win_open(const WindowSpec& spec);
// The same with the settings in their order.
int win_open(int top, int left, int bottom, int right, uint32_t attribute, const char* frame,
             uint32_t frame_attr, const char* title, uint32_t title_attr, int keep_cursor,
             int shadow);
void win_close(int index);
void win_set_border(const char* frame, uint32_t attribute);
void win_set_title(int row, int column, const char* text, uint32_t attribute);
int win_width(int n);
int win_height(int n);
uint32_t win_attr(int32_t attribute);
void win_write(int row, int column, const char* text);
void win_write_n(int row, int column, const char* text, int n);
void win_write_attr(int row, int column, const char* text, int n, uint32_t attribute);
// Table text (bytes in the table's code page, scr_put_text), wrapped as win_write_n.
void win_write_text(int row, int column, const char* text, int n);
void win_write_text_attr(int row, int column, const char* text, int n, uint32_t attribute);
// Unicode characters, one cell each (scr_put_characters), wrapped as win_write_n;
// returns the cells written.
int win_write_characters(int row, int column, const char32_t* text, int n);
// A UTF-8 text such as a file name (name_characters), one cell a character, at most
// `most` cells (-1 no limit), wrapped as win_write_n; returns the cells written.
int win_write_utf8(int row, int column, const std::string& text, int most = -1);
void win_centre(int row, const char* text);
void win_repeat(int row, int column, char character, int n);
void win_goto(int row, int column);
void win_clear(int from_row);
void win_scroll(int lines);
void win_cursor(int row, int column);
void draw_frame(const char* frame, int top, int left, int bottom, int right);
void paint_shadow(int top, int left, int bottom, int right);

}  // namespace kovu
