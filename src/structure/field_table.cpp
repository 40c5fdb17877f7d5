// The field table and the origins of its rows. See field_table.h.
#include "structure/field_table.h"

#include <cstring>

#include "base/text_routines.h"
#include "engine/table.h"

namespace kovu {

FieldDesc field_table[kFieldTableEntries];
FieldOrigin field_origin[kFieldTableEntries];

namespace {

// The name up to its first blank or terminator, at most 10 characters, upper-cased.
void name_key(const char* name, char* out) {
  int n = 0;
  for (; n < 10 && name[n] && name[n] != ' '; ++n) {
    out[n] = text_upper(name[n]);
  }
  out[n] = '\0';
}

}  // namespace

void field_table_reset() {
  for (int i = 0; i < kFieldTableEntries; ++i) field_table_set(i, "", ' ', 0, 0);
  std::memset(field_origin, 0, sizeof field_origin);
}

void field_table_set(int row, const char* name, char type, int length, int decimals) {
  if (row < 0 || row >= kFieldTableEntries) return;
  FieldDesc& f = field_table[row];
  int n = 0;
  for (; n < 10 && name && name[n]; ++n) f.name[n] = name[n];
  for (; n < 10; ++n) f.name[n] = ' ';
  f.name[10] = '\0';
  f.type = type;
  f.length = static_cast<uint16_t>(length < 0 ? 0 : length);
  f.decimals = static_cast<uint16_t>(decimals < 0 ? 0 : decimals);
  f.offset = 0;
}

int field_table_fill(int area) {
  field_table_reset();
  WorkArea* wa = table_area(area);
  if (!wa || wa->field_count > kMaxStructureFields) return -1;
  for (int i = 0; i < wa->field_count; ++i) {
    const FieldDesc& f = wa->fields[i];
    char name[11];
    std::memcpy(name, f.name, 10);
    name[10] = '\0';
    field_table_set(i + 1, name, f.type, f.length, f.decimals);
    field_origin[i + 1] = {0, static_cast<int16_t>(i)};
  }
  return wa->field_count;
}

int field_table_remove_blank_rows(int row_count) {
  if (row_count > kFieldTableEntries - 1) row_count = kFieldTableEntries - 1;
  int kept = 0;
  for (int row = 1; row <= row_count; ++row) {
    char first = field_table[row].name[0];
    if (first == ' ' || first == '\0') continue;
    ++kept;
    if (kept != row) {
      field_table[kept] = field_table[row];
      field_origin[kept] = field_origin[row];
    }
  }
  for (int row = kept + 1; row <= row_count; ++row) {
    field_table_set(row, "", ' ', 0, 0);
    field_origin[row] = {0, 0};
  }
  return kept;
}

int16_t field_changes(const FieldDesc& row, const FieldDesc& table_field) {
  char a[11], b[11];
  name_key(row.name, a);
  name_key(table_field.name, b);
  int16_t changes = 0;
  if (std::strcmp(a, b) != 0) changes |= kNameChanged;
  if (row.type != table_field.type) changes |= kTypeChanged;
  if (row.length != table_field.length) changes |= kLengthChanged;
  if (row.decimals != table_field.decimals) changes |= kDecimalsChanged;
  return changes;
}

}  // namespace kovu
