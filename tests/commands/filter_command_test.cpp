// The filter command through the main loop: expressions of each value type, "OFF" in
// any case, the two error boxes, Esc keeping the filter, Ctrl-T, the state letter,
// reapply after pack, and a list far beyond 4,999 records.
#include <gtest/gtest.h>

#include "engine/record_filter.h"
#include "kit/screen.h"
#include "support/headless_screen.h"
#include "command_fixture.h"

namespace kovu::testing {
namespace {

std::vector<int32_t> listed() {
  if (filter_count < 0) return {};
  return std::vector<int32_t>(filter_list.begin() + 1, filter_list.begin() + 1 + filter_count);
}

TableSpec typed_table() {
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 6), field("CITY", 'C', 10), field("BORN", 'D', 8),
                 field("OK", 'L', 1)};
  spec.records = 6;
  spec.value = [](int r, int f) -> std::string {
    const char* cities[] = {"KAZAN", "Riga", "KAZAN", "Oslo", "Riga", "KAZAN"};
    switch (f) {
      case 0: return std::to_string(100000 + (r + 1) * 10).substr(0, 6);
      case 1: return cities[r];
      case 2: return r % 2 ? "19991231" : "20010101";
      default: return r < 3 ? "T" : "F";
    }
  };
  return spec;
}

TEST_F(CommandTest, FilterExpressionsOfEachType) {
  std::string path = table(typed_table());
  struct Case {
    const char* expression;
    std::vector<int32_t> passed;
  } cases[] = {
      {"CITY = 'KAZAN'", {1, 3, 6}},
      {"NUM > 100030", {4, 5, 6}},
      {"DTOS(BORN) < '2000'", {2, 4, 6}},
      {"OK", {1, 2, 3}},
      {".NOT. OK .AND. CITY = 'Riga'", {5}},
      {"CITY = 'Paris'", {}},
  };
  for (const Case& c : cases) {
    filter_off();
    char letter = 0;
    int shown_count = -1;
    run_main_screen(path, 0, {
        [&] { keys({Sk(10)}); enter_text(c.expression); },
        [&] {
          letter = static_cast<char>(scr_char(0, 15));
          shown_count = 0;
          for (int row = 1; row <= 20; ++row)
            if (row_text(2 + row, 1, 6).find_first_not_of(' ') != std::string::npos) ++shown_count;
          keys({Fk(10)});
        },
    });
    EXPECT_EQ(listed(), c.passed) << c.expression;
    EXPECT_EQ(filter_count, static_cast<int32_t>(c.passed.size())) << c.expression;
    EXPECT_EQ(letter, 'F') << c.expression;
    EXPECT_EQ(shown_count, static_cast<int>(c.passed.size())) << c.expression;
  }
}

