// Date pictures and day numbers.
//
// A date read from a file is only 8 bytes with no terminator; every routine here
// reads at most 8 characters of it and stops early at a NUL, taking what is missing
// as blanks, so that a short text never makes it read beyond its end.
#include "base/date_convert.h"

#include <cstring>

#include "base/number_text.h"
#include "base/text_routines.h"

namespace kovu {

const char* const kMonthNames[13] = {"         ", "January  ", "Febuary  ", "March    ",
                                     "April    ", "May      ", "June     ", "July     ",
                                     "August   ", "September", "October  ", "November ",
                                     "December "};

namespace {

constexpr int kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr double kDayNumberBase = 1721425;

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The 8 characters of a date, blanks where the text ends early.
void copy_date(const char* date, char out[8]) {
  std::memset(out, ' ', 8);
  if (!date) return;
  for (int k = 0; k < 8 && date[k] != '\0'; ++k) out[k] = date[k];
}

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

const char* date_to_text(const char* date, const char* picture) {
  char* out = conversion_buffer();
  std::memset(out, ' ', kConversionBufferSize);
  out[kConversionBufferSize - 1] = '\0';
  if (!picture) picture = "";
  size_t length = strnlen(picture, kConversionBufferSize - 1);
  std::memcpy(out, picture, length);
  out[length] = '\0';

  char d[8];
  copy_date(date, d);
  static const char kTemplate[] = "CCYYMMDD";
  for (int run = 0; run < 4; ++run) {
    char letter = kTemplate[run * 2];
    const char* found = static_cast<const char*>(std::memchr(picture, letter, length));
    if (!found) continue;
    size_t at = static_cast<size_t>(found - picture);
    out[at] = d[run * 2];
    if (at + 1 < length && picture[at + 1] == letter) out[at + 1] = d[run * 2 + 1];
  }

  const char* first_m = static_cast<const char*>(std::memchr(picture, 'M', length));
  if (first_m) {
    size_t at = static_cast<size_t>(first_m - picture);
    size_t count = 0;
    while (at + count < length && picture[at + count] == 'M') ++count;
    if (count >= 3) {
      int month = text_to_long(d + 4, 2);
      if (month < 0) month = 1;
      if (month > 12) month = 12;
      for (size_t k = 0; k < count; ++k) out[at + k] = k < 9 ? kMonthNames[month][k] : ' ';
    }
  }
  return out;
}

const char* date_from_text(const char* text, const char* picture) {
  char* out = conversion_buffer();
  char result[8];
  std::memset(result, ' ', 8);
  if (!text) text = "";
  if (!picture) picture = "";
  size_t text_length = std::strlen(text);
  int seen_c = 0, seen_y = 0, seen_m = 0, seen_d = 0;
  long first_m = -1;
  size_t m_count = 0;
  bool in_m_run = false;
  for (size_t k = 0; picture[k] != '\0'; ++k) {
    char c = k < text_length ? text[k] : ' ';
    char letter = picture[k];
    if (letter == 'M') {
      if (first_m < 0) {
        first_m = static_cast<long>(k);
        in_m_run = true;
      }
      if (in_m_run) ++m_count;
    } else if (first_m >= 0) {
      in_m_run = false;
    }
    int* seen = nullptr;
    int base = 0;
    switch (letter) {
      case 'C': seen = &seen_c; base = 0; break;
      case 'Y': seen = &seen_y; base = 2; break;
      case 'M': seen = &seen_m; base = 4; break;
      case 'D': seen = &seen_d; base = 6; break;
      default: break;
    }
    if (!seen) continue;
    if (*seen < 2) result[base + *seen] = c;
    ++*seen;
  }
  if (std::memcmp(result, "        ", 8) == 0) {
    std::memcpy(out, result, 8);
    out[8] = '\0';
    return out;
  }
  if (!seen_c) std::memcpy(result, "19", 2);
  if (!seen_y) std::memcpy(result + 2, "01", 2);
  if (!seen_m) std::memcpy(result + 4, "01", 2);
  if (!seen_d) std::memcpy(result + 6, "01", 2);
  if (m_count >= 3) {
    char name[4] = {0, 0, 0, 0};
    size_t taken = 0;
    for (; taken < 3; ++taken) {
      size_t at = static_cast<size_t>(first_m) + taken;
      if (at >= text_length) break;
      name[taken] = text[at];
    }
    while (taken > 0 && name[taken - 1] == ' ') --taken;
    for (size_t k = 0; k < taken; ++k) name[k] = k == 0 ? text_upper(name[k]) : text_lower(name[k]);
    result[4] = result[5] = ' ';
    // An empty name would match every month; it leaves the month blank instead.
    for (int month = 1; taken > 0 && month <= 12; ++month) {
      if (std::memcmp(kMonthNames[month], name, taken) == 0) {
        result[4] = static_cast<char>('0' + month / 10);
        result[5] = static_cast<char>('0' + month % 10);
        break;
      }
    }
  }
  for (char& c : result)
    if (c == ' ') c = '0';
  std::memcpy(out, result, 8);
  out[8] = '\0';
  return out;
}

int date_to_julian(const char* date, double* day_number) {
  char d[8];
  copy_date(date, d);
  if (std::memcmp(d, "        ", 8) == 0) {
    if (day_number) *day_number = kEmptyDateDay;
    return -2;
  }
  // Only digits make a date: anything else would be stored and later read back as a
  // different day.
  for (char c : d)
    if (c < '0' || c > '9') return -1;
  int year = text_to_long(d, 4);
  int month = text_to_long(d + 4, 2);
  int day = text_to_long(d + 6, 2);
  int in_year = day_of_year(year, month, day);
  if (in_year <= 0) return -1;
  if (day_number) *day_number = static_cast<double>(days_before_year(year)) + in_year + kDayNumberBase;
  return 0;
}

int day_of_year(int year, int month, int day) {
  if (year < 0 || month < 1 || month > 12 || day <= 0) return -1;
  int length = kDaysBefore[month] - kDaysBefore[month - 1];
  bool leap = is_leap(year);
  if (month == 2 && leap) ++length;
  if (day > length) return -1;
  return day + kDaysBefore[month - 1] + ((month > 2 && leap) ? 1 : 0);
}

int32_t days_before_year(int year) {
  int64_t y = static_cast<int64_t>(year) - 1;
  int64_t days = 365 * y + floor_div(y, 4) + floor_div(y, 400) - floor_div(y, 100);
  if (days > INT32_MAX) return INT32_MAX;
  if (days < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(days);
}

}  // namespace kovu
