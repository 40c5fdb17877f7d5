// The window manager. See window.h for the list order and the buffers' meaning.
#include "kit/window.h"

#include <cstdlib>
#include <cstring>

#include "base/bell.h"
#include "base/slot_buffers.h"
#include "kit/field.h"
#include "kit/input.h"
#include "kit/screen.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/display.h"

namespace kovu {

SlotPool window_pool;
SlotPool field_pool;
int16_t bottom_window = -1, top_window = -1, current_window = -1, base_window = -1;

const char kDoubleFrame[9] = "\315\315\272\272\311\273\310\274";
const char kCloseBox[4] = "[\376]";

namespace {

struct Outer {
  int top, left, height, width;
};

Outer outer_of(const Window* w) {
  if (w->has_border) return {w->top - 1, w->left - 1, w->height + 2, w->width + 2};
  return {w->top, w->left, w->height, w->width};
}

void kit_bell() { display_bell(); }

[[noreturn]] void out_of_memory() {
  console_write("Not enough memory!\n");
  std::exit(1);
}

// The blocks the window records point at, owned per window slot.
SlotBuffers window_blocks;
enum WindowBlock { kImageBlock, kUnderBlock, kShadowBelowBlock, kShadowRightBlock, kTitleBlock };

// A zero-filled buffer for a saved copy of the window's area (area_bytes counts two
// bytes a cell, as video memory does; a saved cell keeps its character too), in place of
// the window's block of that role.
uint8_t* area_buffer(int index, const Window* w, WindowBlock role) {
  return window_blocks.make(index, role, scr_saved_bytes(w->area_bytes / 2));
}

// Re-allocates the buffers a window already has to its current area.
void resize_buffers(int index, Window* w) {
  if (w->image) w->image = area_buffer(index, w, kImageBlock);
  if (w->under) w->under = area_buffer(index, w, kUnderBlock);
}

void move_to_tail(int index) {
  if (index == top_window) return;
  if (index == bottom_window) bottom_window = pool_links(window_pool, index)->next;
  pool_link_after(window_pool, top_window, index, false);
  top_window = static_cast<int16_t>(index);
  if (bottom_window < 0) bottom_window = static_cast<int16_t>(index);
}

void move_to_head(int index) {
  if (index == bottom_window) return;
  if (index == top_window) top_window = pool_links(window_pool, index)->prev;
  pool_link_after(window_pool, bottom_window, index, true);
  bottom_window = static_cast<int16_t>(index);
  if (top_window < 0) top_window = static_cast<int16_t>(index);
}

void save_picture(Window* w) {
  Outer o = outer_of(w);
  scr_save(o.top, o.left, o.height, o.width, w->image);
}

void fill_area(int top, int left, int height, int width, uint32_t attr) {
  if (width <= 0) return;
  const std::string blanks(static_cast<size_t>(width), ' ');
  for (int r = 0; r < height; ++r) {
    int column = left, n = width;
    const char* text = blanks.data();
    if (column < 0) {
      n += column;
      text -= column;
      column = 0;
    }
    if (top + r >= 0 && top + r < screen_rows && n > 0)
      scr_put(top + r, column, text, n > screen_cols - column ? screen_cols - column : n, attr, 0);
  }
}

// A frame on absolute cells (no conversion), with the close box when a mouse is present.
void frame_cells(const char* set, int top, int left, int bottom, int right, uint32_t attr,
                 uint32_t close_attr) {
  int inner = right - left - 1;
  for (int c = 0; c < inner; ++c) {
    scr_put(top, left + 1 + c, &set[0], 1, attr, 0);
    scr_put(bottom, left + 1 + c, &set[1], 1, attr, 0);
  }
  for (int r = top + 1; r < bottom; ++r) {
    scr_put(r, left, &set[2], 1, attr, 0);
    scr_put(r, right, &set[3], 1, attr, 0);
  }
  scr_put(top, left, &set[4], 1, attr, 0);
  scr_put(top, right, &set[5], 1, attr, 0);
  scr_put(bottom, left, &set[6], 1, attr, 0);
  scr_put(bottom, right, &set[7], 1, attr, 0);
  if (mouse_present) scr_put(top, left + 1, kCloseBox, 3, close_attr, 0);
}

}  // namespace

Window* win_get(int index) {
  if (index < 0) return nullptr;
  return pool_get<Window>(window_pool, index);
}

int kit_init(int window_count, int field_count) {
  bool first = !window_pool.block;
  if (first) {
    screen_facts_update();
    colour_display = display_is_terminal() && !display_has_colours() ? 0 : 1;
    mouse_present = mouse_reset() != 0;
    if (mouse_present) mouse_show();
    bell_install(kit_bell);
    if (pool_create(window_pool, window_count < 1 ? 1 : window_count,
                    static_cast<int>(sizeof(Window)), 5) != 0)
      return -1;
    bottom_window = top_window = current_window = -1;
    base_window = static_cast<int16_t>(win_define(0, 0, 24, 79));
  }
  if (field_count > 0 && !field_pool.block) {
    if (pool_create(field_pool, field_count, static_cast<int>(sizeof(Field)), 10) != 0) return -1;
  }
  return 0;
}

void kit_shutdown() {
  if (!display_is_open()) return;
  cursor_shape(6, 7);
  display_close();
}

int win_define(int top, int left, int bottom, int right) {
  if (!window_pool.block && kit_init(10, 0) != 0) return -1;
  screen_facts_update();
  int index = pool_alloc(window_pool, -1);
  if (index < 0) return -1;
  if (bottom_window >= 0) pool_link_after(window_pool, bottom_window, index, true);
  bottom_window = static_cast<int16_t>(index);
  if (top_window < 0) top_window = static_cast<int16_t>(index);
  current_window = static_cast<int16_t>(index);
  Window* w = win_get(index);
  w->first_field = w->last_field = -1;
  w->field_attr = 112;
  w->attr = 7;
  w->title_col = -1;
  if (bottom < top) bottom = 24;
  if (right < left) right = screen_cols - 1;
  w->top = static_cast<int16_t>(top);
  w->left = static_cast<int16_t>(left);
  w->height = static_cast<int16_t>(bottom - top + 1);
  w->width = static_cast<int16_t>(right - left + 1);
  w->area_bytes = w->width * w->height * 2;
  return index;
}

int win_select(int index) {
  int previous = current_window;
  if (index >= 0 && win_get(index)) current_window = static_cast<int16_t>(index);
  return previous;
}

void win_show(int index) {
  Window* w = win_get(index);
  if (!w) return;
  win_select(index);
  if (index == top_window && w->shown) return;
  if (Window* t = win_get(top_window); t && t->image) save_picture(t);
  w = win_get(index);
  Outer o = outer_of(w);
  bool fixed = false;
  if (o.top < 0) { o.top = 0; fixed = true; }
  if (o.left < 0) { o.left = 0; fixed = true; }
  if (o.height < 0) { o.height = screen_rows - o.top; fixed = true; }
  if (o.width < 0) { o.width = screen_cols - o.left; fixed = true; }
  if (fixed) {
    int b = w->has_border ? 1 : 0;
    w->top = static_cast<int16_t>(o.top + b);
    w->left = static_cast<int16_t>(o.left + b);
    w->height = static_cast<int16_t>(o.height - 2 * b);
    w->width = static_cast<int16_t>(o.width - 2 * b);
    w->area_bytes = o.width * o.height * 2;
    resize_buffers(index, w);
  }
  scr_save(o.top, o.left, o.height, o.width, w->under);
  if (w->shown && w->image) {
    scr_restore(o.top, o.left, o.height, o.width, w->image);
  } else {
    fill_area(o.top, o.left, o.height, o.width, w->attr);
    if (w->has_border)
      frame_cells(w->border, o.top, o.left, o.top + o.height - 1, o.left + o.width - 1,
                  w->border_attr, w->attr);
    if (w->title) {
      int len = static_cast<int>(std::strlen(w->title));
      int column = w->title_col >= 0 ? w->title_col : (o.width - len) / 2;
      if (column < 0) column = 0;
      scr_put(o.top + w->title_row, o.left + column, w->title, len, w->title_attr, 1);
    }
  }
  w->shown = true;
  move_to_tail(index);
}

void win_hide(int index) {
  Window* w = win_get(index);
  if (!w || !w->shown) return;
  int remembered = current_window;
  if (Window* t = win_get(top_window); t && t->shown && t->image) save_picture(t);
  w = win_get(index);
  bool was_top = index == top_window;
  w->shown = false;
  move_to_head(index);
  Outer o = outer_of(w);
  if (was_top && w->under) {
    scr_restore(o.top, o.left, o.height, o.width, w->under);
    win_select(remembered);
    return;
  }
  fill_area(o.top, o.left, o.height, o.width, w->attr);
  for (int i = bottom_window; i >= 0; i = pool_links(window_pool, i)->next) {
    Window* x = win_get(i);
    if (x->shown && x->image) {
      Outer xo = outer_of(x);
      scr_restore(xo.top, xo.left, xo.height, xo.width, x->image);
    }
  }
  Window* t = win_get(top_window);
  win_select(t && t->shown ? top_window : remembered);
}

void win_release(int index) {
  Window* w = win_get(index);
  if (!w) return;
  window_blocks.drop_all(index);
  w->image = w->under = w->shadow_below = w->shadow_right = nullptr;
  w->title = nullptr;
  if (w->first_field >= 0 && field_pool.block) pool_free_chain(field_pool, w->first_field);
  int next = w->links.next, prev = w->links.prev;
  pool_free(window_pool, index);
  if (index == bottom_window) bottom_window = static_cast<int16_t>(next);
  if (index == top_window) top_window = static_cast<int16_t>(prev);
  if (index == base_window) base_window = -1;
  if (index == current_window) current_window = top_window;
}

int win_open(int top, int left, int bottom, int right, uint32_t attribute, const char* frame,
             uint32_t frame_attr, const char* title, uint32_t title_attr, int keep_cursor,
             int shadow) {
  return win_open({.top = top, .left = left, .bottom = bottom, .right = right,
                   .attribute = attribute, .frame = frame, .frame_attr = frame_attr,
                   .title = title, .title_attr = title_attr, .keep_cursor = keep_cursor != 0,
                   .shadow = shadow != 0});
}

int win_open(const WindowSpec& spec) {
  const int top = spec.top, left = spec.left, bottom = spec.bottom, right = spec.right;
  mouse_hide();
  if (Window* covered = win_get(current_window))
    covered->image = area_buffer(current_window, covered, kImageBlock);
  int index = win_define(top, left, bottom, right);
  if (index < 0) return -1;
  win_attr(static_cast<int32_t>(spec.attribute));
  if (spec.frame) win_set_border(spec.frame, spec.frame_attr);
  if (spec.title) win_set_title(0, -1, spec.title, spec.title_attr);
  if (!spec.keep_cursor) win_cursor(-1, -1);
  Window* w = win_get(index);
  w->under = area_buffer(index, w, kUnderBlock);
  win_show(index);
  win_clear(0);
  if (spec.shadow) {
    // The strips as they lie on the screen: the row below, and three columns on the
    // right (the last of the window's own and the two beside it).
    int below = right + 2 - (left + 1) + 1;
    int side = bottom - top;  // rows top + 1 to bottom
    w = win_get(index);
    w->shadow_below = window_blocks.make(index, kShadowBelowBlock,
                                         scr_saved_bytes(below > 0 ? below : 1));
    w->shadow_right = window_blocks.make(index, kShadowRightBlock,
                                         scr_saved_bytes(side > 0 ? side * 3 : 3));
    if (!w->shadow_below || !w->shadow_right) out_of_memory();
    w->shadow_top = static_cast<int16_t>(top);
    w->shadow_left = static_cast<int16_t>(left);
    w->shadow_bottom = static_cast<int16_t>(bottom);
    w->shadow_right_col = static_cast<int16_t>(right);
    scr_save(bottom + 1, left + 1, 1, below, w->shadow_below);
    if (side > 0) scr_save(top + 1, right, side, 3, w->shadow_right);
    paint_shadow(top, left, bottom, right);
    w->shadow = true;
  }
  mouse_show();
  return index;
}

void win_close(int index) {
  Window* w = win_get(index);
  if (!w) return;
  mouse_hide();
  win_select(index);
  if (w->shadow) {
    int top = w->shadow_top, left = w->shadow_left, bottom = w->shadow_bottom,
        right = w->shadow_right_col;
    int side = bottom - top;
    scr_restore(bottom + 1, left + 1, 1, right + 2 - (left + 1) + 1, w->shadow_below);
    if (side > 0) scr_restore(top + 1, right, side, 3, w->shadow_right);
    window_blocks.drop(index, kShadowBelowBlock);
    window_blocks.drop(index, kShadowRightBlock);
    w->shadow_below = w->shadow_right = nullptr;
    w->shadow = false;
  }
  win_hide(index);
  win_release(index);
  mouse_show();
}

void win_set_border(const char* frame, uint32_t attribute) {
  Window* w = win_get(current_window);
  if (!w) return;
  bool had = w->has_border;
  if (frame) {
    std::memcpy(w->border, frame, 8);
    w->has_border = true;
  } else {
    w->has_border = false;
  }
  w->border_attr = attribute;
  if (!had && w->has_border) {
    w->top += 1;
    w->left += 1;
    w->height -= 2;
    w->width -= 2;
  } else if (had && !w->has_border) {
    w->top -= 1;
    w->left -= 1;
    w->height += 2;
    w->width += 2;
  }
}

void win_set_title(int row, int column, const char* text, uint32_t attribute) {
  Window* w = win_get(current_window);
  if (!w) return;
  if (text) {
    w->title = window_blocks.copy_text(current_window, kTitleBlock, text);
  } else {
    window_blocks.drop(current_window, kTitleBlock);
    w->title = nullptr;
  }
  w->title_row = static_cast<int16_t>(row);
  w->title_col = static_cast<int16_t>(column);
  w->title_attr = attribute;
}

namespace {
int set_size(int n, bool width) {
  Window* w = win_get(current_window);
  if (!w) return 0;
  int16_t& size = width ? w->width : w->height;
  if (n > 0 && n != size) {
    size = static_cast<int16_t>(n);
    Outer o = outer_of(w);
    w->area_bytes = o.width * o.height * 2;
    resize_buffers(current_window, w);
  }
  return size;
}
}  // namespace

int win_width(int n) { return set_size(n, true); }
int win_height(int n) { return set_size(n, false); }

uint32_t win_attr(int32_t attribute) {
  Window* w = win_get(current_window);
  if (!w) return 7;
  if (attribute >= 0) w->attr = static_cast<uint32_t>(attribute);
  return w->attr;
}

void win_write(int row, int column, const char* text) {
  win_write_n(row, column, text, text ? static_cast<int>(std::strlen(text)) : 0);
}

namespace {

enum class Writing { kProgram, kTableText, kCharacters };

// Writes n characters (bytes, or char32_t for kCharacters) with the wrapping rules of
// win_write_n.
void write_wrapped(int row, int column, const void* text, int n, Writing how) {
  Window* w = win_get(current_window);
  if (!w || w->width <= 0 || w->height <= 0) return;
  mouse_hide();
  if (row < 0) row = 0;
  if (column < 0) column = 0;
  if (column >= w->width) {
    row += column / w->width;
    column %= w->width;
  }
  int done = 0;
  while (n > 0 && text) {
    int take = w->width - column;
    if (take > n) take = n;
    if (row >= w->height) row %= w->height;
    switch (how) {
      case Writing::kProgram:
        scr_put(w->top + row, w->left + column, static_cast<const char*>(text) + done, take, w->attr, 1);
        break;
      case Writing::kTableText:
        scr_put_text(w->top + row, w->left + column, static_cast<const char*>(text) + done, take, w->attr);
        break;
      case Writing::kCharacters:
        scr_put_characters(w->top + row, w->left + column,
                           static_cast<const char32_t*>(text) + done, take, w->attr);
        break;
    }
    done += take;
    n -= take;
    column += take;
    if (column >= w->width) {
      column = 0;
      ++row;
    }
  }
  w->row = static_cast<int16_t>(row);
  w->col = static_cast<int16_t>(column);
  mouse_show();
}

}  // namespace

void win_write_n(int row, int column, const char* text, int n) {
  write_wrapped(row, column, text, n, Writing::kProgram);
}

void win_write_text(int row, int column, const char* text, int n) {
  write_wrapped(row, column, text, n, Writing::kTableText);
}

void win_write_text_attr(int row, int column, const char* text, int n, uint32_t attribute) {
  Window* w = win_get(current_window);
  if (!w) return;
  uint32_t saved = w->attr;
  w->attr = attribute;
  win_write_text(row, column, text, n);
  w = win_get(current_window);
  w->attr = saved;
}

int win_write_characters(int row, int column, const char32_t* text, int n) {
  write_wrapped(row, column, text, n, Writing::kCharacters);
  return n > 0 ? n : 0;
}

int win_write_utf8(int row, int column, const std::string& text, int most) {
  std::u32string characters = name_characters(text);
  int n = static_cast<int>(characters.size());
  if (most >= 0 && n > most) n = most;
  return win_write_characters(row, column, characters.data(), n);
}

void win_write_attr(int row, int column, const char* text, int n, uint32_t attribute) {
  Window* w = win_get(current_window);
  if (!w) return;
  uint32_t saved = w->attr;
  w->attr = attribute;
  win_write_n(row, column, text, n);
  w = win_get(current_window);
  w->attr = saved;
}

void win_centre(int row, const char* text) {
  Window* w = win_get(current_window);
  if (!w || !text) return;
  int len = static_cast<int>(std::strlen(text));
  win_write_n(row, (w->width - len) / 2, text, len);
}

void win_repeat(int row, int column, char character, int n) {
  char chunk[120];
  std::memset(chunk, character, sizeof chunk);
  bool first = true;
  while (n > 0) {
    int take = n > 120 ? 120 : n;
    Window* w = win_get(current_window);
    if (!w) return;
    if (first) {
      win_write_n(row, column, chunk, take);
      first = false;
    } else {
      win_write_n(w->row, w->col, chunk, take);
    }
    n -= take;
  }
}

void win_goto(int row, int column) { win_write_n(row, column, "", 0); }

void win_clear(int from_row) {
  if (from_row == -1) {
    if (!window_pool.block) kit_init(10, 0);
    fill_area(0, 0, screen_rows, screen_cols, 7);
    return;
  }
  Window* w = win_get(current_window);
  if (!w) return;
  if (from_row < 0) from_row = 0;
  if (from_row < w->height)
    fill_area(w->top + from_row, w->left, w->height - from_row, w->width, w->attr);
  w->row = static_cast<int16_t>(from_row);
  w->col = 0;
}

void win_scroll(int lines) {
  Window* w = win_get(current_window);
  if (!w) return;
  scr_scroll(w->top, w->left, w->top + w->height - 1, w->left + w->width - 1, lines, w->attr);
}

void win_cursor(int row, int column) {
  Window* w = win_get(current_window);
  int top = w ? w->top : 0, left = w ? w->left : 0;
  if (row < 0 || column < 0) {
    scr_cursor(206 + top, 0);  // off the screen: hidden, as the BIOS does it
    return;
  }
  scr_cursor(top + row, left + column);
}

void draw_frame(const char* set, int top, int left, int bottom, int right) {
  Window* w = win_get(current_window);
  if (!w || !set) return;
  frame_cells(set, w->top + top, w->left + left, w->top + bottom, w->left + right, w->attr,
              w->attr);
}

void paint_shadow(int top, int left, int bottom, int right) {
  scr_paint(bottom + 1, left + 2, right - left + 1, 7);
  for (int r = top + 1; r <= bottom + 1; ++r) scr_paint(r, right + 1, 2, 7);
}

}  // namespace kovu
