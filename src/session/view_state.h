// The view of the main screen's table: where the main screen stands on the screen and
// which fields it shows, in which columns of the virtual browse line, and where that
// line is scrolled to. The main screen draws from it and commands read it (Go to
// field, Index Info's panel, the field list's marks).
//
// Geometry (`screen_geometry`): T title row, L leftmost column, W rightmost column
// minus L, R data rows. The main window spans rows T + 1 to T + R + 3 with its frame;
// its inner row 0 is screen row T + 2. The key bar is row T + R + 4.
//
// Field display state: `field_marks` (from 1) says which fields are shown unless
// `shown_field_count` equals the table's field count (then all are). `all_columns`
// and `shown_columns` hold, from entry 0 = 0, the virtual-line column just after each
// (shown) field, a field being its width plus 2 blanks wide; the last entry is the
// length of the whole line. `browse_offset` is the virtual column at the right edge
// of the data rows, so the left edge is browse_offset - W + 2. `browse_row` is the
// data row (from 1) of the current position in browse view.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/work_area.h"

namespace kovu {

struct ScreenGeometry {
  int top = 0, left = 0, width = 79, rows = 20;  // T, L, W, R
};
extern ScreenGeometry screen_geometry;

extern uint8_t field_marks[kMaxFields + 1];
extern int shown_field_count;
extern std::vector<int32_t> all_columns;
extern std::vector<int32_t> shown_columns;
extern int32_t browse_offset;
extern int browse_row;

// Fixed attributes of the scroll bars and the deletion-byte digits.
constexpr uint32_t kArrowAttr = 15, kThumbAttr = 48;

// True when the main screen spans the whole screen width.
bool full_width();
// The width of a field in the virtual line (without its 2 blanks).
int field_column_width(const FieldDesc& f);
// Builds all_columns from every field, clears the marks, shows every field.
void build_columns(int area);
// Rebuilds shown_columns from the marks (or from every field when all are shown).
void build_shown_columns(int area);
// 0-based field index of the i-th shown field (i from 1), -1 when none.
int shown_field(int area, int i);
// Number of fields the record view shows.
int shown_count(int area);
int32_t virtual_line_length();

}  // namespace kovu
