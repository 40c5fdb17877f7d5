// The fixed-point text of numbers, the readings of numbers from text, and the small
// text routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/number_text.h"
#include "base/text_routines.h"

namespace kovu {
namespace {

struct NumberCase {
  double x;
  int width;
  int decimals;
  const char* expected;
};

TEST(NumberToText, LaysOutDigitsSignAndOverflow) {
  const NumberCase cases[] = {
      {3.14159, 8, 2, "    3.14"},
      {-0.5, 6, 2, " -0.50"},
      {0.05, 5, 2, " 0.05"},
      {12345, 4, 0, "**"},
      {-123, 3, 0, "**"},
      {1, 3, 5, "**"},        // decimals cut to 2 leave no integer place
      {0.5, 4, 2, "0.50"},
      {0.5, 3, 2, ".50"},     // no integer place: no '0' before the point
      {-0.5, 4, 2, "-.50"},   // the sign takes the place of the '0'
      {-0.5, 3, 2, "**"},
      {-0.4, 1, 0, "-"},      // the same with no decimals: only the sign is left
      {5, 3, 0, "  5"},
      {-5, 3, 0, " -5"},
      {-55, 3, 0, "-55"},
      {999.995, 7, 2, "1000.00"},
      {999.995, 6, 2, "**"},
      {0, 5, 0, "    0"},
      {0, 6, 2, "  0.00"},
      {-0.0, 4, 0, "   0"},
      {-0.001, 6, 2, " -0.00"},
      {1.5, -6, 1, "   1.5"},  // the width's sign does not matter
      {2.5, 4, 0, "   2"},     // ties round to even, as every C formatter does
      {1e20, 10, 0, "**"},
      {123.456, 10, 20, "**"},   // decimals cut to 15 need 17 places
      {123.456, 20, 20, " 123.456000000000003"},
      {7, 0, 0, "**"},
      {std::numeric_limits<double>::infinity(), 10, 2, "**"},
      {std::nan(""), 10, 2, "**"},
      {1e300, 128, 0, "**"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(number_to_text(c.x, c.width, c.decimals), c.expected)
        << c.x << " width " << c.width << " decimals " << c.decimals;
  }
  EXPECT_EQ(std::strlen(number_to_text(1, 500, 0)), 128u);
}

// The same rules, built on printf: a formatted value that fits is right-aligned; one
// character too long only when the '0' before the point has no place of its own.
std::string reference_number_text(double x, int width, int decimals) {
  int w = std::abs(width);
  if (w > 128) w = 128;
  int d = 0;
  if (decimals > 0) d = std::max(0, std::min({decimals, 15, w - 1}));
  if (w == 0 || !std::isfinite(x)) return "**";
  if (x == 0) x = 0.0;
  char text[512];
  std::snprintf(text, sizeof text, decimals > 0 ? "%#.*f" : "%.*f", d, x);
  std::string s = text;
  size_t size = static_cast<size_t>(w);
  if (s.size() <= size) return std::string(size - s.size(), ' ') + s;
  if (s.size() == size + 1 && s.rfind("0.", 0) == 0) return s.substr(1);
  if (s.size() == size + 1 && s.rfind("-0", 0) == 0 && (s.size() == 2 || s[2] == '.'))
    return "-" + s.substr(2);
  return "**";
}

TEST(NumberToText, AgreesWithPrintfOverRandomValues) {
  std::mt19937_64 random(1993);
  std::uniform_int_distribution<int> exponent(-8, 24), width(-140, 140), decimals(-2, 18);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int n = 0; n < 200000; ++n) {
    double x;
    switch (n % 4) {
      case 0: x = unit(random) * std::pow(10.0, exponent(random)); break;
      case 1: x = std::round(unit(random) * 1e6) / 100; break;   // cents: ties happen
      case 2: x = static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000); break;
      default: x = unit(random) * std::pow(10.0, exponent(random) % 5); break;
    }
    if (random() % 2) x = -x;
    int w = n % 3 == 0 ? width(random) : 1 + static_cast<int>(random() % 20);
    int d = decimals(random);
    ASSERT_EQ(number_to_text(x, w, d), reference_number_text(x, w, d))
        << "x=" << x << " width=" << w << " decimals=" << d;
  }
}

struct LongCase {
  int32_t n;
  int width;
  const char* expected;
};

TEST(LongToText, FillsExactlyTheWidth) {
  const LongCase cases[] = {
      {7, -2, "07"},   {7, 3, "  7"},    {-7, 3, " -7"},  {1234, 3, "***"},
      {-7, -2, "**"},  {-7, 2, "-7"},    {-17, 2, "**"},  {0, 3, "  0"},
      {0, -4, "0000"}, {1999, -4, "1999"}, {INT32_MIN, 11, "-2147483648"},
      {INT32_MIN, 10, "**********"},     {42, 1, "*"},
  };
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, '#', sizeof out);
    long_to_text(c.n, out, c.width);
    size_t m = static_cast<size_t>(std::abs(c.width));
    EXPECT_EQ(std::string(out, m), c.expected) << c.n << " width " << c.width;
    EXPECT_EQ(out[m], '#') << "no terminator and nothing past the width";
  }
}

