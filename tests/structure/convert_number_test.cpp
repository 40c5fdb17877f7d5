// Numeric text carried into a numeric field of another width or other decimals.
#include "structure/convert_number.h"

#include <gtest/gtest.h>

namespace kovu {
namespace {

struct Case {
  int new_width, new_decimals, old_width, old_decimals;
  const char* old_text;
  const char* expected;
};

TEST(ConvertNumber, EveryKindOfChange) {
  const Case cases[] = {
      // Same decimals: right-aligned in the new width.
      {10, 2, 8, 2, "   12.99", "     12.99"},
      {6, 2, 8, 2, "   12.99", " 12.99"},
      {4, 2, 8, 2, " 1234.56", "****"},
      // No decimals in the new field: the fraction dropped, not rounded.
      {8, 0, 8, 2, "   12.99", "      12"},
      {8, 0, 8, 2, "  -12.99", "     -12"},
      {4, 0, 8, 2, "    0.50", "   0"},
      {4, 0, 6, 2, "  -.50", "   0"},
      {3, 0, 5, 0, "  123", "123"},
      {2, 0, 5, 0, "  123", "**"},
      // Decimals added, or changed from one non-zero number to another: decimal digits,
      // rounded half away from zero.
      {8, 2, 5, 0, "   42", "   42.00"},
      {6, 1, 8, 3, "   1.250", "   1.3"},
      {6, 1, 8, 3, "  -1.250", "  -1.3"},
      {6, 1, 8, 3, "   9.960", "  10.0"},
      {5, 1, 6, 2, " -0.04", "  0.0"},
      {5, 2, 5, 0, "99999", "*****"},
      {19, 3, 18, 2, "123456789012345.67", "123456789012345.670"},
      // Empty values stay empty.
      {5, 2, 5, 0, "     ", "     "},
      {5, 2, 5, 0, "  abc", "     "},
      {1, 0, 3, 1, "   ", " "},
  };
  for (const Case& c : cases) {
    std::string out = convert_number(c.new_width, c.new_decimals, c.old_width, c.old_decimals,
                                     c.old_text);
    EXPECT_EQ(out, c.expected) << c.old_text << " " << c.old_width << "." << c.old_decimals
                               << " -> " << c.new_width << "." << c.new_decimals;
    EXPECT_EQ(out.size(), static_cast<size_t>(c.new_width));
  }
}

}  // namespace
}  // namespace kovu
