// The main screen: a title line, the framed main window with the data and the scroll
// bars drawn into its frame, and the function-key bar. Record view shows one record
// with one field per line; browse view one record per line, the fields side by side
// in a virtual line that scrolls horizontally.
//
// The view state the screen is drawn from (geometry, shown fields, columns, the browse
// line's scroll) is in session/view_state.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/work_area.h"
#include "session/session.h"
#include "session/view_state.h"

namespace kovu {

// 7 rows of 10 labels, each up to 6 characters.
extern char key_bar_labels[7][10][7];
extern int key_bar_row;  // the row last drawn (10: the about line)
extern int16_t title_window, main_window, bar_window;

// Sets one label (row 0-6, key 1-10).
void set_key_label(int row, int key, const char* text);
void draw_key_bar(int row);
// Columns of the key bar (key 1 to 10) where a key's number and its label start.
int key_number_column(int key);
int key_label_column(int key);

// The path as the title line shows it, at most 31 characters (one cell each): the
// characters, and their cells' code page 866 bytes ("?" where that page lacks one).
std::u32string title_path_characters(const std::string& table_name);
std::string title_path_text(const std::string& table_name);
// Clears the title line and writes the product name and path (on (re)open).
void draw_title_line(const std::string& table_name);
// The three state letters; also sets the Ctrl-F10 label.
void draw_state_letters(int area, bool filter_on);

// The name as the screen shows it: first letter as stored, the rest lower case.
std::string display_name(const char* name);
// The text a field shows: a date through date_display_format, a memo "[Memo]" or
// "[memo]", anything else its bytes.
std::string field_display_text(int area, int field_index);
bool memo_block_set(const unsigned char* bytes, int length);

// Record view: one field line on *row (field number from 1) when shown.
void draw_field_line(int area, int field_number, int* row);
// Clears the window and draws the shown fields from shown index `first` (0-based).
// Returns the number of lines drawn.
int draw_record_view(int area, int first);

void draw_browse_header(int32_t offset);
void draw_browse_row(int area, int32_t position, int row, int32_t offset);
// Blanks data row `row` and puts the frame back in its marker cell.
void clear_browse_row(int row);
void paint_browse_row(int row, bool highlighted);
char header_char_at(int32_t column);
char browse_char_at(int area, int32_t position, int32_t column);
// Shifts the data area one column: direction +1 shows the next column on the right.
void scroll_browse_column(int area, int direction, int32_t top_position, int shown_rows);
// The deletion marker of one browse row.
void draw_deletion_marker(int row, bool deleted);

// Where the thumbs are now (-1 none drawn), so the cells can be put back.
struct ThumbState {
  int vertical = -1;    // screen row
  int horizontal = -1;  // screen column
};
struct StatusView {
  bool record_view = true;
  int32_t position = 0;
  int32_t recno = 0;
  int first_shown = 0;     // record view: shown index of the top line
  int shown_fields = 0;    // record view: how many fields are shown
  bool label_refresh = true;
  uint16_t last_key = 0;
  bool byte_display = false;
};
void draw_status(int area, const StatusView& view, ThumbState* thumbs);
// The right frame column over the data rows as plain frame.
void draw_plain_right_frame();
void draw_horizontal_bar(int area, ThumbState* thumbs);
// The record counter text.
std::string record_counter(int32_t recno, int32_t count, bool deleted);

}  // namespace kovu
