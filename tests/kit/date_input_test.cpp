// Leap years, weekdays, today's date, checking typed dates and month lengths.
#include "kit/date_input.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace kovu {
namespace {

TEST(DateInput, LeapYears) {
  struct {
    const char* text;
    int leap;
  } cases[] = {{"1996", 1}, {"1997", 0}, {"1900", 0}, {"2000", 1}, {"2100", 0},
               {"96", 1},   {"00", 0},   {"5", 0},    {"2024/01/01", 1}};
  for (const auto& c : cases) EXPECT_EQ(date_is_leap(c.text), c.leap) << c.text;
}

TEST(DateInput, Weekdays) {
  struct {
    const char* text;
    int weekday;
  } cases[] = {{"01/01/1997", 3}, {"16/03/1997", 0}, {"15/03/1997", 6}, {"29/02/2000", 2},
               {"01/01/00", 1},   {"31/12/1999", 5}, {"20/12/2026", 0}, {"1/3/1997", 6}};
  for (const auto& c : cases) EXPECT_EQ(date_weekday(c.text), c.weekday) << c.text;
}

TEST(DateInput, TodayIsZeroFilled) {
  platform_set_today_for_tests({1997, 3, 5});
  char today[11];
  EXPECT_EQ(date_today(today), 1997);
  EXPECT_STREQ(today, "05/03/1997");
  platform_set_today_for_tests({});
}

TEST(DateInput, CheckingTypedDates) {
  struct {
    const char* text;
    int result;
  } cases[] = {
      {"15/03/1997", 0}, {"29/02/1900", 4}, {"29/02/2000", 0}, {"29/02/96", 0},
      {"29/02/5", 4},    {"28/02/1900", 0}, {"30/02/2000", 4}, {"31/04/1997", 4},
      {"31/05/1997", 0}, {"15/13/1997", 1}, {"15/00/1997", 1}, {"00/03/1997", 4},
      {"32/01/1997", 4}, {"1x/03/1997", 2}, {"15/03/19a7", 9}, {"15-03-1997", 0},
      {"15.03.1997", 0}, {"15:03:1997", 1}, {"1/03/1997", 1},  {"15/03-1997", 6},
      {"15/03/", 7},     {"", 1},           {"15/03", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(date_check_text(c.text), c.result) << c.text;
}

TEST(DateInput, MonthLengths) {
  struct {
    int month, year, days;
  } cases[] = {{1, 1997, 31}, {2, 1997, 28}, {2, 1996, 29}, {2, 1900, 28}, {2, 2000, 29},
               {4, 1997, 30}, {9, 1997, 30}, {12, 1997, 31}, {2, 96, 29}};
  for (const auto& c : cases)
    EXPECT_EQ(month_length(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST(DateInput, YearCompletion) {
  EXPECT_EQ(date_complete_year(96), 1996);
  EXPECT_EQ(date_complete_year(5), 1905);
  EXPECT_EQ(date_complete_year(0), 1900);
  EXPECT_EQ(date_complete_year(197), 2197);
  EXPECT_EQ(date_complete_year(1997), 1997);
}

}  // namespace
}  // namespace kovu
