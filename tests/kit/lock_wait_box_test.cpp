// The box of a lock wait on the headless screen: quiet for a moment, then what is
// awaited and "Esc gives up"; Esc ends the wait, other keys are dropped, the screen
// comes back. Then the same box over a real wait for a record another process holds.
#include "kit/lock_wait_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/lock_wait_hook.h"
#include "engine/table.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"
#include "support/headless_screen.h"
#include "support/identity_table.h"
#include "support/table_files.h"

namespace kovu {
namespace {

using testing::screen_snapshot;
using testing::screen_text;

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The box's inner rows 11-14 between its frame columns.
std::vector<std::string> box_rows() {
  std::vector<std::string> rows;
  for (int r = 11; r <= 14; ++r) rows.push_back(trimmed(screen_text(r, 11, 58)));
  return rows;
}

class LockWaitBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    before = screen_snapshot();
  }
  void TearDown() override { lock_wait_install(nullptr); }
  std::vector<uint8_t> before;
};

TEST_F(LockWaitBoxTest, QuietAtFirstThenTheTextAndEscGivesUp) {
  const std::string path = "/srv/data/" + std::string(70, 'd') + "/sales.dbf";
  const std::string text = "Record 12 of " + path + " is locked by another program";
  headless_push_key('x');
  EXPECT_TRUE(lock_wait_box(text.c_str(), 0));
  EXPECT_TRUE(lock_wait_box(text.c_str(), kLockBoxDelayMs - 50));
  EXPECT_EQ(screen_snapshot(), before) << "nothing shows in the first moment";
  EXPECT_EQ(headless_pending(), 1u) << "and no key is taken";

  EXPECT_TRUE(lock_wait_box(text.c_str(), kLockBoxDelayMs));
  EXPECT_EQ(headless_pending(), 0u) << "a key that is not Esc is dropped";
  EXPECT_EQ(screen_text(10, 35, 9), " Waiting ");
  EXPECT_EQ(scr_char(10, 10), 0xC9);
  EXPECT_EQ(scr_char(15, 69), 0xBC);
  // The path is too long for a line: its end, with the file's name, is kept.
  std::string tail = "..." + path.substr(path.size() - 53);
  EXPECT_EQ(box_rows(), (std::vector<std::string>{"Record 12 of", tail,
                                                  "is locked by another program",
                                                  "Esc gives up"}));
  EXPECT_TRUE(lock_wait_box(text.c_str(), kLockBoxDelayMs + 50)) << "no key: go on";
  headless_push_key(kKeyEsc);
  EXPECT_FALSE(lock_wait_box(text.c_str(), kLockBoxDelayMs + 100));
  lock_wait_box(nullptr, 0);
  EXPECT_EQ(screen_snapshot(), before) << "the screen under the box came back";

  // A short text sits in the middle rows; a wait that ends early shows nothing at all.
  EXPECT_TRUE(lock_wait_box("Record 3 of t.dbf is locked by another program", 400));
  EXPECT_EQ(box_rows(), (std::vector<std::string>{
                            "", "Record 3 of t.dbf is locked by another program", "",
                            "Esc gives up"}));
  lock_wait_box(nullptr, 0);
  EXPECT_TRUE(lock_wait_box("Record 3 of t.dbf is locked by another program", 10));
  lock_wait_box(nullptr, 0);
  EXPECT_EQ(screen_snapshot(), before);
}

// What the box showed while a real wait ran.
std::vector<std::string> shown;
bool watching_box(const char* what, int64_t waited_ms) {
  bool go_on = lock_wait_box(what, waited_ms);
  if (what && screen_text(10, 35, 9) == " Waiting ") shown = box_rows();
  return go_on;
}

// Another process holds record 2 (its user editing it); a rewrite here waits, shows
// the box, and Esc typed ahead gives the wait up once the box is there: the write
// fails saying what it met, the file and the screen stay as they were.
TEST_F(LockWaitBoxTest, ARealWaitGivenUpWithEsc) {
  testing::TempDir dir;
  std::string file = dir.file("t.dbf");
  testing::make_identity_table(file, 3, [](int) { return false; });
  const std::vector<uint8_t> stored = testing::read_file(file);
  testing::Child other({testing::helper_path("other_engine_holder"), file, "record", "2"});
  ASSERT_EQ(other.read_line(), "locked");
  int area = table_open(file);
  ASSERT_GE(area, 0);
  lock_wait_install(watching_box);
  shown.clear();
  ASSERT_EQ(table_go(area, 2), 0);
  testing::set_record(area, testing::identity_record(20, false));
  headless_push_key(kKeyEsc);
  failure_clear();
  EXPECT_EQ(table_write_record(area, 2), kLockGivenUp);
  EXPECT_EQ(with_failure_reason("Record not written"),
            "Record not written\nAnother program holds record 2");
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[3], "Esc gives up");
  EXPECT_NE((shown[0] + " " + shown[1] + " " + shown[2]).find("Record 2 of"), std::string::npos);
  EXPECT_EQ(headless_pending(), 0u);
  EXPECT_EQ(screen_snapshot(), before);
  EXPECT_EQ(testing::read_file(file), stored);
  other.close_input();
  EXPECT_EQ(other.read_line(), "released");
  // Let go, the same write goes through without a box.
  shown.clear();
  EXPECT_EQ(table_write_record(area, 2), 0);
  EXPECT_TRUE(shown.empty());
  table_close(area);
  engine_shutdown();
}

}  // namespace
}  // namespace kovu
