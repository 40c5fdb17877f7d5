// Texts and paths shortened to a width: what is kept, and that nothing passes the width.
#include "kit/text_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace kovu {
namespace {

TEST(TextFit, MiddleCut) {
  struct {
    const char* text;
    int width;
    const char* fitted;
  } cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"0123456789abcdefghij", 11, "0123...ghij"},
      {"0123456789abcdefghij", 12, "0123...fghij"},
      {"0123456789", 4, "0123"},  // no room for a mark
      {"0123456789", 0, ""},
      // A UTF-8 name is never cut inside a character: "ä" is two bytes.
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 8, "\xC3\xA4...\xC3\xA4"},
      // In a single-byte code page the same bytes are letters of their own.
      {"\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9", 7, "\xA0\xA1...\xA8\xA9"},
  };
  for (const auto& c : cases) {
    std::string fitted = fit_middle(c.text, c.width);
    EXPECT_EQ(fitted, c.fitted) << c.text << " in " << c.width;
    EXPECT_LE(static_cast<int>(fitted.size()), c.width < 0 ? 0 : c.width);
  }
}

TEST(TextFit, PathsKeepTheirStartAndName) {
  struct {
    const char* path;
    int width;
    const char* fitted;
  } cases[] = {
      {"/home/ann/people.dbf", 20, "/home/ann/people.dbf"},
      {"/home/ann/deep/tree/people.dbf", 24, "/home/ann/.../people.dbf"},
      {"/home/ann/deep/tree/people.dbf", 20, "/home/.../people.dbf"},
      {"/home/ann/deep/tree/people.dbf", 16, "/h.../people.dbf"},
      // A name too long on its own: the whole path loses its middle.
      {"/home/a-name-far-too-long-for-the-box.dbf", 16, "/home/...box.dbf"},
      {"relative-name-too-long.dbf", 12, "rela...g.dbf"},
  };
  for (const auto& c : cases) {
    std::string fitted = fit_path(c.path, c.width);
    EXPECT_EQ(fitted, c.fitted) << c.path << " in " << c.width;
    EXPECT_LE(static_cast<int>(fitted.size()), c.width);
  }
}

TEST(TextFit, LineWithAPath) {
  EXPECT_EQ(fit_line_with_path("~PACK ", "/home/ann/people.dbf", "?", 40),
            "~PACK /home/ann/people.dbf?");
  EXPECT_EQ(fit_line_with_path("~PACK ", "/home/ann/deep/tree/people.dbf", "?", 27),
            "~PACK /home/.../people.dbf?");
  std::string line = fit_line_with_path("a long prefix ", "/x/y.dbf", " and suffix", 12);
  EXPECT_EQ(line.size(), 12u) << line;
}

TEST(TextFit, MessagesBreakAtBlanksOrWidenTheBox) {
  struct Case {
    const char* text;
    const char* broken;
  } cases[] = {
      {"Record not written\nNo space left on device", "Record not written\nNo space left on device"},
      {"The index /data/people.ntx could not be updated and is set aside",
       "The index /data/people.ntx could not\nbe updated and is set aside"},
      {"averyveryveryverylongwordthatcannotbebrokenatall",
       "averyveryveryverylongwordthatcannotb\neb" "rokenatall"},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_message(c.text), c.broken) << c.text;

  int left = 0, right = 0;
  EXPECT_FALSE(widened_message_columns(38, &left, &right));
  EXPECT_EQ(left, kMessageLeft);
  EXPECT_EQ(right, kMessageRight);
  EXPECT_TRUE(widened_message_columns(48, &left, &right));  // the exclusive-use refusal
  EXPECT_EQ(right - left, 57);
  EXPECT_EQ(left, 11);
  EXPECT_FALSE(widened_message_columns(71, &left, &right)) << "too long for the screen";
  EXPECT_EQ(longest_line("ab\nabcde\nabc"), 5);
}

}  // namespace
}  // namespace kovu
