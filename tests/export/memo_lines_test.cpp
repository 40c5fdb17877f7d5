// Memo texts split into the viewer's lines and joined back.
#include "export/memo_lines.h"

#include <gtest/gtest.h>

namespace kovu {
namespace {

using Lines = std::vector<std::string>;

TEST(MemoLines, PairsEndLinesAndLoneBreaksStay) {
  struct Case {
    std::string text;
    Lines lines;
    bool round_trip;  // joined back byte for byte
  };
  const Case cases[] = {
      {"one\r\ntwo\r\nthree", {"one", "two", "three"}, true},
      {"one\r\ntwo\r\n", {"one", "two", ""}, true},
      {"", {""}, true},
      {"\r\n", {"", ""}, true},
      {"a\n\rb", {"a", "b"}, false},         // LF CR ends a line too
      {"a\rb\nc", {"a\rb\nc"}, true},        // lone breaks stay in the line
      {"a\r\r\nb", {"a\r", "b"}, true},      // a CR before the pair stays
      {"a\n\r\nb", {"a", "\nb"}, false},     // the first pair found wins
      {std::string("x\0y", 3), {std::string("x\0y", 3)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(memo_split_lines(c.text), c.lines);
    if (c.round_trip) {
      EXPECT_EQ(memo_join_lines(c.lines), c.text);
    }
  }
}

}  // namespace
}  // namespace kovu
