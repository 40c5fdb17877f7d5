// The screen facts and the primitives that change the emulated video memory: storing
// characters (`scr_put`, the only writer of characters), attribute-only painting,
// saving and restoring areas, scrolling, and the hardware cursor. Positions here are
// absolute screen cells, 0-based, row first.
//
// A cell holds a code page 866 byte and an attribute, and may carry a Unicode
// character that the terminal shows instead of the byte's glyph: table text in its own
// code page (`table_text_page`) and file names as they are spelled. The program's own
// texts and frames are bytes only; `scr_put` clears a cell's character.
//
// Table text is shown through `shown_text_page()`: a code page 866 table as its bytes,
// with the Windows Cyrillic conversion while `cp1251_mode` is set; a table in another
// page through that page, or as code page 866 bytes while `cp1251_mode` is set (Ctrl-F6
// switches between the two). The conversion of `scr_put` applies to code page 866
// tables only.
//
// Invariants: every write is clipped to the screen (a write never reaches another row
// through the end of a line's bytes except as `scr_put` allows within video memory, and
// never beyond its end); with `cp1251_mode` set only converted writes change bytes. A
// saved area keeps kSavedCellBytes per cell, so restoring it brings back characters
// too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kovu {

extern int16_t screen_cols, screen_rows, row_bytes;
extern int32_t screen_bytes;  // the emulated screen may exceed 64 KB on a huge terminal
extern bool colour_display;
extern int16_t cp1251_mode;
extern int16_t highlight_attr;
extern bool mouse_present;
// The code page of the table text on the screen (the main screen's table); 866 until
// a table in another page is shown.
extern int16_t table_text_page;

// The code page table text is shown and typed in now (see above).
int shown_text_page();

// Bytes one saved cell takes in a buffer of scr_save: the byte, the attribute and the
// cell's character (4 bytes, little-endian).
constexpr int kSavedCellBytes = 6;
constexpr size_t scr_saved_bytes(int cells) {
  return static_cast<size_t>(cells > 0 ? cells : 0) * kSavedCellBytes;
}

// Reads the screen facts from the display (opening the terminal when nothing is open).
void screen_facts_update();

void scr_put(int row, int column, const char* text, int n, uint32_t attribute, int convert);
// Stores table text (bytes in `table_text_page`) as scr_put does, each cell carrying the
// character its byte stands for in shown_text_page().
void scr_put_text(int row, int column, const char* text, int n, uint32_t attribute);
// Stores Unicode characters, one cell each: a character code page 866 holds as its byte,
// any other as '?' carrying the character (a control character, a combining mark or a
// wide character as a bare '?').
void scr_put_characters(int row, int column, const char32_t* characters, int n,
                        uint32_t attribute);
// Sets the attribute bytes of n cells, characters untouched; clipped to the row.
void scr_paint(int row, int column, int n, uint32_t attribute);
// Copies a rectangle of cells (byte, attribute and character; scr_saved_bytes per
// cell) out of or into the screen; parts off the screen are skipped on both ways alike.
void scr_save(int top, int left, int height, int width, uint8_t* buffer);
void scr_restore(int top, int left, int height, int width, const uint8_t* buffer);
// One cell, for tests and for reading a character back.
uint8_t scr_char(int row, int column);
uint8_t scr_attr(int row, int column);
// The character a cell shows: its own, else its byte's code page 866 glyph.
char32_t scr_character(int row, int column);
// The characters of n cells from a column, as UTF-8 (for tests and messages).
std::string scr_text_utf8(int row, int column, int n);

void scr_scroll(int top, int left, int bottom, int right, int lines, uint32_t attribute);
void cursor_shape(int first, int last);
// The hardware cursor at an absolute cell (a row off the screen hides it).
void scr_cursor(int row, int column);

}  // namespace kovu
