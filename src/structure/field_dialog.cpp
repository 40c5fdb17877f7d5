// The field dialog and its checks. See field_dialog.h.
//
// The form edits copies of the row, so that Esc (which the form reader stores like any
// other leaving key) cannot change the row. The checks run in each input's on_leave;
// since a form can also be ended from any input (Ctrl-W, F2) without passing the
// others, the whole row is checked again before it is stored, and a refused row
// brings the form back with a bell.
#include "structure/field_dialog.h"

#include <cstdio>
#include <cstring>

#include "base/text_routines.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "structure/field_table.h"

namespace kovu {

namespace {

constexpr int kNameLength = 10;

// A name in the field table is padded with blanks or NULs.
bool is_blank(char c) { return text_is_blank(c, Blank::kSpaceOrNul); }
bool name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool same_name(const char* a, const char* b) {
  for (int i = 0; i < kNameLength; ++i) {
    char x = is_blank(a[i]) ? ' ' : text_upper(a[i]);
    char y = is_blank(b[i]) ? ' ' : text_upper(b[i]);
    if (x != y) return false;
    if (b[i] == '\0' && a[i] == '\0') break;
  }
  return true;
}

// The copies the form edits, and where the width input is, for the type's on_leave.
struct DialogState {
  int row = 0, row_count = 0;
  char name[kNameLength];
  char type[1];
  int16_t width = 0, decimals = 0;
  int width_field = -1;
};
DialogState* active = nullptr;

int refuse() {
  display_bell();
  return 1;
}

int leave_name(int) {
  if (!active || field_name_check(active->name, active->row, active->row_count) != 0)
    return refuse();
  field_name_case(active->name);
  return 0;
}

int leave_type(int) {
  if (!active || field_type_check(&active->type[0]) != 0) return refuse();
  int16_t fixed = 0;
  switch (active->type[0]) {
    case 'D': fixed = 8; break;
    case 'M': fixed = 10; break;
    case 'L': fixed = 1; break;
    default: break;
  }
  if (fixed) {
    active->width = fixed;
    field_show(active->width_field);
  }
  return 0;
}

int leave_width(int) {
  if (!active || field_width_check(active->type[0], active->width) != 0) return refuse();
  return 0;
}

int leave_decimals(int) {
  if (!active || field_decimals_check(active->type[0], active->width, active->decimals) != 0)
    return refuse();
  return 0;
}

// A number input is edited from its left end: the digits moved to the start, a 0
// shown as blanks, so that typing a number replaces what was there.
int enter_number(int field, char* text, int) {
  Field* f = field_get(field);
  if (!f) return 0;
  int n = f->length;
  int from = 0;
  while (from < n && text[from] == ' ') ++from;
  int k = 0;
  for (int i = from; i < n; ++i) text[k++] = text[i];
  while (k < n) text[k++] = ' ';
  if (text[0] == '0' && (n == 1 || text[1] == ' ')) text[0] = ' ';
  return 0;
}

}  // namespace

int field_name_check(const char* name, int row, int row_count) {
  int end = kNameLength;
  while (end > 0 && is_blank(name[end - 1])) --end;
  if (end == 0) return kNameBlank;
  if ((name[0] >= '0' && name[0] <= '9') || name[0] == '_') return kNameFirstCharacter;
  static const char kRefused[] = "~!@#$%^&*()+|=-`;:'/?.>,<\\";
  int start = 0;
  while (start < end && name[start] == ' ') ++start;
  for (int i = 0; i < end; ++i) {
    if (name[i] != ' ' && std::strchr(kRefused, name[i])) return kNameCharacter;
    if (i >= start && !name_character(name[i])) return kNameCharacter;
  }
  for (int r = 1; r < row_count && r < kFieldTableEntries; ++r)
    if (r != row && same_name(name, field_table[r].name)) return kNameDuplicate;
  return kFieldOk;
}

void field_name_case(char* name) {
  for (int i = 0; i < kNameLength; ++i) name[i] = i == 0 ? text_upper(name[i]) : text_lower(name[i]);
}

int field_type_check(char* type) {
  *type = text_upper(*type);
  return *type != '\0' && std::strchr("LMNFCD", *type) ? kFieldOk : kTypeUnknown;
}

int field_width_check(char type, int width) {
  if (width <= 0) return kWidthRefused;
  switch (type) {
    case 'L': return width == 1 ? kFieldOk : kWidthRefused;
    case 'D': return width == 8 ? kFieldOk : kWidthRefused;
    case 'M': return width == 10 ? kFieldOk : kWidthRefused;
    case 'C': return width <= kMaxCharacterWidth ? kFieldOk : kWidthRefused;
    case 'N':
    case 'F': return width <= 18 ? kFieldOk : kWidthRefused;
    default: return kFieldOk;  // the type is refused on its own
  }
}

int field_decimals_check(char type, int width, int decimals) {
  if (decimals == 0) return kFieldOk;
  if ((type == 'N' || type == 'F') && decimals > 0 && decimals < width - 1) return kFieldOk;
  return kDecimalsRefused;
}

int field_row_check(const char* name, char type, int width, int decimals, int row, int row_count) {
  if (int r = field_name_check(name, row, row_count)) return r;
  char t = type;
  if (int r = field_type_check(&t)) return r;
  if (int r = field_width_check(t, width)) return r;
  return field_decimals_check(t, width, decimals);
}

int field_dialog(uint32_t attribute, StructureRows& rows, const FieldDesc* table_fields,
                 int table_field_count, bool* row_added) {
  if (row_added) *row_added = false;
  const int row = rows.current;
  if (row < 1 || row > rows.count || row >= kFieldTableEntries) return 0;
  const bool empty_row = row == rows.count;
  if (empty_row && rows.count - 1 >= kMaxStructureFields) {
    char text[64];
    std::snprintf(text, sizeof text, "No more than %d fields!", kMaxStructureFields);
    message_box(10, 15, 15, 60, colour(kColourError), " Error ", text);
    return 0;
  }
  const FieldDesc saved = field_table[row];
  const FieldOrigin saved_origin = field_origin[row];
  if (empty_row) {
    field_table_set(row, "", ' ', 0, 0);
    field_origin[row] = {kNewField, 0};
  }

  DialogState d;
  d.row = row;
  d.row_count = rows.count;
  for (int i = 0; i < kNameLength; ++i)
    d.name[i] = is_blank(field_table[row].name[i]) ? ' ' : field_table[row].name[i];
  d.type[0] = field_table[row].type ? field_table[row].type : ' ';
  d.width = static_cast<int16_t>(field_table[row].length);
  d.decimals = static_cast<int16_t>(field_table[row].decimals);

  char title[32];
  std::snprintf(title, sizeof title, "Field number %d", row);
  int window = win_open({.top = 10, .left = 10, .bottom = 17, .right = 40, .attribute = attribute,
                         .frame = kDoubleFrame, .frame_attr = attribute,
                         .title = title, .title_attr = attribute,
                         .keep_cursor = true, .shadow = true});
  win_write(2, 5, "    Name :");
  win_write(3, 5, "    Type :");
  win_write(4, 5, "   Width :");
  win_write(5, 5, "Decimals :");

  bool accepted = false;
  for (;;) {
    win_select(window);
    form_field_attr(colour(kColourDialogInput));
    field_add_text(2, 15, d.name);
    field_size(kNameLength, kNameLength);
    field_on_leave(leave_name);
    field_add_text(3, 15, d.type);
    field_size(1, 1);
    field_picture("!");
    field_on_leave(leave_type);
    d.width_field = field_add_int(4, 15, &d.width);
    field_size(3, 3);
    field_picture("999");
    field_on_enter(enter_number, 0);
    field_on_leave(leave_width);
    field_add_int(5, 15, &d.decimals);
    field_size(2, 2);
    field_picture("99");
    field_on_enter(enter_number, 0);
    field_on_leave(leave_decimals);
    active = &d;
    int key = form_read();
    active = nullptr;
    if (key == kKeyEsc || key == kKeyCtrlQ || key == 0) break;
    char type = d.type[0];
    // A form ended from the type input has not set the width its type fixes.
    field_type_check(&type);
    if (type == 'D') d.width = 8;
    if (type == 'M') d.width = 10;
    if (type == 'L') d.width = 1;
    if (field_row_check(d.name, type, d.width, d.decimals, row, rows.count) == kFieldOk) {
      d.type[0] = type;
      accepted = true;
      break;
    }
    display_bell();
  }
  win_close(window);

  if (!accepted) {
    field_table[row] = saved;
    field_origin[row] = saved_origin;
    return 0;
  }
  char name[kNameLength + 1];
  std::memcpy(name, d.name, kNameLength);
  name[kNameLength] = '\0';
  field_name_case(name);
  field_table_set(row, name, d.type[0], d.width, d.decimals);
  if (empty_row) {
    rows.count += 1;
    rows.current = rows.count;
    field_table_set(rows.count, "", ' ', 0, 0);
    field_origin[rows.count] = {0, 0};
    if (row_added) *row_added = true;
  } else if (field_origin[row].changes >= 0) {
    int source = field_origin[row].source;
    if (table_fields && source >= 0 && source < table_field_count)
      field_origin[row].changes = field_changes(field_table[row], table_fields[source]);
    else
      field_origin[row].changes = kNewField;
  }
  return 1;
}

}  // namespace kovu
