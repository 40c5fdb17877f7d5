// The binary fields of Visual FoxPro tables. See binary_fields.h.
#include "engine/binary_fields.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/date_convert.h"
#include "base/number_text.h"

namespace kovu {

namespace {

constexpr int kIntegerWidth = 11;   // -2147483648
constexpr int kCurrencyWidth = 21;  // -922337203685477.5808
constexpr int kDoubleWidth = 20;
constexpr int kMemoWidth = 10;
constexpr int kCurrencyScale = 10000;
constexpr int32_t kMillisecondsPerDay = 86400000;

int32_t read_i32(const unsigned char* p) { return static_cast<int32_t>(get_le32(p)); }
int64_t read_i64(const unsigned char* p) { return static_cast<int64_t>(get_le64(p)); }

double read_double(const unsigned char* p) {
  uint64_t bits = get_le64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void write_double(unsigned char* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  put_le64(p, bits);
}

bool all_blank(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

// The text without blanks (and NULs).
std::string squeezed(const char* text, int length) {
  std::string out;
  for (int i = 0; i < length && text[i] != '\0'; ++i)
    if (text[i] != ' ') out += text[i];
  return out;
}

// A signed decimal number: optional sign, digits, optional point and digits, nothing
// else. The integer and fraction digits go out as texts.
bool parse_decimal(const std::string& s, bool* negative, std::string* whole, std::string* fraction) {
  size_t i = 0;
  *negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) *negative = s[i++] == '-';
  whole->clear();
  fraction->clear();
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') *whole += s[i++];
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') *fraction += s[i++];
  }
  return i == s.size() && (!whole->empty() || !fraction->empty());
}

std::string right_aligned(const std::string& s, int width) {
  if (static_cast<int>(s.size()) >= width) return s;
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

std::string currency_text(int64_t v) {
  bool negative = v < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(magnitude / kCurrencyScale);
  std::string fraction = std::to_string(magnitude % kCurrencyScale);
  fraction.insert(0, 4 - fraction.size(), '0');
  return right_aligned((negative ? "-" : "") + digits + "." + fraction, kCurrencyWidth);
}

}  // namespace

BinaryKind binary_kind(const FieldDesc& f) {
  switch (f.type) {
    case 'I': return f.length == 4 ? BinaryKind::kInteger : BinaryKind::kNone;
    case 'Y': return f.length == 8 ? BinaryKind::kCurrency : BinaryKind::kNone;
    case 'B': return f.length == 8 ? BinaryKind::kDouble : BinaryKind::kNone;
    case 'T': return f.length == 8 ? BinaryKind::kDateTime : BinaryKind::kNone;
    case 'M': case 'G': case 'P':
      return f.length == 4 ? BinaryKind::kMemoBlock : BinaryKind::kNone;
    case '0': return BinaryKind::kNullFlags;
    default: return BinaryKind::kNone;
  }
}

bool field_hidden(const FieldDesc& f) { return binary_kind(f) == BinaryKind::kNullFlags; }

double binary_number(const FieldDesc& f, const unsigned char* bytes) {
  switch (binary_kind(f)) {
    case BinaryKind::kInteger: return read_i32(bytes);
    case BinaryKind::kCurrency: return static_cast<double>(read_i64(bytes)) / kCurrencyScale;
    case BinaryKind::kDouble: return read_double(bytes);
    default: return 0;
  }
}

int binary_number_width(const FieldDesc& f) {
  switch (binary_kind(f)) {
    case BinaryKind::kInteger: return kIntegerWidth;
    case BinaryKind::kCurrency: return kCurrencyWidth;
    case BinaryKind::kDouble: return kDoubleWidth;
    case BinaryKind::kMemoBlock: return kMemoWidth;
    default: return f.length;
  }
}

int binary_number_decimals(const FieldDesc& f) {
  switch (binary_kind(f)) {
    case BinaryKind::kCurrency: return 4;
    case BinaryKind::kDouble: return f.decimals > 15 ? 15 : f.decimals;
    default: return 0;
  }
}

std::string binary_number_text(const FieldDesc& f, const unsigned char* bytes) {
  switch (binary_kind(f)) {
    case BinaryKind::kInteger: return right_aligned(std::to_string(read_i32(bytes)), kIntegerWidth);
    case BinaryKind::kCurrency: return currency_text(read_i64(bytes));
    case BinaryKind::kDouble: {
      double d = read_double(bytes);
      if (!std::isfinite(d)) return right_aligned("**", kDoubleWidth);
      return std::string(number_to_text(d, kDoubleWidth, binary_number_decimals(f)), kDoubleWidth);
    }
    default: return std::string();
  }
}

int binary_number_store(const FieldDesc& f, unsigned char* bytes, const char* text, int length) {
  std::string s = squeezed(text, length);
  if (s.empty()) s = "0";
  bool negative;
  std::string whole, fraction;
  if (!parse_decimal(s, &negative, &whole, &fraction)) return -1;
  switch (binary_kind(f)) {
    case BinaryKind::kInteger: {
      if (!fraction.empty() && fraction.find_first_not_of('0') != std::string::npos) return -1;
      size_t first = whole.find_first_not_of('0');
      if (first != std::string::npos && whole.size() - first > 10) return -1;
      int64_t v = whole.empty() ? 0 : std::stoll(whole);
      if (negative) v = -v;
      if (v < INT32_MIN || v > INT32_MAX) return -1;
      put_le32(bytes, static_cast<uint32_t>(static_cast<int32_t>(v)));
      return 0;
    }
    case BinaryKind::kCurrency: {
      // Exact: the digits as ten-thousandths, the fifth decimal rounding half away
      // from zero.
      fraction.append(5, '0');
      int round = fraction[4] >= '5' ? 1 : 0;
      fraction.resize(4);
      size_t first = whole.find_first_not_of('0');
      std::string digits = first == std::string::npos ? std::string() : whole.substr(first);
      if (digits.size() > 15) return -1;
      uint64_t magnitude = (digits.empty() ? 0 : std::stoull(digits)) * kCurrencyScale +
                           std::stoull(fraction) + static_cast<uint64_t>(round);
      const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
      if (magnitude > limit) return -1;
      int64_t v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
      put_le64(bytes, static_cast<uint64_t>(v));
      return 0;
    }
    case BinaryKind::kDouble: {
      double d = text_to_number(s.c_str(), static_cast<int>(s.size()));
      if (!std::isfinite(d)) return -1;
      write_double(bytes, d);
      return 0;
    }
    default: return -1;
  }
}

int32_t julian_day_of(int year, int month, int day) {
  int a = (14 - month) / 12;
  int64_t y = static_cast<int64_t>(year) + 4800 - a;
  int64_t m = month + 12 * a - 3;
  return static_cast<int32_t>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

void date_of_julian_day(int32_t jd, int* year, int* month, int* day_of_month) {
  int64_t a = static_cast<int64_t>(jd) + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  *day_of_month = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

std::string binary_datetime_text(const unsigned char* bytes) {
  const std::string empty(14, ' ');
  if (all_blank(bytes, 8)) return empty;
  int32_t jd = read_i32(bytes);
  int32_t ms = read_i32(bytes + 4);
  // Day 0 is the empty value; 1721426 is 1 January of the year 1.
  if (jd < 1721426 || jd > 5373484) return empty;  // up to 31 December 9999
  if (ms < 0 || ms >= kMillisecondsPerDay) ms = 0;
  int year, month, day;
  date_of_julian_day(jd, &year, &month, &day);
  // Whole seconds, rounded as the readers of these files round them.
  int32_t seconds = (ms + 500) / 1000;
  if (seconds >= 86400) seconds = 86399;
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

int binary_datetime_store(unsigned char* bytes, const char* text) {
  if (all_blank(reinterpret_cast<const unsigned char*>(text), 14)) {
    std::memset(bytes, 0, 8);
    return 0;
  }
  for (int i = 0; i < 14; ++i)
    if (text[i] < '0' || text[i] > '9') return -1;
  auto number = [text](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  char date[9];
  std::memcpy(date, text, 8);
  date[8] = '\0';
  if (date_to_julian(date, nullptr) != 0) return -1;
  int hours = number(8, 2), minutes = number(10, 2), seconds = number(12, 2);
  if (hours > 23 || minutes > 59 || seconds > 59) return -1;
  int year = number(0, 4);
  if (year < 1) return -1;
  int32_t jd = julian_day_of(year, number(4, 2), number(6, 2));
  int32_t ms = ((hours * 60 + minutes) * 60 + seconds) * 1000;
  put_le32(bytes, static_cast<uint32_t>(jd));
  put_le32(bytes + 4, static_cast<uint32_t>(ms));
  return 0;
}

uint32_t binary_memo_block(const unsigned char* bytes) {
  return all_blank(bytes, 4) ? 0 : get_le32(bytes);
}

void binary_memo_store(unsigned char* bytes, uint32_t block) { put_le32(bytes, block); }

void binary_fields_blank(const WorkArea* wa, unsigned char* record) {
  if (!wa || !wa->fields || !record) return;
  for (int i = 0; i < wa->field_count; ++i) {
    const FieldDesc& f = wa->fields[i];
    if (binary_kind(f) != BinaryKind::kNone) std::memset(record + f.offset, 0, f.length);
  }
}

std::string field_reading(const FieldDesc& f, const unsigned char* bytes) {
  switch (binary_kind(f)) {
    case BinaryKind::kInteger:
    case BinaryKind::kCurrency:
    case BinaryKind::kDouble:
      return binary_number_text(f, bytes);
    case BinaryKind::kDateTime: {
      std::string t = binary_datetime_text(bytes);
      if (t[0] == ' ') return std::string(17, ' ');
      return t.substr(0, 8) + " " + t.substr(8, 2) + ":" + t.substr(10, 2) + ":" + t.substr(12, 2);
    }
    case BinaryKind::kMemoBlock: {
      uint32_t block = binary_memo_block(bytes);
      return block ? right_aligned(std::to_string(block), kMemoWidth) : std::string(kMemoWidth, ' ');
    }
    case BinaryKind::kNullFlags: return std::string();
    case BinaryKind::kNone: break;
  }
  size_t n = f.length > 999 ? 999 : f.length;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace kovu
