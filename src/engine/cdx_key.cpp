// Keys of CDX tags: a tag's key and FOR expressions compiled from its header, the key
// form of each value type, and a record's key.
//
// Key forms (compared as unsigned bytes):
// - 'C': the text, cut or blank-padded to the key length (the length of the text on a
//   blank record); leaves leave out trailing blanks.
// - 'N': the IEEE double in 8 bytes, big-endian, the sign bit set for positive numbers
//   and every bit inverted for negative ones, so that the bytes sort as the numbers;
//   -0 is stored as 0. Leaves leave out trailing zero bytes.
// - 'D': the day number (Julian day, 2451545 for 2000-01-01) as such a double; an empty
//   date is day 0.
// - 'L': one byte, 'T' or 'F'.
// A tag is `evaluable` when its key expression compiles, gives one of these types with
// the header's key length, and its FOR expression (if any) compiles to a logical value.
#include <cmath>
#include <string>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/date_convert.h"
#include "base/text_routines.h"
#include "engine/cdx_internal.h"
#include "engine/expr.h"
#include "engine/table.h"

namespace kovu {

void cdx_encode_number(double value, unsigned char* out) {
  if (value == 0.0) value = 0.0;  // -0 and +0 are one key
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (bits >> 63)
    bits = ~bits;
  else
    bits |= uint64_t{1} << 63;
  put_be64(out, bits);
}

double cdx_decode_number(const unsigned char* key) {
  uint64_t bits = get_be64(key);
  if (bits >> 63)
    bits &= ~(uint64_t{1} << 63);
  else
    bits = ~bits;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int cdx_encode_value(char type, const unsigned char* value, int length, int key_length,
                     unsigned char* out) {
  switch (type) {
    case 'C': {
      int n = length < key_length ? length : key_length;
      if (n > 0) std::memcpy(out, value, n);
      if (n < key_length) std::memset(out + n, ' ', key_length - n);
      return 0;
    }
    case 'N':
    case 'F': {
      if (key_length != 8) return -1;
      double x;
      std::memcpy(&x, value, sizeof x);
      cdx_encode_number(x, out);
      return 0;
    }
    case 'D': {
      if (key_length != 8) return -1;
      char date[9];
      std::memcpy(date, value, 8);
      date[8] = 0;
      double day = 0;
      if (date_to_julian(date, &day) != 0) day = 0;
      cdx_encode_number(day, out);
      return 0;
    }
    case 'L': {
      if (key_length != 1) return -1;
      int16_t flag;
      std::memcpy(&flag, value, sizeof flag);
      out[0] = flag ? 'T' : 'F';
      return 0;
    }
    default:
      return -1;
  }
}

namespace {

char normal_type(char type) { return type == 'F' ? 'N' : type; }

// True when an expression text names a function of text or holds a literal, so that an
// 8-byte key it gives is most likely text.
bool names_text_function(const char* text) {
  const std::string upper = text_upper(text);
  for (const char* word : {"STR", "DTOS", "DTOC", "LEFT", "RIGHT", "SUBS", "TRIM", "UPPER",
                           "LOWER", "PAD", "CHR", "'", "\""})
    if (upper.find(word) != std::string::npos) return true;
  return false;
}

// The type and length of a compiled expression's value on a blank record.
bool blank_value(int area, const unsigned char* code, char* type, int* length) {
  WorkArea* wa = table_area(area);
  if (!wa) return false;
  std::vector<unsigned char> saved(wa->record, wa->record + wa->record_length);
  std::memset(wa->record, ' ', wa->record_length);
  const unsigned char* value = expr_evaluate(code);
  if (value) {
    *type = normal_type(expr_type());
    *length = expr_length();
  }
  wa = table_area(area);
  std::memcpy(wa->record, saved.data(), saved.size());
  return value != nullptr;
}

}  // namespace

int cdx_expression_form(int area, const char* text, unsigned char** code, char* type,
                        int* length) {
  *code = nullptr;
  int previous = table_select(area);
  bool ok = expr_compile(text, code) >= 0 && blank_value(area, *code, type, length);
  table_select(previous);
  if (!ok) {
    expr_free(*code);
    *code = nullptr;
    return -1;
  }
  return 0;
}

int cdx_tag_setup(CdxTag* t, int area) {
  const unsigned char* h = t->cursor->header;
  unsigned char pool[kCdxPoolSize + 1];
  CdxFile* f = cdx_file_raw(t->file);
  if (!f) return -1;
  const unsigned char* header = t->header_offset == 0 ? f->state->header : h;
  int key_length = get_le16(header + kCdxHdrKeyLength);
  unsigned char options = header[kCdxHdrOptions];
  if (key_length < 1 || key_length > kCdxMaxKey || !(options & kCdxCompact) ||
      cdx_interior_capacity(key_length) < 2)
    return -1;
  t->key_length = static_cast<int16_t>(key_length);
  t->unique = (options & kCdxUnique) != 0;
  t->descending = get_le16(header + kCdxHdrOrder) == 1;
  t->evaluable = false;
  t->key_type = 'C';
  t->pad = ' ';
  if (t->header_offset == 0) return 0;  // the directory: blank-padded names, no expression
  // The pool of the tag header is read with the header's second half.
  if (cdx_read_page(f, t->header_offset + kCdxPageSize, pool) != 0) return -1;
  pool[kCdxPoolSize] = 0;
  const char* key_text = reinterpret_cast<const char*>(pool);
  size_t key_len = std::strlen(key_text);
  if (key_len == 0 || key_len >= kCdxPoolSize) return -1;
  t->cursor->expression = key_text;
  std::string filter;
  int for_length = get_le16(header + kCdxHdrForPoolLength);
  if ((options & kCdxHasFor) || for_length > 1) {
    size_t at = key_len + 1;
    if (at < kCdxPoolSize) filter = reinterpret_cast<const char*>(pool + at);
  }
  t->cursor->filter = filter;
  // The key form follows from the key length alone where the expression is unknown:
  // 8 bytes are most likely a number or date, 1 a logical value. Leaves then decode with
  // the right pad byte even when keys cannot be computed here.
  char guessed = key_length == 8 && !names_text_function(key_text) ? 'N' : 'C';
  t->key_type = guessed;
  t->pad = guessed == 'C' ? ' ' : 0;
  int previous = table_select(area);
  unsigned char* key_code = nullptr;
  unsigned char* for_code = nullptr;
  bool ok = expr_compile(key_text, &key_code) >= 0;
  char type = 0;
  int length = 0;
  if (ok) ok = blank_value(area, key_code, &type, &length);
  if (ok) {
    if (type == 'C')
      ok = length == key_length;
    else if (type == 'N' || type == 'D')
      ok = key_length == 8;
    else if (type == 'L')
      ok = key_length == 1;
    else
      ok = false;
  }
  if (ok && !filter.empty()) {
    char for_type = 0;
    int for_len = 0;
    ok = expr_compile(filter.c_str(), &for_code) >= 0 &&
         blank_value(area, for_code, &for_type, &for_len) && for_type == 'L';
  }
  if (ok) {
    t->key_type = type;
    t->pad = type == 'C' ? ' ' : 0;
    t->key_code = key_code;
    t->for_code = for_code;
    t->evaluable = true;
  } else {
    expr_free(key_code);
    expr_free(for_code);
  }
  table_select(previous);
  return 0;
}

int cdx_record_key(int tag, unsigned char* out, bool* included) {
  CdxTag* t = cdx_tag_record(tag);
  if (!t || !t->evaluable) return -1;
  bool in = true;
  if (t->for_code) {
    const unsigned char* v = expr_evaluate(t->for_code);
    if (!v || expr_type() != 'L') return -1;
    int16_t flag;
    std::memcpy(&flag, v, sizeof flag);
    in = flag != 0;
  }
  const unsigned char* value = expr_evaluate(t->key_code);
  if (!value) return -1;
  char type = normal_type(expr_type());
  if (type != t->key_type) return -1;
  if (cdx_encode_value(type, value, expr_length(), t->key_length, out) != 0) return -1;
  if (included) *included = in;
  return 0;
}

}  // namespace kovu
