// Date pictures and day numbers.
#include <gtest/gtest.h>

#include <string>

#include "base/date_convert.h"

namespace kovu {
namespace {

struct PictureCase {
  const char* date;
  const char* picture;
  const char* expected;
};

TEST(DateToText, FillsThePicture) {
  const PictureCase cases[] = {
      {"19991231", "DD/MM/YY", "31/12/99"},
      {"19991231", "DD/MM/CCYY", "31/12/1999"},
      {"19991231", "DD/MMM/YY", "31/Dec/99"},
      {"19991231", "MMMMMMMMM DD", "December  31"},
      {"19990215", "MMMMMMMMMMMM", "Febuary     "},
      {"        ", "DD/MMM/YY", "  /   /  "},
      {"        ", "DD.MM.CCYY", "  .  .    "},
      {"19991231", "D/M/Y", "3/1/9"},       // a single letter takes one digit
      {"19991231", "YY-MM", "99-12"},       // no C, no D: those digits are skipped
      {"19991331", "DD MMM", "31 Dec"},     // a month above 12 shows as December
      {"1999  31", "DD MMM", "31    "},     // a blank month has the blank name
      {"19991231", "", ""},
      {"1999", "DD/MM/CCYY", "  /  /1999"}, // a short text counts as blanks
  };
  for (const auto& c : cases)
    EXPECT_STREQ(date_to_text(c.date, c.picture), c.expected) << c.date << " " << c.picture;
  EXPECT_STREQ(kMonthNames[2], "Febuary  ");
}

TEST(DateFromText, ReadsThePicture) {
  const PictureCase cases[] = {
      {"05/12/99", "DD/MM/YY", "19991205"},
      {"05 Dec 99", "DD MMM YY", "19991205"},
      {"05 dec 99", "DD MMM YY", "19991205"},
      {"05 Ju  99", "DD MMM YY", "19990605"},   // the first month that matches
      {"05 Xyz 99", "DD MMM YY", "19990005"},   // no month matches: 00
      {"05/12/1999", "DD/MM/YYYY", "19191205"}, // four year letters: still only YY
      {"05/12/1999", "DD/MM/CCYY", "19991205"},
      {"        ", "DD/MM/YY", "        "},
      {"", "DD/MM/YY", "        "},
      {"  /  /  ", "DD/MM/YY", "        "},
      {"12/99", "MM/YY", "19991201"},            // no D: day 01
      {"5 /12/99", "DD/MM/YY", "19991250"},      // blanks become '0'
  };
  for (const auto& c : cases)
    EXPECT_STREQ(date_from_text(c.date, c.picture), c.expected) << c.date << " " << c.picture;
}

struct JulianCase {
  const char* date;
  int code;
  double day;
};

TEST(DateToJulian, ChecksAndNumbersDates) {
  const JulianCase cases[] = {
      {"00010101", 0, 1721426}, {"20000229", 0, 0}, {"20040229", 0, 0},
      {"19000229", -1, 0},      {"19991301", -1, 0}, {"19990001", -1, 0},
      {"19990100", -1, 0},      {"19990132", -1, 0}, {"        ", -2, 1e100},
      {"1999 101", -1, 0},      {"19991x01", -1, 0},
  };
  for (const auto& c : cases) {
    double day = -7;
    EXPECT_EQ(date_to_julian(c.date, &day), c.code) << c.date;
    if (c.day != 0) {
      EXPECT_EQ(day, c.day) << c.date;
    }
  }
  double a = 0, b = 0;
  ASSERT_EQ(date_to_julian("19991231", &a), 0);
  ASSERT_EQ(date_to_julian("20000101", &b), 0);
  EXPECT_EQ(b - a, 1);
  ASSERT_EQ(date_to_julian("20000301", &b), 0);
  ASSERT_EQ(date_to_julian("20000228", &a), 0);
  EXPECT_EQ(b - a, 2);
}

TEST(DayOfYear, CountsAndRefuses) {
  struct {
    int y, m, d, expected;
  } cases[] = {
      {1999, 1, 1, 1},  {1999, 12, 31, 365}, {2000, 12, 31, 366}, {2000, 3, 1, 61},
      {1999, 3, 1, 60}, {2000, 2, 29, 60},   {1900, 2, 29, -1},   {1999, 4, 31, -1},
      {1999, 0, 1, -1}, {1999, 13, 1, -1},   {1999, 1, 0, -1},    {-1, 1, 1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(day_of_year(c.y, c.m, c.d), c.expected) << c.y << c.m << c.d;
  EXPECT_EQ(days_before_year(1), 0);
  EXPECT_EQ(days_before_year(2), 365);
  EXPECT_EQ(days_before_year(2001), 730485);
}

}  // namespace
}  // namespace kovu