TEST_F(CommandTest, FilterOffErrorsEscAndCtrlT) {
  std::string path = table(typed_table());
  bool compile_box = false, type_box = false;
  std::vector<int32_t> after_error, after_esc;
  int32_t after_off = 0, after_mismatch = 0, after_ctrl_t = 0;
  char letter_after_t = 0;
  run_main_screen(path, 0, {
      [&] { keys({Sk(10)}); enter_text("CITY = 'Riga'"); },
      [&] { keys({Sk(10)}); enter_text("CITY = "); },
      [&] {
        compile_box = screen_has(" ERROR ") && screen_has("Error in filter expression");
        keys({kKeyEnter});
      },
      [&] {
        after_error = listed();
        keys({Sk(10), kKeyEsc});
      },
      [&] {
        after_esc = listed();
        EXPECT_EQ(filter_expression, "CITY =") << "the text typed last is offered again";
        keys({Sk(10)}); enter_text("oFf");
      },
      [&] {
        after_off = filter_count;
        EXPECT_EQ(filter_expression, "");
        keys({Sk(10)}); enter_text("NUM");
      },
      [&] {
        type_box = screen_has("Type mismatch or not expression");
        keys({kKeyEnter});
      },
      [&] {
        after_mismatch = filter_count;
        keys({Sk(10)}); enter_text("OK");
      },
      [&] {
        EXPECT_EQ(filter_count, 3);
        keys({20 /* Ctrl-T */});
      },
      [&] {
        after_ctrl_t = filter_count;
        letter_after_t = static_cast<char>(scr_char(0, 15));
        keys({Fk(10)});
      },
  });
  EXPECT_TRUE(compile_box);
  EXPECT_EQ(after_error, (std::vector<int32_t>{2, 5})) << "a compile error keeps the filter";
  EXPECT_EQ(after_esc, (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(after_off, -1);
  EXPECT_TRUE(type_box);
  EXPECT_EQ(after_mismatch, -1);
  EXPECT_EQ(after_ctrl_t, -1);
  EXPECT_EQ(letter_after_t, ' ');
}

TEST_F(CommandTest, FilterBuildStoppedKeepsTheFilterInForce) {
  std::string path = table(typed_table());
  engine_set_filter_block_records(1);
  bool asked = false;
  run_main_screen(path, 0, {
      [&] { keys({Sk(10)}); enter_text("OK"); },
      [&] { keys({Sk(10)}); enter_text("NUM > 0"); keys({kKeyEsc}); },
      [&] {
        asked = screen_has("Interupted by user");
        keys({kKeyLeft, kKeyEnter});  // Cancel
      },
      [] { keys({Fk(10)}); },
  });
  engine_set_filter_block_records(0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(listed(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(CommandTest, FilterReappliedAfterPack) {
  std::string path = table(numbered(8, {"A", "B", "A", "B", "A", "B", "A", "B"}, {1, 2}));
  run_main_screen(path, 0, {
      [&] { keys({Sk(10)}); enter_text("CITY = 'A'"); },
      [&] {
        EXPECT_EQ(listed(), (std::vector<int32_t>{1, 3, 5, 7}));
        keys({Fk(9), kKeyLeft, kKeyEnter});  // Ok
      },
      [&] { keys({Fk(10)}); },
  });
  // Records 1 and 2 are gone; the A records 3, 5, 7 are now 1, 3, 5.
  EXPECT_EQ(stored_numbers(path), "3 4 5 6 7 8");
  EXPECT_EQ(listed(), (std::vector<int32_t>{1, 3, 5}));
}

TEST_F(CommandTest, FilterListBeyondFiveThousand) {
  TableSpec spec = numbered(12000);
  std::string path = table(spec);
  int first = 0, last = 0;
  run_main_screen(path, 0, {
      [&] { keys({Sk(10)}); enter_text("NUM > 10"); },
      [&] {
        first = std::atoi(row_text(3, 1, 6).c_str());
        keys({kKeyCtrlPgDn});
      },
      [&] {
        last = std::atoi(row_text(2 + 20, 1, 6).c_str());
        keys({Fk(10)});
      },
  });
  EXPECT_EQ(filter_count, 11990);
  EXPECT_EQ(first, 11);
  EXPECT_EQ(last, 12000) << "the last listed record shows on the last row";
}

}  // namespace
}  // namespace kovu::testing

namespace kovu::testing {
namespace {

// A filter in force is built again when an index takes over the order: the filtered
// view then lists its records in key order.
TEST_F(CommandTest, TheFilterFollowsAnIndexThatTakesOverTheOrder) {
  std::string path = table(typed_table());
  filter_off();
  run_main_screen(path, 0, {
      [&] { keys({Sk(10)}); enter_text("CITY <> 'Oslo'"); },
      [&] {
        EXPECT_EQ(listed(), (std::vector<int32_t>{1, 2, 3, 5, 6}));
        keys({Fk(6)});
        type("bycity");
        keys({kKeyEnter});
      },
      [&] { keys({kKeyLeft, kKeyEnter}); },  // create it
      [&] { enter_text("CITY"); },
      [&] { keys({kKeyEnter}); },  // the box that says it was built
      [&] { keys({Fk(10)}); },
  });
  // Key order: KAZAN 1, 3, 6, then Riga 2, 5 (Oslo left out).
  EXPECT_EQ(listed(), (std::vector<int32_t>{1, 3, 6, 2, 5}));
}

}  // namespace
}  // namespace kovu::testing
