// Replace and Search & Replace over ranges, with the changed records checked in the
// file: every record, a range, bounds outside the table, start above end, the
// case-sensitive match within the field alone, the blank search value, and a filter.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "support/table_files.h"
#include "platform/clock.h"

namespace kovu::testing {
namespace {

// The CITY field of every stored record, "|"-separated and trimmed.
std::string stored_cities(const std::string& path) {
  std::string out;
  for (const std::string& r : stored_records(path)) {
    std::string city = r.substr(19, 10);
    city.erase(city.find_last_not_of(' ') + 1);
    out += city + "|";
  }
  return out;
}

TEST_F(CommandTest, ReplaceAndSearchAndReplace) {
  struct Case {
    const char* name;
    uint16_t key;
    const char* field;
    bool all;             // "From first to last"
    long first, last;
    const char* search;   // Search & Replace only
    const char* with;
    const char* filter;
    std::string cities;
  } cases[] = {
      {"replace all", Ck(9), "city", true, 0, 0, nullptr, "Paris", nullptr,
       "Paris|Paris|Paris|Paris|Paris|Paris|"},
      {"replace a range", Ck(9), "CITY", false, 2, 4, nullptr, "Paris", nullptr,
       "A|Paris|Paris|Paris||A|"},
      {"bounds outside", Ck(9), "3", false, -5, 2, nullptr, "Z", nullptr, "Z|Z|a|B||A|"},
      {"start above end", Ck(9), "city", false, 5, 2, nullptr, "Z", nullptr, "A|xAx|a|B||A|"},
      {"contains, case-sensitive", Sk(9), "city", true, 0, 0, "A", "Z", nullptr,
       "Z|Z|a|B||Z|"},
      {"blank search value", Sk(9), "city", true, 0, 0, "", "Z", nullptr, "A|xAx|a|B|Z|A|"},
      {"range with search", Sk(9), "city", false, 2, 5, "A", "Q", nullptr, "A|Q|a|B||A|"},
      {"under a filter", Ck(9), "city", true, 0, 0, nullptr, "F", "NUM > 3",
       "A|xAx|a|F|F|F|"},
  };
  for (const Case& c : cases) {
    std::string path = table(numbered(6, {"A", "xAx", "a", "B", "", "A"}));
    filter_off();
    std::vector<Step> steps;
    if (c.filter) steps.push_back([&] { keys({Sk(10)}); enter_text(c.filter); });
    steps.push_back([&] {
      keys({c.key});
      choose_field(c.field);
      if (c.all) keys({kKeyLeft, kKeyEnter});
      else {
        keys({kKeyEnter});
        enter_number(c.first);
        enter_number(c.last);
      }
      if (c.search) enter_text(c.search);
      enter_text(c.with);
    });
    steps.push_back([] { keys({Fk(10)}); });
    run_main_screen(path, 0, steps);
    EXPECT_EQ(stored_cities(path), c.cities) << c.name;
  }
}

// A replace that meets a record another program holds waits for it and changes the
// record as that program left it: the other program's change to another field stays.
TEST_F(CommandTest, ReplaceKeepsWhatAnotherProgramWroteToARecordItWaitedFor) {
  std::string path = table(numbered(3, {"A", "B", "C"}));
  filter_off();
  const std::vector<uint8_t> image = read_file(path);
  const int64_t header = image[8] | (image[9] << 8), length = image[10] | (image[11] << 8);
  {
    ChangeWhileWaiting other(path, 2, header + length + 7, "theirs      ");
    run_main_screen(path, 0, {[&] {
                                keys({Ck(9)});
                                choose_field("city");
                                keys({kKeyLeft, kKeyEnter});
                                enter_text("Paris");
                              },
                              [] { keys({Fk(10)}); }});
    EXPECT_TRUE(other.changed());
  }
  EXPECT_EQ(stored_cities(path), "Paris|Paris|Paris|");
  const std::vector<std::string> records = stored_records(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].substr(7, 12), "theirs      ");
}

// A date is typed into the replace prompts as into the record form: the same picture
// (its hint beside the input), a fresh date typed anew, a two-digit year completed by
// the century window, a date left as shown kept as it is.
TEST_F(CommandTest, ReplaceTakesDatesAsTheRecordFormDoes) {
  platform_set_today_for_tests({2025, 6, 1});
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 6), field("DAY", 'D', 8)};
  spec.records = 3;
  spec.value = [](int r, int f) -> std::string {
    if (f == 0) return std::to_string(r + 1);
    return r == 1 ? "19891231" : "20100315";
  };
  std::string path = table(spec);
  auto days = [&] {
    std::string out;
    for (const std::string& r : stored_records(path)) out += r.substr(7, 8) + "|";
    return out;
  };
  std::string prompt;
  run_main_screen(path, 0, {
      [] {
        keys({Ck(9), kKeyDown, kKeyEnter, kKeyLeft, kKeyEnter});  // DAY, every record
      },
      [&] {
        prompt = whole_screen();
        type("070476");
        keys({kKeyEnter});
      },
      [] { keys({Fk(10)}); },
  });
  EXPECT_NE(prompt.find("03/15/2010 MM/DD/CCYY"), std::string::npos) << prompt;
  EXPECT_EQ(prompt.find("MMM"), std::string::npos) << prompt;
  EXPECT_EQ(days(), "19760704|19760704|19760704|");

  // Search & Replace: the search value taken as shown (Enter at once), the replacement
  // typed with the year in full.
  run_main_screen(path, 0, {
      [] {
        keys({Sk(9), kKeyDown, kKeyEnter, kKeyLeft, kKeyEnter, kKeyEnter});
        type("01012031");
        keys({kKeyEnter});
      },
      [] { keys({Fk(10)}); },
  });
  EXPECT_EQ(days(), "20310101|20310101|20310101|");
  platform_set_today_for_tests({});
}

