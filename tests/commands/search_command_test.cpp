// Search in table, Search in field and Continue search through the main loop on the
// headless screen: hits in any field, the field's stored text, continue from the next
// record, not found, the case rule (a-z only), the empty text, and Esc during the scan
// with Resume and with Cancel.
#include <gtest/gtest.h>

#include "engine/text_search.h"
#include "support/headless_screen.h"
#include "command_fixture.h"

namespace kovu::testing {
namespace {

class SearchTest : public CommandTest {
 protected:
  void TearDown() override { engine_set_search_block_records(0); }
};

TEST_F(SearchTest, WholeTableContinueAndNotFound) {
  std::string path = table(numbered(6, {"Tallinn", "xkazanx", "Riga", "", "KAZAN", ""}));
  std::vector<int> seen;
  bool not_found = false;
  run_main_screen(path, 0, {
      [&] { keys({Fk(7)}); enter_text("kaz"); },
      [&] { seen.push_back(counter_record()); keys({Sk(7)}); },
      [&] { seen.push_back(counter_record()); keys({12 /* Ctrl-L */}); },
      [&] {
        not_found = screen_has("Search string not found") && screen_has(" Find in base ");
        keys({kKeyEnter});
      },
      [&] {
        seen.push_back(counter_record());
        // The last field holds the only hit of record 6's name.
        keys({Fk(7)}); enter_text("rec6");
      },
      [&] { seen.push_back(counter_record()); keys({Fk(10)}); },
  });
  EXPECT_EQ(seen, (std::vector<int>{2, 5, 5, 6}));
  EXPECT_TRUE(not_found);
  EXPECT_EQ(search_text, "REC6");
}

TEST_F(SearchTest, OneFieldComparesItsStoredText) {
  std::string path = table(numbered(20, {"5", "", "", "", "", "", "", "", "", ""}));
  std::vector<int> seen;
  run_main_screen(path, 0, {
      [&] { keys({Ck(7)}); choose_field("num"); enter_text("5"); },
      [&] { seen.push_back(counter_record()); keys({Sk(7)}); },
      [&] { seen.push_back(counter_record()); keys({Sk(7)}); },
      [&] {
        EXPECT_TRUE(screen_has(" Find in field NUM")) << whole_screen();
        keys({kKeyEnter});
      },
      [&] { seen.push_back(counter_record()); keys({Fk(10)}); },
  });
  // Record 1's CITY holds "5" but only NUM is searched: 5 and 15.
  EXPECT_EQ(seen, (std::vector<int>{5, 15, 15}));
}

TEST_F(SearchTest, OnlyLatinLettersAreUpperCased) {
  // Code page 866: "\x80\x81" is upper-case А Б, "\xa0\xa1" lower-case а б.
  std::string path = table(numbered(4, {"\x80\x81", "\xa0\xa1", "xAbCx", "abc"}));
  struct Case {
    std::string typed;
    int found;  // 0: not found, the position stays at 1
  } cases[] = {{"\xa0", 2}, {"\x80", 1}, {"aBc", 3}, {"\xa0\xa1x", 0}};
  for (const Case& c : cases) {
    int seen = -1;
    bool missing = false;
    run_main_screen(path, 0, {
        [&] { keys({Fk(7)}); enter_text(c.typed); },
        [&] {
          missing = screen_has("Search string not found");
          if (missing) keys({kKeyEnter});
          else { seen = counter_record(); keys({Fk(10)}); }
        },
        [&] { seen = counter_record(); keys({Fk(10)}); },
    });
    EXPECT_EQ(seen, c.found == 0 ? 1 : c.found) << c.typed;
    EXPECT_EQ(missing, c.found == 0) << c.typed;
  }
}

TEST_F(SearchTest, EmptyTextAndContinueBeforeAnySearchDoNothing) {
  std::string path = table(numbered(5, {"x", "y", "z", "w", "v"}));
  search_text = "";
  int moved = -1;
  run_main_screen(path, 0, {
      [&] { keys({kKeyDown, Sk(7)}); },
      [&] {
        EXPECT_FALSE(screen_has("not found"));
        keys({Fk(7)}); type("z"); keys({kKeyEnter});
      },
      [&] {
        EXPECT_EQ(counter_record(), 3);
        keys({Fk(7), kKeySpace, kKeyEnter});  // blank text
      },
      [&] { moved = counter_record(); keys({Fk(10)}); },
  });
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(search_text, "") << "the blank text replaced the remembered one";
}

TEST_F(SearchTest, EscDuringTheScanResumesOrCancels) {
  engine_set_search_block_records(1);
  std::string path = table(numbered(9, {"", "", "", "", "", "", "", "", "goal"}));
  int resumed = 0, cancelled = 0;
  bool asked = false;
  run_main_screen(path, 0, {
      [&] {
        keys({Fk(7)}); enter_text("goal");
        keys({kKeyEsc});  // read by the scan: the question, answered by the next step
      },
      [&] {
        asked = screen_has("Interupted by user");
        keys({kKeyEnter});  // Resume
      },
      [&] {
        resumed = counter_record();
        keys({kKeyCtrlPgUp});
      },
      [&] { keys({Fk(7), kKeyEnter, kKeyEsc, kKeyLeft, kKeyEnter}); },  // Cancel
      [&] {
        EXPECT_FALSE(screen_has("not found"));
        cancelled = counter_record();
        keys({Fk(10)});
      },
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(resumed, 9);
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace kovu::testing
