// The bulk deletion marks over the visible records (all, or the filter list) and the
// range mark with bounds outside the table, read back from the file.
#include <gtest/gtest.h>

#include "command_fixture.h"

namespace kovu::testing {
namespace {

TEST_F(CommandTest, BulkMarksOverAllAndOverTheFilter) {
  struct Case {
    bool filtered;
    std::vector<uint16_t> keys;
    std::string after;
  } cases[] = {
      {false, {Ak(8)}, "1* 2* 3* 4* 5* 6*"},
      {false, {'+', '-'}, "1 2 3 4 5 6"},
      {false, {Ak(10)}, "1* 2 3* 4 5* 6"},
      {false, {'*', Ak(9)}, "1 2 3 4 5 6"},
      {true, {'+'}, "1* 2* 3* 4* 5* 6*"},
      {true, {Ak(9)}, "1 2 3 4* 5 6*"},
      {true, {Ak(10)}, "1* 2 3* 4* 5* 6*"},
  };
  // Records 2, 4 and 6 start marked; the filter passes 1, 2, 3 and 5.
  for (const Case& c : cases) {
    std::string path = table(numbered(6, {"A", "B", "A", "B", "A", "B"}, {2, 4, 6}));
    filter_off();
    std::vector<Step> steps;
    if (c.filtered) steps.push_back([] { keys({Sk(10)}); enter_text("CITY = 'A' .OR. NUM = 2"); });
    for (uint16_t k : c.keys) steps.push_back([k] { keys({k}); });
    steps.push_back([] { keys({Fk(10)}); });
    run_main_screen(path, 0, steps);
    EXPECT_EQ(stored_numbers(path), c.after) << c.filtered << " " << c.keys[0];
  }
}

TEST_F(CommandTest, RangeMarkBringsItsBoundsInside) {
  struct Case {
    long first, last;
    std::string after;
  } cases[] = {
      {2, 4, "1 2* 3* 4* 5"},
      {-3, 2, "1* 2* 3 4 5"},
      {4, 99, "1 2 3 4* 5*"},
      {4, 2, "1 2 3 4 5"},
  };
  for (const Case& c : cases) {
    std::string path = table(numbered(5));
    bool titled = false;
    run_main_screen(path, 0, {
        [&] { keys({Ak(7)}); },
        [&] {
          titled = screen_has(" Mark for Delete records ") && screen_has(" Enter start record number:");
          enter_number(c.first);
          enter_number(c.last);
        },
        [] { keys({Fk(10)}); },
    });
    EXPECT_TRUE(titled);
    EXPECT_EQ(stored_numbers(path), c.after) << c.first << ".." << c.last;
  }
}

}  // namespace
}  // namespace kovu::testing
