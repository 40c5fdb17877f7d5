// The small date routines of date input and the calendar: leap years, weekdays,
// today's date, checking a typed day/month/year text and the length of a month.
//
// Years read from a text are completed: below 100 they get 1900 added, and a year
// still below 1000 then gets 2000 added (so 96 is 1996, 5 is 1905).
// The calendar's date text is "DD/MM/CCYY".
#pragma once

namespace kovu {

// 1 for a leap year (the text starts with the year).
int date_is_leap(const char* text);
// 0 Sunday, 1 Monday ... 6 Saturday, of a "day/month/year" text.
int date_weekday(const char* text);
// Today as "DD/MM/CCYY" into destination (11 bytes); returns the year.
int date_today(char* destination);
// 0 for a valid "DD?MM?year" text whose separators are "/", "-" or "."; else an
// error number: 1 a bad separator or month, the 1-based position of the first
// character that is not a digit, 4 a day the month does not have.
int date_check_text(const char* text);
// 31, 30, 29 or 28.
int month_length(int month, int year);
// The year completion above.
int date_complete_year(int year);

}  // namespace kovu
