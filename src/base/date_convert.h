// Dates: the internal form CCYYMMDD (8 blanks for an empty date), its layout in the
// date pictures users see and type, and day numbers for checking dates.
//
// A picture is a text in which C, Y, M and D stand for century, year, month and day
// digits and three or more M in a row for the month's name; every other character is
// copied. date_to_text and date_from_text return their result in the shared
// conversion buffer (see number_text.h), overwritten by the next call of the family.
#pragma once

#include <cstdint>

namespace kovu {

constexpr double kEmptyDateDay = 1e100;

// The month names as shown, 9 characters each; entry 0 is nine blanks. The spelling
// of entry 2 is the one users of these files have always seen.
extern const char* const kMonthNames[13];

const char* date_to_text(const char* date, const char* picture);
const char* date_from_text(const char* text, const char* picture);
// 0 and the day number; -2 and 1e100 for an empty date; -1 for an invalid date.
int date_to_julian(const char* date, double* day_number);
// 1..366, or -1 for a month outside 1..12, a day that is not positive or too large
// for the month, or a negative year.
int day_of_year(int year, int month, int day);
int32_t days_before_year(int year);

}  // namespace kovu
