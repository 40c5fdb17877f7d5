// Field lookup, typed reads and field_store.
//
// Lookups by name compare case-blind: files written by other programs sometimes hold
// field names in lower case, and they must stay reachable by name.
#include "engine/field_access.h"

#include <cstring>

#include "base/date_convert.h"
#include "base/number_text.h"
#include "base/text_routines.h"
#include "engine/binary_fields.h"

namespace kovu {

namespace {

char field_text_buffer[kFieldTextSize];

WorkArea* current() { return table_area(engine().selected_area); }

// The field of a good reference, with its area; nullptr for a bad one.
const FieldDesc* resolve(FieldRef ref, WorkArea** area = nullptr) {
  if (ref < 0) return nullptr;
  WorkArea* wa = table_area(field_ref_area(ref));
  int index = field_ref_index(ref);
  if (!wa || !wa->fields || index >= wa->field_count) return nullptr;
  if (area) *area = wa;
  return &wa->fields[index];
}

// 0-based index of the field of that name in the current area, or -1.
int find_index(const char* name) {
  WorkArea* wa = current();
  if (!wa || !name) return -1;
  char wanted[11];
  std::memset(wanted, 0, sizeof wanted);
  for (int k = 0; k < 10 && name[k] != '\0'; ++k) wanted[k] = text_upper(name[k]);
  int length = 0;
  while (length < 10 && wanted[length] != ' ' && wanted[length] != '\0') ++length;
  if (length == 0) return -1;
  for (int i = 0; i < wa->field_count; ++i) {
    const char* field = wa->fields[i].name;
    bool same = true;
    for (int k = 0; k < length && same; ++k) same = text_upper(field[k]) == wanted[k];
    if (same && (length == 10 || field[length] == ' ' || field[length] == '\0')) return i;
  }
  return -1;
}

}  // namespace

int field_count() {
  WorkArea* wa = current();
  return wa ? wa->field_count : -1;
}

FieldRef field_by_number(int number) {
  WorkArea* wa = current();
  if (!wa || number < 1 || number > wa->field_count) return kNoField;
  return make_field_ref(engine().selected_area, number - 1);
}

FieldRef field_by_name(const char* name) {
  int index = find_index(name);
  return index < 0 ? kNoField : make_field_ref(engine().selected_area, index);
}

int field_number_by_name(const char* name) {
  int index = find_index(name);
  return index < 0 ? -1 : index + 1;
}

const FieldDesc* field_desc(FieldRef ref) { return resolve(ref); }

char field_type(FieldRef ref) {
  const FieldDesc* f = resolve(ref);
  return f ? f->type : 0;
}

int field_length(FieldRef ref) {
  const FieldDesc* f = resolve(ref);
  return f ? f->length : -1;
}

int field_decimals(FieldRef ref) {
  const FieldDesc* f = resolve(ref);
  if (!f) return -1;
  return f->type == 'C' ? 0 : f->decimals;
}

unsigned char* field_data(FieldRef ref) {
  WorkArea* wa = nullptr;
  const FieldDesc* f = resolve(ref, &wa);
  return f ? wa->record + f->offset : nullptr;
}

const char* field_text(FieldRef ref) {
  WorkArea* wa = nullptr;
  const FieldDesc* f = resolve(ref, &wa);
  if (!f) return nullptr;
  size_t length = f->length > kFieldTextSize - 1 ? kFieldTextSize - 1 : f->length;
  std::memcpy(field_text_buffer, wa->record + f->offset, length);
  field_text_buffer[length] = '\0';
  return field_text_buffer;
}

double field_number(FieldRef ref) {
  WorkArea* wa = nullptr;
  const FieldDesc* f = resolve(ref, &wa);
  if (!f) return 0;
  if (binary_kind(*f) != BinaryKind::kNone) return binary_number(*f, wa->record + f->offset);
  return text_to_number(reinterpret_cast<const char*>(wa->record + f->offset), f->length);
}

int field_logical(FieldRef ref) {
  WorkArea* wa = nullptr;
  const FieldDesc* f = resolve(ref, &wa);
  if (!f) return -1;
  switch (f->type) {
    case 'C':
    case 'F':
    case 'N':
      return field_number(ref) != 0 ? 1 : 0;
    case 'L': {
      if (f->length == 0) return 0;
      char c = static_cast<char>(wa->record[f->offset]);
      return (c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y') ? 1 : 0;
    }
    default:
      return -1;
  }
}

int field_store(FieldRef ref, const void* value) {
  WorkArea* wa = nullptr;
  const FieldDesc* f = resolve(ref, &wa);
  if (!value) return kStoreNoValue;
  // A bad reference has no field to take the value: nothing is stored.
  if (!f) return kStoreBadType;
  unsigned char* data = wa->record + f->offset;
  size_t length = f->length;
  switch (f->type) {
    case 'C': {
      const char* text = static_cast<const char*>(value);
      size_t n = strnlen(text, length);
      std::memset(data, ' ', length);
      std::memcpy(data, text, n);
      return kStored;
    }
    case 'D': {
      const char* text = static_cast<const char*>(value);
      size_t n = strnlen(text, length < 8 ? length : 8);
      std::memset(data, ' ', length);
      double day = 0;
      if (n != 8 || date_to_julian(text, &day) != 0) return kStoreBadDate;
      std::memcpy(data, text, 8);
      return kStored;
    }
    case 'N':
    case 'F': {
      double x = 0;
      if (f->decimals > 0)
        std::memcpy(&x, value, sizeof x);
      else {
        int16_t n;
        std::memcpy(&n, value, sizeof n);
        x = n;
      }
      const char* text = number_to_text(x, f->length, f->decimals);
      if (text[0] == '*') return kStoreTooLong;
      size_t n = std::strlen(text);
      if (n > length) n = length;
      // A field wider than the widest number keeps the number right-aligned.
      std::memset(data, ' ', length - n);
      std::memcpy(data + length - n, text, n);
      return kStored;
    }
    case 'L': {
      int16_t n;
      std::memcpy(&n, value, sizeof n);
      if (length > 0) data[0] = n != 0 ? 'Y' : 'N';
      return kStored;
    }
    default:
      return kStoreBadType;
  }
}

unsigned char* record_buffer() {
  WorkArea* wa = current();
  return wa ? wa->record : nullptr;
}

int record_length() {
  WorkArea* wa = current();
  return wa ? wa->record_length : -1;
}

}  // namespace kovu
