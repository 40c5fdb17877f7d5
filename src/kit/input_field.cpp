// Adding input fields, their settings, and the conversions between a bound variable
// and the edit text. See input_field.h.
//
// Showing a field never writes its variable: the "." of a numeric text is set in the
// edit text only, so a field that is shown but never left leaves the caller's bytes
// exactly as they were.
#include "kit/input_field.h"

#include <cstring>

#include "base/date_convert.h"
#include "base/number_text.h"
#include "kit/date_input.h"
#include "kit/picture.h"
#include "kit/window.h"

namespace kovu {

bool insert_mode = false;
bool beep_on_field_change = false;
bool date_now_mode = false;
bool char_code_display = false;
bool form_companion_keys = false;

namespace {

int16_t last_added = -1;
constexpr int kMaxLength = kEditCapacity - 1;
const char kMemoNumberPicture[] = "9999999999";

Field* last_field() { return last_added >= 0 ? field_get(last_added) : nullptr; }

int picture_length(const Field* f) {
  return f->picture ? static_cast<int>(strnlen(f->picture, kMaxLength)) : 0;
}

bool has_digit(const char* text, int n) {
  for (int k = 0; k < n; ++k)
    if (text[k] >= '0' && text[k] <= '9') return true;
  return false;
}

// The text without its blanks (and NULs), terminated; returns its length.
int squeeze(const char* text, int n, char* out) {
  int m = 0;
  for (int k = 0; k < n; ++k)
    if (text[k] != ' ' && text[k] != '\0') out[m++] = text[k];
  out[m] = '\0';
  return m;
}

// A numeric text of `length` with `decimals` into dest: blanks when it holds no digit,
// else the number laid out as numeric fields hold it. -1 when it does not fit.
int store_number(const char* text, int length, int decimals, char* dest) {
  if (!has_digit(text, length)) {
    std::memset(dest, ' ', static_cast<size_t>(length));
    return 0;
  }
  char digits[kEditCapacity];
  int n = squeeze(text, length, digits);
  const char* laid = number_to_text(text_to_number(digits, n), length, decimals);
  if (laid[0] == '*') return -1;
  std::memcpy(dest, laid, static_cast<size_t>(length));
  return 0;
}

// The all-'*' text of an integer too wide for its field: it stands for the value the
// variable still holds, not for a number to store.
bool overflowed(const char* text, int width) {
  if (width <= 0) return false;
  for (int k = 0; k < width; ++k)
    if (text[k] != '*') return false;
  return true;
}

// The edit text of a date and time ("CCYYMMDDhhmmss", or nullptr/blanks for none)
// under a picture: the date through date_to_text, the time's digits at the picture's
// "9" positions in order (hours, minutes, seconds).
void datetime_layout(const char* value, const char* picture, char* text, int length) {
  char date[9];
  std::memset(date, ' ', 8);
  date[8] = '\0';
  if (value) std::memcpy(date, value, 8);
  const char* shown = date_to_text(date, picture);
  size_t n = strnlen(shown, static_cast<size_t>(length));
  std::memcpy(text, shown, n);
  const bool empty = !value || value[0] == ' ';
  int digit = 0;
  for (int k = 0; k < length && picture[k] != '\0'; ++k) {
    if (picture[k] != '9') continue;
    text[k] = empty || digit >= 6 ? ' ' : value[8 + digit];
    ++digit;
  }
}

// A date and time typed under a picture into "CCYYMMDDhhmmss" (14 blanks when nothing is
// typed). -1 for a date typed in part or not valid, or a time typed in part or beyond
// 23:59:59; the date may be given without a time (midnight).
int datetime_store_text(const char* text, int length, const char* picture, char* out) {
  char date[8];
  if (date_store_text(text, length, picture, date) != 0) return -1;
  char time[6];
  int digit = 0, filled = 0;
  for (int k = 0; k < length && picture[k] != '\0' && digit < 6; ++k) {
    if (picture[k] != '9') continue;
    time[digit] = text[k] >= '0' && text[k] <= '9' ? text[k] : ' ';
    if (time[digit] != ' ') ++filled;
    ++digit;
  }
  while (digit < 6) time[digit++] = ' ';
  if (date[0] == ' ') {
    if (filled > 0) return -1;
    std::memset(out, ' ', 14);
    return 0;
  }
  char checked[9];
  std::memcpy(checked, date, 8);
  checked[8] = '\0';
  if (date_to_julian(checked, nullptr) != 0) return -1;
  if (filled == 0) std::memset(time, '0', 6);
  else if (filled < 6) return -1;
  int hours = (time[0] - '0') * 10 + (time[1] - '0');
  int minutes = (time[2] - '0') * 10 + (time[3] - '0');
  int seconds = (time[4] - '0') * 10 + (time[5] - '0');
  if (hours > 23 || minutes > 59 || seconds > 59) return -1;
  std::memcpy(out, date, 8);
  std::memcpy(out + 8, time, 6);
  return 0;
}

}  // namespace

// A field edited through its codec: a text left as it was shown keeps the bytes as they
// are (a value shown with fewer decimals than it holds stays whole); otherwise the text
// goes to the codec, as typed for a number, in its canonical form for a date and time.
int store_through_codec(Field* f, const char* text) {
  if (!f->value) return 0;
  const int length = f->length;
  char shown[kEditCapacity];
  field_format(f, shown, false);
  if (std::memcmp(shown, text, static_cast<size_t>(length)) == 0) return 0;
  if (f->type == 'T') {
    char picture[kEditCapacity];
    field_working_picture(f, false, picture);
    char canonical[15];
    if (datetime_store_text(text, length, picture, canonical) != 0) return -1;
    return f->codec->from_text(f->value, f->codec_argument, canonical, 14);
  }
  return f->codec->from_text(f->value, f->codec_argument, text, length);
}

Field* field_get(int field) {
  if (field < 0 || !field_pool.block) return nullptr;
  return pool_get<Field>(field_pool, field);
}

int field_last_added() { return last_added; }

int field_add(int row, int column, void* variable, char type) {
  last_added = -1;
  Window* w = win_get(current_window);
  if (!w) return -1;
  if (!field_pool.block && pool_create(field_pool, 20, static_cast<int>(sizeof(Field)), 10) != 0)
    return -1;
  int slot = pool_alloc(field_pool, w->last_field);
  if (slot < 0) return -1;
  w = win_get(current_window);
  if (w->first_field < 0) w->first_field = static_cast<int16_t>(slot);
  w->last_field = static_cast<int16_t>(slot);
  Field* f = field_get(slot);
  f->window = current_window;
  f->row = static_cast<int16_t>(row);
  f->col = static_cast<int16_t>(column);
  f->decimals = -1;
  f->type = type;
  f->attr = w->field_attr;
  if (type == 'M') f->memo_value = variable;
  else f->value = variable;
  last_added = static_cast<int16_t>(slot);
  return slot;
}

int field_add_text(int row, int column, char* variable) {
  return field_add(row, column, variable, 'C');
}
int field_add_date(int row, int column, char* variable) {
  return field_add(row, column, variable, 'D');
}
int field_add_int(int row, int column, int16_t* variable) {
  return field_add(row, column, variable, 'i');
}
int field_add_long(int row, int column, int32_t* variable) {
  return field_add(row, column, variable, 'l');
}

void form_field_attr(uint32_t attribute) {
  if (Window* w = win_get(current_window)) w->field_attr = attribute;
}

void field_picture(const char* picture) {
  if (Field* f = last_field()) f->picture = picture;
}

void field_size(int length, int width) {
  Field* f = last_field();
  if (!f) return;
  if (length > 0) f->length = static_cast<int16_t>(length > kMaxLength ? kMaxLength : length);
  if (width > 0) f->width = static_cast<int16_t>(width > kMaxLength ? kMaxLength : width);
}

void field_on_enter(FieldEnter function, int argument) {
  if (Field* f = last_field()) {
    f->on_enter = function;
    f->on_enter_arg = static_cast<int16_t>(argument);
  }
}

void field_table_text() {
  if (Field* f = last_field()) f->table_text = 1;
}

void field_codec(const FieldCodec* codec, int32_t argument) {
  if (Field* f = last_field()) {
    f->codec = codec;
    f->codec_argument = argument;
  }
}

void field_on_leave(FieldLeave function) {
  if (Field* f = last_field()) f->on_leave = function;
}

void field_zones(const Zone* zones, int count) {
  Field* f = last_field();
  if (!f) return;
  if (count > kFieldZoneMax) count = kFieldZoneMax;
  f->zones = count > 0 ? zones : nullptr;
  f->zone_count = static_cast<int16_t>(count > 0 ? count : 0);
}

int form_beep(int flag) {
  if (flag >= 0) beep_on_field_change = flag != 0;
  return beep_on_field_change;
}

bool field_memo_present(const Field* field) {
  if (!field->memo_value) return false;
  char number[11];
  const char* text = static_cast<const char*>(field->memo_value);
  if (field->codec) {
    field->codec->to_text(field->memo_value, field->codec_argument, number, 10);
    text = number;
  }
  return text_to_number(text, 10) != 0;
}

void field_prepare(Field* f) {
  char t = f->type;
  int plen = picture_length(f);
  if (t == 'C' || t == 'D' || t == 'N' || t == 'T') {
    if (f->length <= 0) f->length = static_cast<int16_t>(plen);
    if (f->length <= 0) {
      if (t == 'D') f->length = 9;
      else if (t == 'T') f->length = static_cast<int16_t>(sizeof kDateTimePicture - 1);
      else if (f->value) f->length = static_cast<int16_t>(strnlen(static_cast<const char*>(f->value), kMaxLength));
    }
    if (f->length < 1) f->length = 1;
    if (f->length > kMaxLength) f->length = kMaxLength;
    if (t == 'N' && f->picture) {
      int within = plen < f->length ? plen : f->length;
      const char* dot = static_cast<const char*>(std::memchr(f->picture, '.', static_cast<size_t>(within)));
      if (dot) f->decimals = static_cast<int16_t>(within - (dot - f->picture) - 1);
    }
  }
  if (f->decimals < 0) f->decimals = 0;
  if (t == 'M') {
    f->length = 10;
    if (f->width <= 0 || f->width > 10) f->width = 10;
  } else if (t == 'i' || t == 'l') {
    if (f->width <= 0) f->width = t == 'i' ? 4 : 8;
    if (f->width > kMaxLength) f->width = kMaxLength;
    f->length = f->width;
  } else if (f->width <= 0 || f->width > f->length) {
    f->width = f->length;
  }
}

void field_working_picture(const Field* f, bool memo_number, char* out) {
  if (memo_number) {
    std::strcpy(out, kMemoNumberPicture);
    return;
  }
  if (f->picture) {
    size_t n = strnlen(f->picture, kMaxLength);
    std::memcpy(out, f->picture, n);
    out[n] = '\0';
    return;
  }
  picture_default(f->type, f->length, f->decimals, out);
}

void field_format(Field* f, char* text, bool memo_number) {
  int length = f->length;
  std::memset(text, ' ', static_cast<size_t>(length));
  text[length] = '\0';
  // A field whose bytes are not text is formatted from the text its codec makes of them.
  char converted[kEditCapacity];
  const void* value = f->value;
  if (f->codec && f->value && f->type != 'M') {
    std::memset(converted, ' ', sizeof converted);
    f->codec->to_text(f->value, f->codec_argument, converted, f->type == 'T' ? 14 : length);
    value = converted;
  }
  switch (f->type) {
    case 'i':
      if (f->value) long_to_text(*static_cast<const int16_t*>(f->value), text, f->width);
      return;
    case 'l':
      if (f->value) long_to_text(*static_cast<const int32_t*>(f->value), text, f->width);
      return;
    case 'D': {
      char picture[kEditCapacity];
      field_working_picture(f, false, picture);
      const char* shown = date_to_text(f->value ? static_cast<const char*>(f->value) : "", picture);
      size_t n = strnlen(shown, static_cast<size_t>(length));
      std::memcpy(text, shown, n);
      return;
    }
    case 'T': {
      char picture[kEditCapacity];
      field_working_picture(f, false, picture);
      datetime_layout(value ? static_cast<const char*>(value) : nullptr, picture, text, length);
      return;
    }
    case 'M':
      if (memo_number) {
        if (f->memo_value && f->codec) f->codec->to_text(f->memo_value, f->codec_argument, text, 10);
        else if (f->memo_value) std::memcpy(text, f->memo_value, 10);
        return;
      }
      std::memcpy(f->marker, field_memo_present(f) ? "    [Memo]" : "    [memo]", 11);
      std::memcpy(text, f->marker, static_cast<size_t>(length));
      break;
    default:
      if (value) std::memcpy(text, value, static_cast<size_t>(length));
      break;
  }
  if (f->type == 'N' && f->decimals > 0) {
    int point = length - f->decimals - 1;
    if (point >= 0 && text[point] != '.' && text[point] != ' ' && has_digit(text, length)) {
      // A number not laid out for this field (another program wrote it): show the
      // value it holds rather than digits cut by the point.
      char digits[kEditCapacity];
      int n = squeeze(text, length, digits);
      const char* laid = number_to_text(text_to_number(digits, n), length, f->decimals);
      if (laid[0] != '*') std::memcpy(text, laid, static_cast<size_t>(length));
    }
    if (point >= 0) text[point] = '.';
  }
  char picture[kEditCapacity];
  field_working_picture(f, memo_number, picture);
  EditLine line = edit_line(text, length, picture, f->type, f->decimals);
  edit_lay_literals(line);
}

int field_store_text(Field* f, const char* text, bool memo_number) {
  int length = f->length;
  if (f->codec && f->type != 'M') return store_through_codec(f, text);
  switch (f->type) {
    case 'D': {
      if (!f->value) return 0;
      // A date passed over keeps its bytes: read back through a picture without the
      // century, it would come back in another one.
      char shown[kEditCapacity];
      field_format(f, shown, false);
      if (std::memcmp(shown, text, static_cast<size_t>(length)) == 0) return 0;
      char picture[kEditCapacity];
      field_working_picture(f, false, picture);
      char stored[8];
      if (date_store_text(text, length, picture, stored) != 0) return -1;
      std::memcpy(f->value, stored, 8);
      return 0;
    }
    case 'N':
      if (!f->value) return 0;
      return store_number(text, length, f->decimals, static_cast<char*>(f->value));
    case 'i': {
      if (!f->value || overflowed(text, f->width)) return 0;
      int32_t v = text_to_long(text, f->width);
      if (v > INT16_MAX) v = INT16_MAX;
      if (v < INT16_MIN) v = INT16_MIN;
      *static_cast<int16_t*>(f->value) = static_cast<int16_t>(v);
      return 0;
    }
    case 'l':
      if (f->value && !overflowed(text, f->width))
        *static_cast<int32_t*>(f->value) = text_to_long(text, f->width);
      return 0;
    case 'T': {
      if (!f->value) return 0;
      char picture[kEditCapacity];
      field_working_picture(f, false, picture);
      return datetime_store_text(text, length, picture, static_cast<char*>(f->value));
    }
    case 'M':
      if (memo_number) {
        if (!f->memo_value) return 0;
        if (f->codec) {
          char number[11];
          if (store_number(text, 10, 0, number) != 0) return -1;
          return f->codec->from_text(f->memo_value, f->codec_argument, number, 10);
        }
        return store_number(text, 10, 0, static_cast<char*>(f->memo_value));
      }
      std::memcpy(f->marker, text, 10);
      return 0;
    default:
      if (f->value) std::memcpy(f->value, text, static_cast<size_t>(length));
      return 0;
  }
}

void field_show(int field) {
  Field* f = field_get(field);
  if (!f) return;
  field_prepare(f);
  char text[kEditCapacity];
  field_format(f, text, false);
  f = field_get(field);
  int previous = win_select(f->window);
  if (f->table_text) win_write_text_attr(f->row, f->col, text, f->width, f->attr);
  else win_write_attr(f->row, f->col, text, f->width, f->attr);
  win_select(previous);
}

}  // namespace kovu
