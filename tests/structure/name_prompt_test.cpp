// The file-name prompt: the starting text taken, replaced or edited, Esc, the keys
// that do not end it, and a name longer than the shown width.
#include "structure/name_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/input_field.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"

namespace kovu {
namespace {

using testing::keys;
using testing::type_text;

TEST(NamePrompt, TypedEditedOrCancelled) {
  testing::fresh_headless_screen();
  insert_mode = 0;  // the form-wide state outlives a test
  struct Case {
    const char* what;
    std::string start;
    std::vector<uint16_t> input;
    std::string typed;  // typed as text after `input`
    std::vector<uint16_t> end;
    std::string answer;
    bool cancelled;
  } cases[] = {
      {"Enter takes the start", "CLIENTS.STR", {}, "", {kKeyEnter}, "CLIENTS.STR", false},
      {"Space first blanks it",
       "CLIENTS.STR",
       {kKeySpace},
       "other.txt",
       {kKeyEnter},
       "other.txt",
       false},
      {"typing overwrites from the left",
       "CLIENTS.STR",
       {},
       "AB",
       {kKeyEnter},
       "ABIENTS.STR",
       false},
      {"End then more", "CLIENTS", {kKeyEnd}, ".TXT", {kKeyEnter}, "CLIENTS.TXT", false},
      {"Esc", "CLIENTS.STR", {}, "x", {kKeyEsc}, "", true},
      {"F2 does not end it", "A", {function_key(2, 0), kKeyEnd}, "B", {kKeyEnter}, "AB", false},
      {"a name wider than the line",
       "",
       {kKeySpace},
       std::string(40, 'n') + ".dbf",
       {kKeyEnter},
       std::string(40, 'n') + ".dbf",
       false},
      {"only blanks", "   ", {}, "", {kKeyEnter}, "", false},
  };
  for (const Case& c : cases) {
    Case copy = c;
    testing::set_steps({[copy] {
      EXPECT_TRUE(testing::screen_shows(" Create structure file "));
      EXPECT_TRUE(testing::screen_shows(" Enter structure filename:"));
      for (uint16_t k : copy.input) headless_push_key(k);
      type_text(copy.typed);
      for (uint16_t k : copy.end) headless_push_key(k);
    }});
    bool cancelled = false;
    std::string answer =
        ask_name_line(" Create structure file ", " Enter structure filename:", c.start, &cancelled);
    testing::clear_steps();
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(cancelled, c.cancelled) << c.what;
    EXPECT_EQ(headless_starved(), 0) << c.what;
  }
}

}  // namespace
}  // namespace kovu
