// Video memory access. See screen.h.
#include "kit/screen.h"

#include <cstring>

#include "base/byte_order.h"
#include "platform/code_pages.h"
#include "platform/cp866.h"
#include "platform/display.h"

namespace kovu {

int16_t screen_cols = 80, screen_rows = 25, row_bytes = 160;
int32_t screen_bytes = 4000;
bool colour_display = true;
int16_t cp1251_mode = 0;
int16_t highlight_attr = 15;
bool mouse_present = false;
int16_t table_text_page = kScreenCodePage;

int shown_text_page() {
  if (table_text_page == kScreenCodePage || cp1251_mode) return kScreenCodePage;
  return table_text_page;
}

void screen_facts_update() {
  if (!display_is_open()) display_open_terminal();
  screen_cols = static_cast<int16_t>(display_columns());
  screen_rows = static_cast<int16_t>(display_rows());
  row_bytes = static_cast<int16_t>(screen_cols * 2);
  screen_bytes = static_cast<int32_t>(row_bytes) * screen_rows;
}

namespace {

// The cells a write from (row, column) may reach: n cut to the end of video memory;
// nullptr when nothing is to be written.
uint8_t* reach(int row, int column, int* n, int64_t* offset) {
  if (*n <= 0 || row < 0 || column < 0) return nullptr;
  *offset = static_cast<int64_t>(row) * row_bytes + column * 2;
  int32_t bytes = display_rows() * display_columns() * 2;
  if (bytes < screen_bytes) return nullptr;  // the display shrank under us: write nothing
  if (*offset + 2 * static_cast<int64_t>(*n) > screen_bytes)
    *n = static_cast<int>((screen_bytes - *offset) / 2);
  if (*n <= 0) return nullptr;
  return display_cells() + *offset;
}

char32_t* characters_at(int64_t offset) { return display_characters() + offset / 2; }

}  // namespace

void scr_put(int row, int column, const char* text, int n, uint32_t attribute, int convert) {
  if (!text) return;
  int64_t offset = 0;
  uint8_t* cell = reach(row, column, &n, &offset);
  if (!cell) return;
  char32_t* shown = characters_at(offset);
  uint8_t attr = static_cast<uint8_t>(attribute & 0xFF);
  bool conv = colour_display && cp1251_mode && convert && table_text_page == kScreenCodePage;
  for (int i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (conv) {
      if (c >= 0xC0 && c <= 0xEF) c = static_cast<uint8_t>(c - 0x40);
      else if (c >= 0xF0) c = static_cast<uint8_t>(c - 0x10);
    }
    cell[2 * i] = c;
    cell[2 * i + 1] = attr;
    shown[i] = 0;
  }
}

void scr_put_text(int row, int column, const char* text, int n, uint32_t attribute) {
  const int page = shown_text_page();
  if (page == kScreenCodePage) {
    // A table in another page shown as code page 866: its bytes as they are.
    scr_put(row, column, text, n, attribute, table_text_page == kScreenCodePage ? 1 : 0);
    return;
  }
  if (!text) return;
  int64_t offset = 0;
  uint8_t* cell = reach(row, column, &n, &offset);
  if (!cell) return;
  char32_t* shown = characters_at(offset);
  uint8_t attr = static_cast<uint8_t>(attribute & 0xFF);
  for (int i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    cell[2 * i] = c;
    cell[2 * i + 1] = attr;
    shown[i] = c < 0x80 ? 0 : code_page_to_unicode(page, c);
  }
}

void scr_put_characters(int row, int column, const char32_t* characters, int n,
                        uint32_t attribute) {
  if (!characters) return;
  int64_t offset = 0;
  uint8_t* cell = reach(row, column, &n, &offset);
  if (!cell) return;
  char32_t* shown = characters_at(offset);
  uint8_t attr = static_cast<uint8_t>(attribute & 0xFF);
  for (int i = 0; i < n; ++i) {
    char32_t c = characters[i];
    int byte = c >= 0x20 && c != 0x7F ? unicode_to_cp866(c) : -1;
    bool own = byte < 0x20 && unicode_single_cell(c);
    cell[2 * i] = static_cast<uint8_t>(byte >= 0x20 ? byte : '?');
    cell[2 * i + 1] = attr;
    shown[i] = own ? c : 0;
  }
}

namespace {
// Clips a run on one row to the screen; false when nothing is left.
bool clip(int row, int* column, int* n, int* skip) {
  *skip = 0;
  if (row < 0 || row >= screen_rows || *n <= 0) return false;
  if (*column < 0) {
    *skip = -*column;
    *n += *column;
    *column = 0;
  }
  if (*column + *n > screen_cols) *n = screen_cols - *column;
  return *n > 0;
}
uint8_t* cell_at(int row, int column) {
  return display_cells() + (static_cast<size_t>(row) * screen_cols + column) * 2;
}
}  // namespace

void scr_paint(int row, int column, int n, uint32_t attribute) {
  int skip;
  if (!clip(row, &column, &n, &skip)) return;
  uint8_t* cell = cell_at(row, column);
  for (int i = 0; i < n; ++i) cell[2 * i + 1] = static_cast<uint8_t>(attribute & 0xFF);
}

namespace {
// A run of n cells of one row into a saved buffer and back.
void save_run(const uint8_t* cell, const char32_t* shown, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i, out += kSavedCellBytes) {
    out[0] = cell[2 * i];
    out[1] = cell[2 * i + 1];
    put_le32(out + 2, static_cast<uint32_t>(shown[i]));
  }
}
void restore_run(uint8_t* cell, char32_t* shown, int n, const uint8_t* in) {
  for (int i = 0; i < n; ++i, in += kSavedCellBytes) {
    cell[2 * i] = in[0];
    cell[2 * i + 1] = in[1];
    shown[i] = static_cast<char32_t>(get_le32(in + 2));
  }
}
char32_t* shown_at(int row, int column) {
  return display_characters() + static_cast<size_t>(row) * screen_cols + column;
}
}  // namespace