TEST_F(CommandTest, SearchAndReplaceNeverMatchesIntoTheNextField) {
  std::string path = table(numbered(3, {"A", "A", "A"}));
  std::vector<uint8_t> before = read_file(path);
  run_main_screen(path, 0, {
      [] {
        keys({Sk(9)});
        choose_field("name");
        keys({kKeyLeft, kKeyEnter});
        enter_text(" A");  // the blanks ending NAME, then CITY's "A"
        enter_text("X");
      },
      [] { keys({Fk(10)}); },
  });
  EXPECT_EQ(read_file(path), before);
}

TEST_F(CommandTest, ReplaceGivenUpOnAnyPromptChangesNothing) {
  std::string path = table(numbered(3, {"A", "B", "C"}));
  std::vector<uint8_t> before = read_file(path);
  std::vector<std::vector<uint16_t>> escapes = {
      {Ck(9), kKeyEsc},
      {Ck(9), kKeyDown, kKeyDown, kKeyEnter, kKeyEsc},
      {Ck(9), kKeyDown, kKeyDown, kKeyEnter, kKeyEnter, kKeyEsc},
      {Sk(9), kKeyDown, kKeyDown, kKeyEnter, kKeyLeft, kKeyEnter, kKeyEsc},
      {Sk(9), kKeyDown, kKeyDown, kKeyEnter, kKeyLeft, kKeyEnter, kKeyEnter, kKeyEsc},
  };
  for (const auto& script : escapes) {
    run_main_screen(path, 0, {
        [&] { for (uint16_t k : script) keys({k}); },
        [] { keys({Fk(10)}); },
    });
    EXPECT_EQ(read_file(path), before);
  }
}

}  // namespace
}  // namespace kovu::testing

namespace kovu::testing {
namespace {

// Esc between blocks, then Cancel: the records replaced so far stay replaced, the rest
// are as they were.
TEST_F(CommandTest, ReplaceCancelledKeepsWhatItReplaced) {
  const int records = 100000;  // several blocks of records
  std::string path = table(numbered(records));
  bool asked = false;
  run_main_screen(path, 0, {
      [&] {
        keys({Ck(9)});
        choose_field("city");
        keys({kKeyLeft, kKeyEnter});
        enter_text("Z");
        keys({kKeyEsc});
      },
      [&] {
        asked = screen_has("Interupted by user");
        keys({kKeyLeft, kKeyEnter});
      },
      [] { keys({Fk(10)}); },
  });
  EXPECT_TRUE(asked);
  std::vector<std::string> stored = stored_records(path);
  ASSERT_EQ(stored.size(), static_cast<size_t>(records));
  size_t replaced = 0;
  while (replaced < stored.size() && stored[replaced][19] == 'Z') ++replaced;
  EXPECT_GT(replaced, 0u);
  EXPECT_LT(replaced, stored.size());
  for (size_t i = replaced; i < stored.size(); ++i)
    ASSERT_EQ(stored[i][19], ' ') << "record " << i + 1;
}

}  // namespace
}  // namespace kovu::testing
