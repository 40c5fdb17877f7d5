// The view state of the main screen's table and the virtual browse line's columns. See
// view_state.h.
#include "session/view_state.h"

#include <cstring>

#include "engine/binary_fields.h"
#include "engine/work_area.h"
#include "kit/screen.h"
#include "session/view_state.h"

namespace kovu {

ScreenGeometry screen_geometry;
uint8_t field_marks[kMaxFields + 1];
int shown_field_count = 0;
std::vector<int32_t> all_columns{0};
std::vector<int32_t> shown_columns{0};
int32_t browse_offset = 77;
int browse_row = 1;

namespace {
std::vector<int> shown_fields;  // 0-based field indexes, in table order
}

bool full_width() { return screen_geometry.width == screen_cols - 1; }

int field_column_width(const FieldDesc& f) {
  int width = f.type == 'D' ? 11 : f.length;
  switch (binary_kind(f)) {
    case BinaryKind::kInteger:
    case BinaryKind::kCurrency:
    case BinaryKind::kDouble:
      width = binary_number_width(f);
      break;
    case BinaryKind::kDateTime: width = 11 + 9; break;  // a date's width, then the time
    default: break;
  }
  int name = static_cast<int>(strnlen(f.name, sizeof f.name));
  return name > width ? name : width;
}

void build_shown_columns(int area) {
  WorkArea* wa = table_area(area);
  shown_columns.assign(1, 0);
  shown_fields.clear();
  if (!wa) return;
  bool all = shown_field_count == wa->field_count;
  bool hidden = false;
  for (int i = 0; i < wa->field_count; ++i) {
    if (!all && !field_marks[i + 1]) continue;
    if (field_hidden(wa->fields[i])) {
      hidden = true;
      continue;
    }
    shown_fields.push_back(i);
    shown_columns.push_back(shown_columns.back() + field_column_width(wa->fields[i]) + 2);
  }
  if (all && hidden) {
    // Every field but the hidden ones: the marks say so from now on.
    for (int i : shown_fields) field_marks[i + 1] = 1;
  }
  if (!all || hidden) shown_field_count = static_cast<int>(shown_fields.size());
}

void build_columns(int area) {
  std::memset(field_marks, 0, sizeof field_marks);
  WorkArea* wa = table_area(area);
  shown_field_count = wa ? wa->field_count : 0;
  // The null flags of a Visual FoxPro table are never shown: every other field is
  // marked, so the marks are in force from the start.
  if (wa) {
    int visible = 0;
    for (int i = 0; i < wa->field_count; ++i)
      if (!field_hidden(wa->fields[i])) field_marks[i + 1] = 1, ++visible;
    if (visible == wa->field_count) std::memset(field_marks, 0, sizeof field_marks);
    else shown_field_count = static_cast<int16_t>(visible);
  }
  all_columns.assign(1, 0);
  if (wa)
    for (int i = 0; i < wa->field_count; ++i)
      all_columns.push_back(all_columns.back() + field_column_width(wa->fields[i]) + 2);
  build_shown_columns(area);
}

int shown_field(int area, int i) {
  (void)area;
  if (i < 1 || i > static_cast<int>(shown_fields.size())) return -1;
  return shown_fields[static_cast<size_t>(i - 1)];
}

int shown_count(int area) {
  (void)area;
  return static_cast<int>(shown_fields.size());
}

int32_t virtual_line_length() { return shown_columns.back(); }

}  // namespace kovu
