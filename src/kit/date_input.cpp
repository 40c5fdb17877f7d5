// Date routines of date input. See date_input.h.
#include "kit/date_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/date_convert.h"
#include "platform/clock.h"

namespace kovu {

namespace {

bool is_separator(char c) { return c == '/' || c == '-' || c == '.'; }
bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

int date_complete_year(int year) {
  if (year < 100) year += 1900;
  if (year < 1000) year += 2000;
  return year;
}

int date_is_leap(const char* text) {
  if (!text) return 0;
  int year = date_complete_year(std::atoi(text));
  return leap(year) ? 1 : 0;
}

int date_weekday(const char* text) {
  int d = 0, m = 0, y = 0;
  if (!text || std::sscanf(text, "%d/%d/%d", &d, &m, &y) != 3) return 0;
  y = date_complete_year(y);
  if (m < 3) {
    y -= 1;
    m += 10;
  } else {
    m -= 2;
  }
  int c = y % 100;
  int w = ((13 * m - 1) / 5 + d + c + c / 4 + y / 400 - 2 * (y / 100) + 77) % 7;
  return w < 0 ? w + 7 : w;
}

int date_today(char* destination) {
  CalendarDate today = platform_today();
  char text[32];
  std::snprintf(text, sizeof text, "%2d/%2d/%2d", today.day, today.month, today.year);
  for (char* c = text; *c; ++c)
    if (*c == ' ') *c = '0';
  std::memcpy(destination, text, 10);
  destination[10] = '\0';
  return today.year;
}

int date_check_text(const char* text) {
  if (!text) return 1;
  size_t length = std::strlen(text);
  if (length < 6 || !is_separator(text[2]) || !is_separator(text[5])) return 1;
  for (size_t k = 0; k < length; ++k) {
    if (k == 2 || k == 5) continue;
    if (text[k] < '0' || text[k] > '9') return static_cast<int>(k) + 1;
  }
  // Both separators must be the same one, and a year must follow them.
  if (text[5] != text[2]) return 6;
  if (length == 6) return 7;
  const char* format = text[2] == '.' ? "%d.%d.%d" : text[2] == '-' ? "%d-%d-%d" : "%d/%d/%d";
  int d = 0, m = 0, y = 0;
  if (std::sscanf(text, format, &d, &m, &y) != 3) return 7;
  y = date_complete_year(y);
  if (m < 1 || m > 12) return 1;
  if (d < 1 || d > 31) return 4;
  if (d == 31 && (m == 4 || m == 6 || m == 9 || m == 11)) return 4;
  if (m == 2 && d >= 29 && !(d == 29 && leap(y))) return 4;
  return 0;
}

int date_century_window(int two_digit_year) {
  int last = platform_today().year + 20;
  int year = last / 100 * 100 + two_digit_year % 100;
  return year > last ? year - 100 : year;
}

int date_store_text(const char* text, int length, const char* picture, char out[8]) {
  std::memset(out, ' ', 8);
  if (!picture) picture = "";
  const int plen = static_cast<int>(strnlen(picture, 999));
  std::string typed(static_cast<size_t>(plen), ' ');
  for (int k = 0; k < plen && k < length && text && text[k] != '\0'; ++k) typed[static_cast<size_t>(k)] = text[k];

  int c_at[2] = {-1, -1}, y_at[2] = {-1, -1}, c_count = 0, y_count = 0;
  bool any_filled = false, any_blank = false;
  for (int k = 0; k < plen; ++k) {
    char letter = picture[k];
    if (letter != 'C' && letter != 'Y' && letter != 'M' && letter != 'D') continue;
    if (letter == 'C' && c_count < 2) c_at[c_count++] = k;
    if (letter == 'Y' && y_count < 2) y_at[y_count++] = k;
    bool name_rest = letter == 'M' && k >= 3 && picture[k - 1] == 'M' && picture[k - 2] == 'M' &&
                     picture[k - 3] == 'M';
    bool blank = typed[static_cast<size_t>(k)] == ' ';
    if (!blank) any_filled = true;
    else if (!name_rest) any_blank = true;  // a month's name may end before its run does
  }
  if (!any_filled) return 0;

  auto digit = [&typed](int k) { return k >= 0 && typed[static_cast<size_t>(k)] >= '0' && typed[static_cast<size_t>(k)] <= '9'; };
  auto blank_at = [&typed](int k) { return k >= 0 && typed[static_cast<size_t>(k)] == ' '; };
  bool two_digit_century_year = c_count == 2 && y_count == 2 && digit(c_at[0]) &&
                                digit(c_at[1]) && blank_at(y_at[0]) && blank_at(y_at[1]);
  if (two_digit_century_year) {
    int yy = (typed[static_cast<size_t>(c_at[0])] - '0') * 10 + (typed[static_cast<size_t>(c_at[1])] - '0');
    int year = date_century_window(yy);
    typed[static_cast<size_t>(c_at[0])] = static_cast<char>('0' + year / 1000 % 10);
    typed[static_cast<size_t>(c_at[1])] = static_cast<char>('0' + year / 100 % 10);
    typed[static_cast<size_t>(y_at[0])] = static_cast<char>('0' + yy / 10);
    typed[static_cast<size_t>(y_at[1])] = static_cast<char>('0' + yy % 10);
  } else if (any_blank) {
    return -1;
  }
  std::memcpy(out, date_from_text(typed.c_str(), picture), 8);
  if (c_count == 0 && y_count == 2 && digit(y_at[0]) && digit(y_at[1])) {
    int yy = (out[2] - '0') * 10 + (out[3] - '0');
    int year = date_century_window(yy);
    out[0] = static_cast<char>('0' + year / 1000 % 10);
    out[1] = static_cast<char>('0' + year / 100 % 10);
  }
  return 0;
}

int month_length(int month, int year) {
  for (int day = 31; day > 28; --day) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
    if (date_check_text(text) == 0) return day;
  }
  return 28;
}

}  // namespace kovu