void scr_save(int top, int left, int height, int width, uint8_t* buffer) {
  if (!buffer) return;
  for (int r = 0; r < height; ++r) {
    int column = left, n = width, skip;
    if (!clip(top + r, &column, &n, &skip)) continue;
    save_run(cell_at(top + r, column), shown_at(top + r, column), n,
             buffer + scr_saved_bytes(r * width + skip));
  }
}

void scr_restore(int top, int left, int height, int width, const uint8_t* buffer) {
  if (!buffer) return;
  for (int r = 0; r < height; ++r) {
    int column = left, n = width, skip;
    if (!clip(top + r, &column, &n, &skip)) continue;
    restore_run(cell_at(top + r, column), shown_at(top + r, column), n,
                buffer + scr_saved_bytes(r * width + skip));
  }
}

uint8_t scr_char(int row, int column) {
  if (row < 0 || row >= screen_rows || column < 0 || column >= screen_cols) return 0;
  return cell_at(row, column)[0];
}

uint8_t scr_attr(int row, int column) {
  if (row < 0 || row >= screen_rows || column < 0 || column >= screen_cols) return 0;
  return cell_at(row, column)[1];
}

char32_t scr_character(int row, int column) {
  if (row < 0 || row >= screen_rows || column < 0 || column >= screen_cols) return 0;
  char32_t own = *shown_at(row, column);
  return own ? own : cp866_to_unicode(cell_at(row, column)[0]);
}

std::string scr_text_utf8(int row, int column, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) append_utf8(out, scr_character(row, column + i));
  return out;
}

void scr_scroll(int top, int left, int bottom, int right, int lines, uint32_t attribute) {
  if (lines == 0) return;
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= screen_rows) bottom = screen_rows - 1;
  if (right >= screen_cols) right = screen_cols - 1;
  if (bottom < top || right < left) return;
  int height = bottom - top + 1, width = right - left + 1;
  int count = lines > 0 ? lines : -lines;
  if (count >= height) count = 0;  // the BIOS blanks the whole rectangle for 0
  auto blank = [&](int r) {
    uint8_t* cell = cell_at(r, left);
    char32_t* shown = shown_at(r, left);
    for (int i = 0; i < width; ++i) {
      cell[2 * i] = ' ';
      cell[2 * i + 1] = static_cast<uint8_t>(attribute & 0xFF);
      shown[i] = 0;
    }
  };
  if (count == 0) {
    for (int r = top; r <= bottom; ++r) blank(r);
    return;
  }
  size_t bytes = static_cast<size_t>(width) * 2;
  size_t characters = static_cast<size_t>(width) * sizeof(char32_t);
  auto move_row = [&](int to, int from) {
    std::memmove(cell_at(to, left), cell_at(from, left), bytes);
    std::memmove(shown_at(to, left), shown_at(from, left), characters);
  };
  if (lines > 0) {
    for (int r = top; r + count <= bottom; ++r) move_row(r, r + count);
    for (int r = bottom - count + 1; r <= bottom; ++r) blank(r);
  } else {
    for (int r = bottom; r - count >= top; --r) move_row(r, r - count);
    for (int r = top; r < top + count; ++r) blank(r);
  }
}

void cursor_shape(int first, int last) {
  if (!colour_display) {
    first = first * 12 / 7;
    last = last * 12 / 7;
  }
  DisplayCursor& c = display_cursor();
  c.visible = (first & 0x20) == 0;  // the BIOS hides the cursor for bit 5 of the start line
  c.block = colour_display ? last - first > 1 : last - first > 3;
}

void scr_cursor(int row, int column) {
  DisplayCursor& c = display_cursor();
  c.row = static_cast<int16_t>(row);
  c.col = static_cast<int16_t>(column);
}

}  // namespace kovu
