// Number to text and text to number.
//
// number_to_text lays the digits out by fixed rules rather than by printf: the integer
// part takes width - decimals - 1 places, a value below 1 keeps its '0' before the
// point only when there is a place for it, and a minus sign needs a blank place of its
// own. A value that does not fit, and any infinity or NaN, gives "**".
#include "base/number_text.h"

#include "base/text_routines.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kovu {

namespace {

char shared_buffer[kConversionBufferSize];

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return text_is_blank(c, Blank::kWhiteSpace); }

const char* overflow_text() {
  shared_buffer[0] = '*';
  shared_buffer[1] = '*';
  shared_buffer[2] = '\0';
  return shared_buffer;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

char* conversion_buffer() { return shared_buffer; }

const char* number_to_text(double x, int width, int decimals) {
  int w = width < 0 ? -width : width;
  if (w > kMaxNumberWidth) w = kMaxNumberWidth;
  int d = 0, i = w;
  if (decimals > 0) {
    d = decimals;
    if (d > 15) d = 15;
    if (d > w - 1) d = w - 1;
    if (d < 0) d = 0;
    i = w - d - 1;
  }
  if (w == 0 || !std::isfinite(x) || std::fabs(x) >= 1e130) return overflow_text();
  bool negative = x < 0;

  // The digits rounded to d decimals; a lone integer 0 counts as no integer digit.
  char digits[200];
  auto converted = std::to_chars(digits, digits + sizeof digits, std::fabs(x),
                                 std::chars_format::fixed, d);
  if (converted.ec != std::errc()) return overflow_text();
  int length = static_cast<int>(converted.ptr - digits);
  int integer_digits = 0;
  while (integer_digits < length && digits[integer_digits] != '.') ++integer_digits;
  const char* fraction = integer_digits < length ? digits + integer_digits + 1 : digits + length;
  int fraction_digits = length - integer_digits - (integer_digits < length ? 1 : 0);
  if (integer_digits == 1 && digits[0] == '0') integer_digits = 0;

  int p = integer_digits;
  int sign_place = p > 0 ? i - p - 1 : (i == 1 ? 0 : i - 2);
  if (p > i || i < 0 || (negative && sign_place < 0)) return overflow_text();

  char* out = shared_buffer;
  std::memset(out, '0', static_cast<size_t>(w));
  if (p > 0) {
    std::memset(out, ' ', static_cast<size_t>(i - p));
    std::memcpy(out + i - p, digits, static_cast<size_t>(p));
  } else if (i > 0) {
    // With no integer place at all (i == 0) there is nowhere to keep the '0'.
    std::memset(out, ' ', static_cast<size_t>(i - 1));
  }
  if (negative) out[sign_place] = '-';
  if (decimals > 0) {
    out[i] = '.';
    int room = w - i - 1;
    if (fraction_digits > room) fraction_digits = room;
    std::memcpy(out + i + 1, fraction, static_cast<size_t>(fraction_digits));
  }
  out[w] = '\0';
  return out;
}

char* long_to_text(int32_t n, char* destination, int width) {
  if (!destination) return destination;
  int m = width < 0 ? -width : width;
  if (m == 0) return destination;
  int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (count > m) {
    std::memset(destination, '*', static_cast<size_t>(m));
    return destination;
  }
  std::memset(destination, width < 0 ? '0' : ' ', static_cast<size_t>(m));
  for (int k = 0; k < count; ++k) destination[m - 1 - k] = digits[k];
  if (n < 0) {
    if (destination[0] != ' ') {
      std::memset(destination, '*', static_cast<size_t>(m));
      return destination;
    }
    destination[m - count - 1] = '-';
  }
  return destination;
}

namespace {
// The position after leading blanks and one sign, which sets *negative.
int skip_blanks_and_sign(const char* text, int length, bool* negative) {
  int pos = 0;
  while (pos < length && text[pos] != '\0' && is_space(text[pos])) ++pos;
  if (pos < length && (text[pos] == '+' || text[pos] == '-')) {
    *negative = text[pos] == '-';
    ++pos;
  }
  return pos;
}
}  // namespace

double text_to_number(const char* text, int length) {
  if (!text || length <= 0) return 0;
  if (length > 49) length = 49;
  bool negative = false;
  int pos = skip_blanks_and_sign(text, length, &negative);
  int start = pos;
  uint64_t mantissa = 0;
  int significant = 0, fraction_digits = 0;
  bool any_digit = false;
  while (pos < length && is_digit(text[pos])) {
    if (significant < 19 && (mantissa != 0 || text[pos] != '0')) ++significant;
    if (significant < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(text[pos] - '0');
    any_digit = true;
    ++pos;
  }
  if (pos < length && text[pos] == '.') {
    ++pos;
    while (pos < length && is_digit(text[pos])) {
      if (significant < 19 && (mantissa != 0 || text[pos] != '0')) ++significant;
      if (significant < 19) mantissa = mantissa * 10 + static_cast<uint64_t>(text[pos] - '0');
      ++fraction_digits;
      any_digit = true;
      ++pos;
    }
  }
  if (!any_digit) return 0;
  bool exponent = false;
  if (pos < length && (text[pos] == 'e' || text[pos] == 'E')) {
    int e = pos + 1;
    if (e < length && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < length && is_digit(text[e])) {
      while (e < length && is_digit(text[e])) ++e;
      pos = e;
      exponent = true;
    }
  }
  // Short plain numbers, the form of every numeric field, are exact as an integer
  // divided by a power of ten (both exact doubles, one correctly rounded division).
  if (!exponent && significant < 16 && fraction_digits <= 22 &&
      mantissa < (uint64_t{1} << 53)) {
    double value = static_cast<double>(mantissa) / kPowersOfTen[fraction_digits];
    return negative ? -value : value;
  }
  double value = 0;
  auto result = std::from_chars(text + start, text + pos, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const char* e = text + start;
    while (e < text + pos && *e != 'e' && *e != 'E') ++e;
    bool small = e + 1 < text + pos && e[1] == '-';
    value = small ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

int32_t text_to_long(const char* text, int length) {
  if (!text || length <= 0) return 0;
  if (length > 127) length = 127;
  bool negative = false;
  int pos = skip_blanks_and_sign(text, length, &negative);
  int64_t value = 0;
  while (pos < length && is_digit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    ++pos;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace kovu
