// Field Information (F2) from the main screen: the fields marked in the list are the
// fields the browse view shows, header and rows alike; with no mark every field shows.
#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field;
using testing::keys;
using testing::row_text;

TEST(FieldListCommand, MarksDecideTheShownFields) {
  testing::TempDir dir;
  testing::TableSpec spec;
  spec.fields = {field("ALPHA", 'C', 8), field("BETA", 'C', 8), field("GAMMA", 'C', 8)};
  spec.records = 3;
  spec.value = [](int r, int f) { return std::string(1, static_cast<char>('a' + f)) + std::to_string(r + 1); };
  std::string path = dir.file("f.dbf");
  ASSERT_EQ(testing::make_table(path, spec), 0);
  std::string header_before, header_after, row_after, header_unmarked;
  testing::run_main_screen(
      path, 0,
      {[&] {
         header_before = row_text(2, 1, 30);
         keys({static_cast<uint16_t>(kKeyF1 + 0x100)});
       },
       [&] { keys({' ', kKeyDown, kKeyDown, ' ', kKeyEsc}); },
       [&] {
         header_after = row_text(2, 1, 30);
         row_after = row_text(3, 1, 30);
         keys({static_cast<uint16_t>(kKeyF1 + 0x100)});
       },
       [&] { keys({' ', kKeyDown, kKeyDown, ' ', kKeyEsc}); },  // both marks off again
       [&] {
         header_unmarked = row_text(2, 1, 30);
         keys({kKeyF10});
       }});
  EXPECT_EQ(header_before, "Alpha     Beta      Gamma     ");
  EXPECT_EQ(header_after, "Alpha     Gamma               ");
  EXPECT_EQ(row_after, "a1        c1                  ");
  EXPECT_EQ(header_unmarked, header_before);
}

}  // namespace
}  // namespace kovu
