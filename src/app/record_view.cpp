// The record view: one field per line, its name in one colour at the configured name
// column and its value in another at the value column. A value longer than the room
// left on the line is cut and its last visible character becomes 0x10, so the cut
// shows.
#include <cstring>

#include "app/configuration.h"
#include "app/main_screen.h"
#include "base/date_convert.h"
#include "base/text_routines.h"
#include "engine/binary_fields.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "session/session.h"

namespace kovu {

std::string display_name(const char* name) {
  std::string out(name, strnlen(name, 11));
  for (size_t i = 1; i < out.size(); ++i) out[i] = text_lower(out[i]);
  return out;
}

bool memo_block_set(const unsigned char* bytes, int length) {
  if (length == 4) {  // the binary block number of the FoxPro families
    return (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
  }
  long block = 0;
  for (int i = 0; i < length; ++i) {
    unsigned char c = bytes[i];
    if (c >= '0' && c <= '9') block = block * 10 + (c - '0');
    if (block > 1000000000) break;
  }
  return block != 0;
}

std::string field_display_text(int area, int field_index) {
  WorkArea* wa = table_area(area);
  if (!wa || field_index < 0 || field_index >= wa->field_count) return std::string();
  const FieldDesc& f = wa->fields[field_index];
  const unsigned char* bytes = wa->record + f.offset;
  if (f.type == 'D') {
    char date[9];
    std::memcpy(date, bytes, f.length < 8 ? f.length : 8);
    if (f.length < 8) std::memset(date + f.length, ' ', 8 - f.length);
    date[8] = '\0';
    return date_to_text(date, date_display_format.c_str());
  }
  if (f.type == 'M') return memo_block_set(bytes, f.length) ? "    [Memo]" : "    [memo]";
  switch (binary_kind(f)) {
    case BinaryKind::kInteger:
    case BinaryKind::kCurrency:
    case BinaryKind::kDouble:
      return binary_number_text(f, bytes);
    case BinaryKind::kDateTime: {
      // The date as date fields show it, then the time.
      std::string t = binary_datetime_text(bytes);
      const int date_width = static_cast<int>(date_display_format.size());
      if (t[0] == ' ') return std::string(static_cast<size_t>(date_width) + 9, ' ');
      std::string date = date_to_text(t.substr(0, 8).c_str(), date_display_format.c_str());
      return date + " " + t.substr(8, 2) + ":" + t.substr(10, 2) + ":" + t.substr(12, 2);
    }
    case BinaryKind::kNullFlags: return std::string();
    default: break;
  }
  return std::string(reinterpret_cast<const char*>(bytes), f.length);
}

void draw_field_line(int area, int field_number, int* row) {
  WorkArea* wa = table_area(area);
  if (!wa || field_number < 1 || field_number > wa->field_count) return;
  if (shown_field_count != wa->field_count && !field_marks[field_number]) return;
  const int inner = screen_geometry.width - 1;
  const FieldDesc& f = wa->fields[field_number - 1];
  std::string name = display_name(f.name);
  int room = inner - record_name_column;
  if (room > 0)
    win_write_attr(*row, record_name_column, name.c_str(),
                   static_cast<int>(name.size()) < room ? static_cast<int>(name.size()) : room,
                   colour(kColourRecordNames));
  std::string value = field_display_text(area, field_number - 1);
  room = inner - record_value_column;
  if (room > 0) {
    bool cut = false;
    if (static_cast<int>(value.size()) > room) {
      value.resize(static_cast<size_t>(room));
      cut = f.type != 'D' && f.type != 'M';
    }
    // The value is table text, in the table's code page; the cut mark is the program's.
    int n = static_cast<int>(value.size()) - (cut ? 1 : 0);
    win_write_text_attr(*row, record_value_column, value.c_str(), n, colour(kColourRecordValues));
    if (cut) win_write_attr(*row, record_value_column + n, "\x10", 1, colour(kColourRecordValues));
  }
  ++*row;
}

int draw_record_view(int area, int first) {
  win_select(main_window);
  win_clear(0);
  int row = 0;
  int n = shown_count(area);
  for (int i = first; i < n && row < screen_geometry.rows + 1; ++i)
    draw_field_line(area, shown_field(area, i + 1) + 1, &row);
  return row;
}

}  // namespace kovu
