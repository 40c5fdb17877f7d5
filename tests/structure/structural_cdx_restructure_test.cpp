// Shift-F3's structure change on a table with a structural CDX (the fixture orders.dbf
// and orders.cdx): after the change the table still marks its index, the index is
// open, made anew for the new fields (CUSTOMER wider, so its tag's key is longer; CODE
// gone, so its tag is left out, and the user is told), and sound.
#include <gtest/gtest.h>

#include <string>

#include "engine/cdx.h"
#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "structure/change_structure.h"
#include "structure/field_table.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

TEST(StructuralCdxRestructure, TheIndexIsMadeAnewForTheNewFields) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
  testing::fresh_headless_screen();
  testing::TempDir dir;
  const std::string table = dir.file("orders.dbf");
  testing::copy_file(testing::fixture_path("orders.dbf"), table);
  testing::copy_file(testing::fixture_path("orders.cdx"), dir.file("orders.cdx"));
  current_area = static_cast<int16_t>(table_open(table));
  ASSERT_GE(current_area, 0);
  std::string message;
  ASSERT_EQ(structural_cdx_open(current_area, &message), kStructuralOpened) << message;
  ASSERT_EQ(field_table_fill(current_area), 7);
  // CUSTOMER C24 -> C30; CODE (the last row) dropped.
  WorkArea* wa = table_area(current_area);
  field_table_set(2, "CUSTOMER", 'C', 30, 0);
  field_origin[2].changes = field_changes(field_table[2], wa->fields[1]);
  field_table[7].name[0] = '\0';
  const int rows = field_table_remove_blank_rows(7);
  ASSERT_EQ(rows, 6);
  bool told = false;
  testing::set_steps({[] { testing::keys({kKeyLeft, kKeyEnter}); },
                      [&] {
                        told = testing::screen_shows("without the tags") && testing::screen_shows("CODE");
                        testing::keys({kKeyEnter});
                      }});
  EXPECT_EQ(change_structure(rows), 1);
  testing::clear_steps();
  EXPECT_TRUE(told);
  ASSERT_GE(current_area, 0);
  EXPECT_EQ(testing::read_file(table)[28], 1);
  EXPECT_FALSE(table_read_only(current_area));
  int file = structural_cdx_file(current_area);
  ASSERT_GE(file, 0);
  ASSERT_EQ(cdx_tag_count(file), 3);
  EXPECT_EQ(cdx_key_length(cdx_tag_by_name(file, "CUST")), 30);
  std::string problem;
  EXPECT_EQ(cdx_verify(file, &problem), 0) << problem;
  engine_shutdown();
  current_area = -1;
}

}  // namespace
}  // namespace kovu
