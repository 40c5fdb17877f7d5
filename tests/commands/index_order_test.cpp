// The record commands with a controlling NTX index: the search scans in key order and
// gives the position the record has in that order; Continue goes on from the next
// position; an inserted record is found at its place in the rebuilt index.
#include <gtest/gtest.h>

#include <cstring>

#include "command_fixture.h"
#include "commands/record_insert.h"
#include "commands/replace_command.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "engine/text_search.h"
#include "kit/window.h"
#include "support/headless_screen.h"

namespace kovu::testing {
namespace {

class IndexOrderTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Names in an order unlike the record numbers: key order is 3 1 4 2.
    TableSpec spec = numbered(4);
    spec.value = [](int r, int f) -> std::string {
      const char* names[] = {"bravo x", "delta", "alpha x", "charlie x"};
      if (f == 0) return std::to_string(r + 1);
      return f == 1 ? names[r] : "";
    };
    path = table(spec);
    fresh_headless_screen();
    current_area = static_cast<int16_t>(table_open(path));
    ASSERT_GE(current_area, 0);
    index = ntx_create(dir.file("name.ntx"), "NAME", false, false);
    ASSERT_GE(index, 0);
    ASSERT_EQ(ntx_select(index), 0);
  }
  void TearDown() override {
    table_close(current_area);
    current_area = -1;
  }
  std::string path;
  int index = -1;
};

TEST_F(IndexOrderTest, SearchGivesPositionsInKeyOrder) {
  search_text = "X";
  search_field = kSearchAllFields;
  // Key order: alpha x (3), bravo x (1), charlie x (4), delta (2).
  EXPECT_EQ(search_scan(9, 15, 1), 1);
  EXPECT_EQ(table_recno(current_area), 3);
  EXPECT_EQ(search_scan(9, 15, 2), 2);
  EXPECT_EQ(table_recno(current_area), 1);
  EXPECT_EQ(search_scan(9, 15, 3), 3);
  EXPECT_EQ(table_recno(current_area), 4);
  headless_push_key(kKeyEnter);  // the "not found" box
  EXPECT_EQ(search_scan(9, 15, 4), 0);
  EXPECT_EQ(position_of_record(current_area, 2), 4);
  EXPECT_EQ(position_of_record(current_area, 3), 1);
}

TEST_F(IndexOrderTest, InsertedRecordIsFoundAtItsKeyPlace) {
  std::vector<unsigned char> bytes(table_area(current_area)->record_length, ' ');
  std::memcpy(bytes.data() + 7, "aaa", 3);  // before every other key
  ASSERT_EQ(record_insert(2, bytes.data()), 0);
  EXPECT_EQ(table_record_count(current_area), 5);
  EXPECT_EQ(position_of_record(current_area, 2), 1) << "the new record 2 comes first";
  // The old record 2 (delta) is record 3 now, still last in key order.
  EXPECT_EQ(position_of_record(current_area, 3), 5);
}

// With an index open, Search & Replace goes record by record through the table layer,
// so the index follows the new keys.
TEST_F(IndexOrderTest, SearchAndReplaceKeepsTheIndexInStep) {
  choose_field("name");
  keys({kKeyLeft, kKeyEnter});  // every record
  enter_text("x");
  enter_text("zulu");
  CommandCall call;
  run_search_replace(call);
  EXPECT_EQ(stored_numbers(path), "1 2 3 4");
  std::vector<std::string> names;
  for (const std::string& r : stored_records(path)) names.push_back(r.substr(7, 12));
  EXPECT_EQ(names, (std::vector<std::string>{"zulu        ", "delta       ", "zulu        ",
                                             "zulu        "}));
  EXPECT_EQ(position_of_record(current_area, 2), 1) << "delta now comes first";
  EXPECT_EQ(position_of_record(current_area, 4), 4);
}

}  // namespace
}  // namespace kovu::testing
