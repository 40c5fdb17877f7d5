// Visible positions: record numbers in natural order, slots of the filter list while a
// filter is on, and the list never read past its count.
#include "session/visible_positions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/table.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

TEST(VisiblePositions, NaturalOrderAndFilterList) {
  testing::TempDir dir;
  std::string path = dir.file("t.dbf");
  testing::TableSpec spec;
  spec.fields = {testing::field("N", 'N', 4)};
  spec.records = 9;
  spec.value = [](int r, int) { return "   " + std::to_string(r + 1); };
  ASSERT_EQ(testing::make_table(path, spec), 0);
  int area = table_open(path);
  ASSERT_GE(area, 0);
  WorkArea* wa = table_area(area);

  filter_off();
  EXPECT_EQ(visible_count(area), 9);
  EXPECT_EQ(go_to_position(area, 4), 0);
  EXPECT_EQ(table_recno(area), 4);
  EXPECT_EQ(go_to_position(area, 10), 1) << "past the end";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wa->record), 5), "     ") << "blank buffer";

  filter_list = {0, 8, 3, 6};
  filter_count = 3;
  EXPECT_EQ(visible_count(area), 3);
  EXPECT_EQ(position_record(area, 1), 8);
  EXPECT_EQ(go_to_position(area, 2), 0);
  EXPECT_EQ(table_recno(area), 3);
  EXPECT_EQ(position_record(area, 4), 0) << "beyond the count";
  filter_count = 7;  // a count larger than the list must not read past it
  EXPECT_EQ(position_record(area, 6), 0);
  filter_count = 0;
  EXPECT_EQ(visible_count(area), 0) << "a filter that nothing passes";

  filter_off();
  filter_list.clear();
  EXPECT_EQ(visible_count(area), 9);
  table_close(area);
}

}  // namespace
}  // namespace kovu
