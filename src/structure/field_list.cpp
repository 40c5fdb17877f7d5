// The field list in its six modes, on the kit's scrolling row list (kit/row_list.h),
// which draws the window and the rows and moves through them. See field_list.h.
//
// A row's text starts at inner column 4; a marked field has "►" in column 3 and "◄"
// five columns left of the right frame. Modes 3 and 5 show their keys on the bottom
// frame line.
//
// Invariant: in modes 3 and 5 count - 1 <= kMaxStructureFields, so every row lies
// inside the field table.
#include "structure/field_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/text_routines.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/row_list.h"
#include "kit/window.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "structure/field_dialog.h"
#include "structure/field_table.h"

namespace kovu {

int field_list_chosen = 0;
double field_list_value = 0;

namespace {

constexpr int kTextColumn = 4;
constexpr uint16_t kKeyF2 = function_key(2, 0);
const char kHeading[] = "N   Name        Type          Length Decimals";
const char kKeysLine[] =
    "\315\315\315\315\315\315\315 <Ins> \315\315 <Del> \315\315 <Enter> "
    "\315\315\315\315\315\315\315";
const char kCreateKeysLine[] = "\315 <Ins> \315 <Del> \315 <Enter> \315 <F2 - save> \315";

FieldDisplay connected;
// Marks of a list with no main screen connected (a job run alone).
uint8_t own_marks[kMaxFields + 1];

struct List {
  int mode = 0;
  RowList view;        // the window, the rows' count, current and first row
  StructureRows rows;  // count and current as the field dialog takes them
  int area = -1;
  uint8_t* marks = nullptr;
  int mark_capacity = 0;
};

bool structure_mode(int mode) { return mode == kListInputFields || mode == kListEditStructure; }
bool marking_mode(int mode) {
  return mode == kListInformation || mode == kListCalculator || mode == kListSum;
}

const FieldDesc* table_fields(int area, int* count) {
  WorkArea* wa = table_area(area);
  *count = wa ? wa->field_count : 0;
  return wa ? wa->fields : nullptr;
}

const char* type_name(char type) {
  switch (type) {
    case 'C': return "Character";
    case 'L': return "Logical";
    case 'N': return "Numeric";
    case 'F': return "Float";
    case 'D': return "Date";
    case 'M': return "Memo";
    default: return nullptr;
  }
}

void pad_to(std::string& s, size_t column) {
  if (s.size() < column) s.resize(column, ' ');
}

// One row's text: number and name, then type, length and decimals in their columns.
std::string row_text(const List& l, int row, const FieldDesc& f) {
  char number[16];
  std::string s;
  std::string name;
  if (structure_mode(l.mode)) {
    std::snprintf(number, sizeof number, "%-4d", row);
    for (int i = 0; i < 10; ++i) name += f.name[i] ? f.name[i] : ' ';
  } else {
    std::snprintf(number, sizeof number, "%-3d ", row);
    name.assign(f.name, strnlen(f.name, 10));
  }
  name = text_capitalised(name);
  s = number + name;
  pad_to(s, 16);
  if (const char* t = type_name(f.type))
    s += t;
  else if (f.type && f.type != ' ')
    s += f.type;
  pad_to(s, 30);
  if (f.length) s += std::to_string(f.length);
  pad_to(s, 37);
  if (f.decimals) s += std::to_string(f.decimals);
  return s;
}

const FieldDesc* row_desc(const List& l, int row) {
  if (structure_mode(l.mode)) return &field_table[row];
  int count = 0;
  const FieldDesc* fields = table_fields(l.area, &count);
  return fields && row >= 1 && row <= count ? &fields[row - 1] : nullptr;
}

bool marked(const List& l, int row) {
  return l.marks && row >= 1 && row < l.mark_capacity && l.marks[row];
}

const char* keys_line(const List& l) {
  if (!structure_mode(l.mode)) return nullptr;
  return create_mode ? kCreateKeysLine : kKeysLine;
}

void error_box(const char* text) {
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", text);
}

// Ins: an empty row (new field) before the current one.
void insert_row(List& l) {
  int count = l.rows.count, at = l.rows.current;
  for (int r = count; r > at; --r) {
    field_table[r] = field_table[r - 1];
    field_origin[r] = field_origin[r - 1];
  }
  field_table_set(at, "", ' ', 0, 0);
  field_origin[at] = {kNewField, 0};
  l.rows.count = count + 1;
  field_table_set(l.rows.count, "", ' ', 0, 0);
  field_origin[l.rows.count] = {0, 0};
}

// Del: the current row taken out, the rows below closed up.
void delete_row(List& l) {
  int count = l.rows.count, at = l.rows.current;
  for (int r = at; r < count; ++r) {
    field_table[r] = field_table[r + 1];
    field_origin[r] = field_origin[r + 1];
  }
  l.rows.count = count - 1;
  field_table_set(count, "", ' ', 0, 0);
  field_origin[count] = {0, 0};
  field_table_set(l.rows.count, "", ' ', 0, 0);
  field_origin[l.rows.count] = {0, 0};
}

// The record the rows would make must be one a table file can hold.
bool structure_fits(const List& l) {
  long length = 1;
  for (int r = 1; r < l.rows.count; ++r)
    if (field_table[r].name[0] != ' ' && field_table[r].name[0] != '\0')
      length += field_table[r].length;
  return length <= kMaxRecordLength;
}

int16_t choice_result(const List& l, int chosen) {
  field_list_chosen = chosen;
  if (l.mode == kListSum || l.mode == kListPick) return static_cast<int16_t>(chosen);
  int position = 0;
  bool any = false;
  int count = l.rows.count;
  for (int r = 1; r <= count; ++r) {
    if (!marked(l, r)) continue;
    any = true;
    if (r <= chosen) ++position;
  }
  if (!any) return static_cast<int16_t>(chosen);
  return marked(l, chosen) ? static_cast<int16_t>(position) : -2;
}

bool numeric(const List& l, int row) {
  const FieldDesc* f = row_desc(l, row);
  return f && (f->type == 'N' || f->type == 'F');
}

}  // namespace

void field_list_connect(const FieldDisplay& display) { connected = display; }

int shown_field_columns(const FieldDesc* fields, int count, const uint8_t* marks, int mark_capacity,
                        std::vector<int32_t>* columns) {
  bool any = false;
  for (int i = 1; i <= count && i < mark_capacity; ++i)
    if (marks && marks[i]) any = true;
  if (columns) columns->assign(1, 0);
  int shown = 0;
  for (int i = 1; i <= count; ++i) {
    if (any && !(i < mark_capacity && marks[i])) continue;
    const FieldDesc& f = fields[i - 1];
    int32_t width = f.type == 'D' ? 11 : f.length;
    int32_t name = static_cast<int32_t>(strnlen(f.name, 10));
    if (name > width) width = name;
    if (columns) columns->push_back(columns->back() + width + 2);
    ++shown;
  }
  return shown;
}

int16_t field_list_standard(const char* title, int mode) {
  uint32_t attr = structure_mode(mode) ? colour(kColourCalculator) : colour(kColourFieldList);
  return field_list(4, 11, 20, 67, title, attr, kDoubleFrame, mode);
}

int16_t field_list(int top, int left, int bottom, int right, const char* title, uint32_t attribute,
                   const char* frame, int mode) {
  field_list_chosen = 0;
  if (mode < kListInformation || mode > kListEditStructure) return -1;
  List l;
  l.mode = mode;
  l.area = current_area;
  int table_count = 0;
  const FieldDesc* fields = table_fields(l.area, &table_count);
  if (mode == kListInputFields) {
    l.rows.count = 1;
  } else if (mode == kListEditStructure) {
    if (!fields || table_count > kMaxStructureFields) return -1;
    l.rows.count = table_count + 1;
  } else {
    if (!fields || table_count == 0) return -1;
    l.rows.count = table_count;
    if (table_count <= 9) bottom = top + table_count + 7;
    if (connected.marks) {
      l.marks = connected.marks;
      l.mark_capacity = connected.mark_capacity;
    } else {
      l.marks = own_marks;
      l.mark_capacity = kMaxFields + 1;
    }
  }
  RowList& v = l.view;
  v.top = top;
  v.left = left;
  v.bottom = bottom;
  v.right = right;
  v.attr = attribute;
  v.text_column = kTextColumn;
  v.mark_column = right - left - 6;
  v.text_width = v.mark_column - 1 - kTextColumn;
  if (v.text_width > 45) v.text_width = 45;
  if (v.text_width < 1) v.text_width = 1;
  v.keys_line = keys_line(l);
  v.count = l.rows.count;
  v.current = l.rows.current;
  v.context = &l;
  v.row_text = [](void* context, int row) {
    const List& list = *static_cast<const List*>(context);
    const FieldDesc* f = row_desc(list, row);
    return f ? row_text(list, row, *f) : std::string();
  };
  if (!structure_mode(mode))
    v.marked = [](void* context, int row) { return marked(*static_cast<const List*>(context), row); };

  if (row_list_open(v, frame ? frame : kDoubleFrame, title, kHeading, kTextColumn,
                    colour(kColourFieldListHeading)) < 0)
    return -1;

  int16_t result = -1;
  for (;;) {
    int key = row_list_key(v);
    l.rows.count = v.count;
    l.rows.current = v.current;
    if (key == kKeyEsc) break;
    bool leave = false;
    switch (key) {
      case kKeySpace:
        if (marking_mode(mode) && l.rows.current < l.mark_capacity)
          l.marks[l.rows.current] = l.marks[l.rows.current] ? 0 : 1;
        break;
      case '+':
        if (marking_mode(mode))
          for (int r = v.first; r < v.first + v.visible && r <= l.rows.count; ++r)
            if (r < l.mark_capacity) l.marks[r] = 1;
        break;
      case '-':
        if (marking_mode(mode))
          for (int r = 1; r <= l.rows.count && r < l.mark_capacity; ++r) l.marks[r] = 0;
        break;
      case kKeyIns:
        if (structure_mode(mode) && row_list_may_insert(v, kMaxStructureFields)) insert_row(l);
        break;
      case kKeyDel:
        if (structure_mode(mode) && row_list_may_delete(v)) delete_row(l);
        break;
      case kKeyEnter:
      case kKeyF2:
        if (structure_mode(mode)) {
          if (key == kKeyEnter) {
            int table_n = 0;
            const FieldDesc* table =
                mode == kListEditStructure ? table_fields(l.area, &table_n) : nullptr;
            bool added = false;
            field_dialog(attribute, l.rows, table, table_n, &added);
            win_select(v.window);
            break;
          }
          if (!structure_fits(l)) {
            char text[64];
            std::snprintf(text, sizeof text, "A record may not exceed %d bytes!", kMaxRecordLength);
            error_box(text);
            win_select(v.window);
            break;
          }
          result = static_cast<int16_t>(l.rows.count - 1);
          leave = true;
          break;
        }
        if (mode == kListPick && key == kKeyF2) {
          leave = true;
          break;
        }
        if ((mode == kListCalculator || mode == kListSum) && !numeric(l, l.rows.current)) {
          error_box("This field is not numeric or float!");
          win_select(v.window);
          break;
        }
        if (mode == kListCalculator)
          field_list_value = field_number(make_field_ref(l.area, l.rows.current - 1));
        result = choice_result(l, l.rows.current);
        leave = true;
        break;
      default: break;
    }
    v.count = l.rows.count;
    v.current = l.rows.current;
    if (leave) break;
  }
  row_list_close(v);
  if (!structure_mode(mode) && connected.rebuild) connected.rebuild(connected.context);
  return result;
}

}  // namespace kovu
