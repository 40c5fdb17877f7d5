// The browse view: the header of field names and one record per data row, both cut
// from the virtual line at the columns between the left edge (browse_offset - W + 2)
// and browse_offset; the deletion marker of each row in the left frame column; the
// highlight bar on the current row; the one-column horizontal scroll.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/main_screen.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

// The shown field (from 1) that holds virtual column `column`, 0 beyond the line.
int field_at(int32_t column) {
  auto it = std::upper_bound(shown_columns.begin(), shown_columns.end(), column);
  if (it == shown_columns.end()) return 0;
  return static_cast<int>(it - shown_columns.begin());
}

// `n` characters of the header line (header) or of the current record's line from
// virtual column `left`; blanks beyond the last field.
std::string segment(int area, bool header, int32_t left, int n) {
  std::string out(static_cast<size_t>(n > 0 ? n : 0), ' ');
  WorkArea* wa = table_area(area);
  if (!wa || n <= 0) return out;
  int32_t right = left + n;
  for (int i = field_at(left); i >= 1 && i < static_cast<int>(shown_columns.size()); ++i) {
    int32_t start = shown_columns[static_cast<size_t>(i - 1)];
    if (start >= right) break;
    int index = shown_field(area, i);
    if (index < 0) break;
    std::string text = header ? display_name(wa->fields[index].name)
                              : field_display_text(area, index);
    int width = field_column_width(wa->fields[index]);
    if (!header && wa->fields[index].type == 'M' && static_cast<int>(text.size()) > width) {
      // A 4-byte memo field of the FoxPro families is too narrow for the marker; it
      // takes the two blanks after the field as well.
      text.erase(0, text.find_first_not_of(' '));
      width += 2;
    }
    if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
    for (size_t k = 0; k < text.size(); ++k) {
      int32_t at = start + static_cast<int32_t>(k);
      if (at >= left && at < right) out[static_cast<size_t>(at - left)] = text[k];
    }
  }
  return out;
}

int data_width() { return screen_geometry.width - 1; }
int32_t left_edge(int32_t offset) { return offset - screen_geometry.width + 2; }

}  // namespace

void draw_browse_header(int32_t offset) {
  std::string line = segment(current_area, true, left_edge(offset), data_width());
  win_select(main_window);
  win_write_attr(0, 0, line.c_str(), static_cast<int>(line.size()), colour(kColourBrowseHeader));
}

void draw_deletion_marker(int row, bool deleted) {
  const ScreenGeometry& g = screen_geometry;
  const char mark = deleted ? '\x18' : '\xBA';
  scr_put(g.top + 2 + row, g.left, &mark, 1, colour(kColourMainWindow), 0);
}

void draw_browse_row(int area, int32_t position, int row, int32_t offset) {
  const ScreenGeometry& g = screen_geometry;
  if (row < 1 || row > g.rows) return;
  WorkArea* wa = table_area(area);
  bool read = read_for_display(area, position) == kMoved;
  std::string line = read ? segment(area, false, left_edge(offset), data_width())
                          : std::string(static_cast<size_t>(data_width()), ' ');
  win_select(main_window);
  win_write_text_attr(row, 0, line.c_str(), static_cast<int>(line.size()), colour(kColourMainWindow));
  draw_deletion_marker(row, read && wa && (wa->record[0] & 0x7F) == '*');
}

void clear_browse_row(int row) {
  const ScreenGeometry& g = screen_geometry;
  if (row < 1 || row > g.rows) return;
  std::string blank(static_cast<size_t>(data_width()), ' ');
  win_select(main_window);
  win_write_attr(row, 0, blank.c_str(), static_cast<int>(blank.size()), colour(kColourMainWindow));
  draw_deletion_marker(row, false);
}

void paint_browse_row(int row, bool highlighted) {
  const ScreenGeometry& g = screen_geometry;
  if (row < 1 || row > g.rows) return;
  scr_paint(g.top + 2 + row, g.left + 1, data_width(),
            colour(highlighted ? kColourHighlight : kColourMainWindow));
}

char header_char_at(int32_t column) {
  if (column < 0) return ' ';
  if (column >= virtual_line_length()) return '*';
  return segment(current_area, true, column, 1)[0];
}

char browse_char_at(int area, int32_t position, int32_t column) {
  if (read_for_display(area, position) != kMoved) return ' ';
  return segment(area, false, column, 1)[0];
}

void scroll_browse_column(int area, int direction, int32_t top_position, int shown_rows) {
  const ScreenGeometry& g = screen_geometry;
  const int width = data_width();
  if (width < 1) return;
  const int height = g.rows + 1;
  std::vector<uint8_t> area_cells(scr_saved_bytes(width * height));
  scr_save(g.top + 2, g.left + 1, height, width, area_cells.data());
  // The uncovered column and the virtual column that now shows there.
  const int uncovered = direction > 0 ? width - 1 : 0;
  const int32_t column = direction > 0 ? browse_offset : left_edge(browse_offset);
  std::vector<char> chars(static_cast<size_t>(height), ' ');
  std::vector<uint32_t> attrs(static_cast<size_t>(height), 0);
  const size_t cell = kSavedCellBytes;
  int rebuilt = 0;
  for (int r = 0; r < height; ++r) {
    uint8_t* line = area_cells.data() + scr_saved_bytes(r * width);
    if (direction > 0)
      std::memmove(line, line + cell, static_cast<size_t>(width - 1) * cell);
    else
      std::memmove(line + cell, line, static_cast<size_t>(width - 1) * cell);
    if (r == 0) {
      chars[0] = header_char_at(column);
      attrs[0] = colour(kColourBrowseHeader);
      rebuilt = 1;
    } else if (r <= shown_rows) {
      chars[static_cast<size_t>(r)] = browse_char_at(area, top_position + r - 1, column);
      // The row keeps its own colour: plain or the highlight bar.
      attrs[static_cast<size_t>(r)] =
          width > 1 ? line[(direction > 0 ? uncovered - 1 : 1) * cell + 1] : colour(kColourMainWindow);
      rebuilt = r + 1;
    }
  }
  scr_restore(g.top + 2, g.left + 1, height, width, area_cells.data());
  // Written through scr_put so that the display conversion applies to them too; the
  // records' cells as table text, in the table's code page.
  for (int r = 0; r < rebuilt; ++r) {
    if (r == 0)
      scr_put(g.top + 2, g.left + 1 + uncovered, &chars[0], 1, attrs[0], 1);
    else
      scr_put_text(g.top + 2 + r, g.left + 1 + uncovered, &chars[static_cast<size_t>(r)], 1,
                   attrs[static_cast<size_t>(r)]);
  }
}

}  // namespace kovu
