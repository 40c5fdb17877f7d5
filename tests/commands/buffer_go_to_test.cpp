// The record buffer (Put, and Place before, over or after the current record, with the
// deletion flag carried) and Go to record and Go to field.
#include <gtest/gtest.h>

#include "commands/record_buffer.h"
#include "app/main_screen.h"
#include "command_fixture.h"

namespace kovu::testing {
namespace {

TEST_F(CommandTest, PlaceWithAnEmptyBufferSaysSo) {
  buffer_clear();
  std::string path = table(numbered(3));
  bool said = false;
  run_main_screen(path, 0, {
      [&] { keys({'K'}); },
      [&] {
        said = screen_has("Buffer is empty");
        keys({kKeyEnter});
      },
      [] { keys({Fk(10)}); },
  });
  EXPECT_TRUE(said);
  EXPECT_EQ(stored_numbers(path), "1 2 3");
}

TEST_F(CommandTest, PutAndPlace) {
  struct Case {
    const char* name;
    std::vector<uint16_t> place_at;  // moves before Place
    std::vector<uint16_t> answer;
    std::string after;
  } cases[] = {
      {"before the first", {kKeyCtrlPgUp}, {kKeyEnter}, "2* 1 2* 3 4"},
      {"over the fourth", {kKeyCtrlPgDn}, {kKeyRight, kKeyEnter}, "1 2* 3 2*"},
      {"after the third", {kKeyCtrlPgDn, kKeyUp}, {kKeyRight, kKeyRight, kKeyEnter}, "1 2* 3 2* 4"},
      {"Esc", {kKeyCtrlPgUp}, {kKeyEsc}, "1 2* 3 4"},
  };
  for (const Case& c : cases) {
    buffer_clear();
    std::string path = table(numbered(4, {}, {2}));
    bool put_said = false;
    run_main_screen(path, 0, {
        [&] { keys({kKeyDown, 'i'}); },
        [&] {
          put_said = screen_has("Put current record to buffer");
          keys({kKeyEnter});
        },
        [&] {
          for (uint16_t k : c.place_at) keys({k});
          keys({Sk(6)});
          for (uint16_t k : c.answer) keys({k});
        },
        [] { keys({Fk(10)}); },
    });
    EXPECT_TRUE(put_said) << c.name;
    EXPECT_EQ(stored_numbers(path), c.after) << c.name;
  }
  EXPECT_TRUE(buffer_full()) << "placing keeps the buffer";
}

TEST_F(CommandTest, GoToRecord) {
  std::string path = table(numbered(30));
  struct Case {
    long typed;
    int position;
  } cases[] = {{12, 12}, {0, 5}, {-3, 5}, {99, 30}};
  for (const Case& c : cases) {
    int position = 0;
    run_main_screen(path, 0, {
        [&] { keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, Fk(5)}); enter_number(c.typed); },
        [&] { position = counter_record(); keys({Fk(10)}); },
    });
    EXPECT_EQ(position, c.position) << c.typed;
  }
}

TEST_F(CommandTest, GoToField) {
  TableSpec spec;
  spec.fields = {field("FIRST", 'C', 30), field("SECOND", 'C', 30), field("THIRD", 'C', 30),
                 field("FOURTH", 'C', 30)};
  spec.records = 3;
  std::string path = table(spec);
  struct Case {
    const char* typed;
    const char* left_header;  // the field at the left edge afterwards, or the box text
  } cases[] = {
      {"third", "Third"},
      {"2", "Second"},
      {"THI", "Fields name THI not found!"},
      {"7", "Fields number  7 is out of range!"},
      {"-1", "Fields number  -1 is out of range!"},
  };
  for (const Case& c : cases) {
    std::string seen;
    run_main_screen(path, 0, {
        [&] { keys({Ck(5)}); enter_text(c.typed); },
        [&] {
          if (screen_has("Fields ")) {
            seen = screen_has(c.left_header) ? c.left_header : whole_screen();
            keys({kKeyEnter});
          } else {
            seen = row_text(2, 1, 10);
            seen.erase(seen.find_last_not_of(' ') + 1);
            keys({Fk(10)});
          }
        },
        [] { keys({Fk(10)}); },
    });
    EXPECT_EQ(seen, c.left_header) << c.typed;
  }
}

}  // namespace
}  // namespace kovu::testing
