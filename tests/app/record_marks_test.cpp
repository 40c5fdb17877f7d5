// Marking and recalling one record while another program changes it: the mark is
// written over the record as it stands after the wait for its lock, never over what
// was read before, so the other program's change stays.
#include <gtest/gtest.h>

#include "app/record_marks.h"
#include "engine/table.h"
#include "support/table_files.h"

namespace kovu {
namespace {

class RecordMarksTest : public testing::TableTest {};

TEST_F(RecordMarksTest, AMarkKeepsWhatAnotherProgramWroteWhileItWaited) {
  struct Case {
    const char* name;
    MarkResult (*act)(int, int32_t);
    const char* stored_before;
    const char* stored_after;
  } cases[] = {
      {"mark", record_mark, " mine      ", "*theirs    "},
      {"recall", record_recall, "*mine      ", " theirs    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file =
        make_table(std::string(c.name) + ".dbf", {testing::field_spec("NAME", 'C', 10)},
                   {" one", c.stored_before, " three"});
    int area = table_open(file);
    ASSERT_GE(area, 0);
    ASSERT_EQ(table_go(area, 2), kMoved);  // the record as the screen shows it
    const WorkArea* wa = table_area(area);
    {
      testing::ChangeWhileWaiting other(file, 2, wa->header_length + wa->record_length + 1,
                                        "theirs    ");
      EXPECT_EQ(c.act(area, 2), kMarkDone);
      EXPECT_TRUE(other.changed());
    }
    ASSERT_EQ(table_go(area, 2), kMoved);
    EXPECT_EQ(testing::record_text(area), c.stored_after);
    table_close(area);
  }
}

}  // namespace
}  // namespace kovu