struct ReadCase {
  const char* text;
  int length;
  double expected;
};

TEST(TextToNumber, ReadsTheLeadingNumberOnly) {
  const ReadCase cases[] = {
      {"   12.50", 8, 12.5}, {"  -3.25", 7, -3.25}, {"+7", 2, 7},     {"1e3", 3, 1000},
      {"1e", 2, 1},         {".5", 2, 0.5},        {"5.", 2, 5},     {"12,5", 4, 12},
      {"abc", 3, 0},        {"", 0, 0},            {"       ", 7, 0}, {"-", 1, 0},
      {"123456", 3, 123},   // the length ends the reading, not a NUL
      {"0.1", 3, 0.1},      {"1234567890123456789012", 22, 1234567890123456789012.0},
      {"1e999", 5, std::numeric_limits<double>::infinity()}, {"1e-999", 6, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(text_to_number(c.text, c.length), c.expected) << c.text;
  std::string long_text(60, ' ');
  long_text[55] = '9';  // beyond the 49 characters read
  EXPECT_EQ(text_to_number(long_text.c_str(), 60), 0);
}

TEST(TextToNumber, ReadsBackEveryNumberTextExactly) {
  std::mt19937_64 random(7);
  for (int n = 0; n < 20000; ++n) {
    int decimals = static_cast<int>(random() % 6);
    double x = static_cast<double>(static_cast<int64_t>(random() % 20000000001) - 10000000000) /
               std::pow(10.0, decimals);
    std::string text = number_to_text(x, 19, decimals);
    double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(text_to_number(text.c_str(), 19), expected) << text;
  }
}

TEST(TextToLong, ReadsSignAndDigitsAndHoldsTheLimits) {
  EXPECT_EQ(text_to_long("  42xyz", 7), 42);
  EXPECT_EQ(text_to_long("-17", 3), -17);
  EXPECT_EQ(text_to_long("1999", 2), 19);
  EXPECT_EQ(text_to_long("99999999999", 11), INT32_MAX);
  EXPECT_EQ(text_to_long("-99999999999", 12), INT32_MIN);
  EXPECT_EQ(text_to_long("x", 1), 0);
}

TEST(TextRoutines, TrimFillAndPad) {
  char text[16] = "  ab c  ";
  EXPECT_STREQ(text_ltrim(text), "ab c  ");
  EXPECT_STREQ(text_rtrim(text), "ab c");
  char blank[8] = "   ";
  EXPECT_STREQ(text_rtrim(blank), "");
  char fill[8];
  EXPECT_STREQ(text_fill(fill, '-', 5), "-----");
  EXPECT_STREQ(text_fill(fill, '-', 0), "");
  char pad[12] = "ab";
  EXPECT_STREQ(text_pad(pad, '.', 5), "ab...");
  EXPECT_STREQ(text_pad(pad, '.', 3), "ab...");
}

}  // namespace
}  // namespace kovu
