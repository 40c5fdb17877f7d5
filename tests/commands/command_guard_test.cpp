// The command guard: every key of both refusal lists, and through the main loop the
// two boxes with nothing written to the table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/command_guard.h"
#include "command_fixture.h"

namespace kovu::testing {
namespace {

TEST(CommandGuard, RefusalLists) {
  const uint16_t read_only[] = {Fk(3), Fk(8), Fk(9), kKeyDel, kKeySpace, '+', '-', '*', Ck(4),
                                Ck(8), Ck(9), Ak(7), Ak(8), Ak(9), Ak(10), Sk(3), Sk(4), Sk(6),
                                Sk(8), Sk(9)};
  const uint16_t filtered[] = {Fk(5), Fk(7), kKeyIns, Ck(3), Ck(4), Ck(6), Ck(7), Ck(8),
                               Ak(6), Sk(3), Sk(4), Sk(6), Sk(7), Sk(8), Sk(9)};
  for (uint16_t k : read_only) {
    EXPECT_EQ(command_refusal(k, true, false), 1) << k;
    EXPECT_EQ(command_refusal(k, true, true), 1) << "the read-only list is tested first";
  }
  for (uint16_t k : filtered) EXPECT_EQ(command_refusal(k, false, true), 2) << k;
  const uint16_t free_keys[] = {Fk(1), Fk(2), Fk(4), Fk(6), Fk(10), Sk(5), Sk(10), Ck(9),
                                Ak(7), 20, 'I', kKeyDown};
  // Replace (Ctrl-F9), pack (F9) and the range mark (Alt-F7) run under a filter.
  for (uint16_t k : free_keys) EXPECT_EQ(command_refusal(k, false, true), 0) << k;
  EXPECT_EQ(command_refusal(Fk(9), false, true), 0);
  EXPECT_EQ(command_refusal(Fk(7), false, false), 0);
}

TEST_F(CommandTest, ReadOnlyTableRefusesWithItsBox) {
  std::string path = table(numbered(4));
  std::vector<uint8_t> before = read_file(path);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  std::vector<uint16_t> refused = {Fk(9), Ak(8), Sk(4), Ck(8), '*'};
  std::vector<bool> boxed;
  std::vector<Step> steps;
  for (uint16_t k : refused) {
    steps.push_back([&, k] { keys({k}); });
    steps.push_back([&] {
      boxed.push_back(screen_has(" Base marked READ-ONLY ") && screen_has("Operation failed"));
      keys({kKeyEnter});
    });
  }
  steps.push_back([] { keys({Fk(10)}); });
  run_main_screen(path, 0, steps);
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(boxed, std::vector<bool>(refused.size(), true));
  EXPECT_EQ(read_file(path), before);
}

TEST_F(CommandTest, FilterRefusesPositionCommandsWithItsBox) {
  std::string path = table(numbered(6, {"A", "B", "A", "B", "A", "B"}));
  std::vector<uint8_t> before = read_file(path);
  std::vector<uint16_t> refused = {Fk(5), Fk(7), Sk(4), Sk(8), Ck(8), 'K'};
  std::vector<bool> boxed;
  std::vector<Step> steps;
  steps.push_back([] { keys({Sk(10)}); enter_text("CITY = 'A'"); });
  for (uint16_t k : refused) {
    steps.push_back([&, k] { keys({k}); });
    steps.push_back([&] {
      boxed.push_back(screen_has(" Filter expression ON ") && screen_has("Operation failed"));
      keys({kKeyEnter});
    });
  }
  steps.push_back([] { keys({Fk(10)}); });
  run_main_screen(path, 0, steps);
  EXPECT_EQ(boxed, std::vector<bool>(refused.size(), true));
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace kovu::testing
