// The kit's progress bar driving a real pack: the bar fills its 41 cells, Esc asks the
// interruption question, Resume goes on to the end and Cancel stops with every live
// record kept once.
#include <gtest/gtest.h>

#include <set>

#include "engine/table.h"
#include "engine/table_pack.h"
#include "kit/progress_bar.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "support/headless_screen.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::screen_text;

class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    path = dir.file("t.dbf");
    testing::make_identity_table(path, 300, [](int i) { return i % 3 == 0; });
    window = win_open(8, 10, 15, 70, 0x70, kDoubleFrame, 0x70, " Pack ", 0x70, 1, 1);
    ASSERT_GE(window, 0);
    // Small steps, so that the loop asks between many of them.
    engine_set_removal_block_bytes(10 * testing::kIdentityRecordLength);
  }
  void TearDown() override {
    engine_set_removal_block_bytes(0);
    win_close(window);
    engine_shutdown();
  }
  std::set<std::string> live_records() {
    std::set<std::string> live;
    for (const std::string& r : testing::read_table_image(path).records)
      if (r[0] != '*') live.insert(r);
    return live;
  }
  testing::TempDir dir;
  std::string path;
  int window = -1;
};

TEST_F(ProgressBarTest, FillsAllItsCellsAsThePackEnds) {
  int area = table_open(path);
  ProgressBar bar = progress_bar(window, 4, 5, 41);
  Progress progress = progress_of(&bar);
  EXPECT_EQ(table_pack(area, &progress), 0);
  // Inner area starts at row 9, column 11.
  EXPECT_EQ(screen_text(13, 16, 41), std::string(41, '\xDB'));
  EXPECT_EQ(table_record_count(area), 200);
}

TEST_F(ProgressBarTest, EscThenResumeGoesOnAndEscThenCancelStops) {
  auto before = live_records();
  int area = table_open(path);
  ProgressBar bar = progress_bar(window, 4, 5, 41);
  Progress progress = progress_of(&bar);

  headless_push_key(kKeyEsc);
  headless_push_key(kKeyEnter);  // Resume is highlighted first
  EXPECT_EQ(table_pack(area, &progress), 0);
  EXPECT_EQ(headless_pending(), 0u);
  EXPECT_EQ(live_records(), before);

  table_close(area);
  testing::make_identity_table(path, 300, [](int i) { return i % 3 == 0; });
  area = table_open(path);
  headless_push_key(kKeyEsc);
  headless_push_key(kKeyLeft);
  headless_push_key(kKeyEnter);  // Cancel
  int result = table_pack(area, &progress);
  EXPECT_LT(result, 0);
  EXPECT_NE(result, -1);
  table_close(area);
  auto image = testing::read_table_image(path);
  std::multiset<std::string> live;
  for (const std::string& r : image.records)
    if (r[0] != '*') live.insert(r);
  EXPECT_EQ(std::set<std::string>(live.begin(), live.end()), before);
  EXPECT_EQ(live.size(), before.size()) << "every live record exactly once";
  EXPECT_EQ(image.stored_count, static_cast<int64_t>(image.records.size()));
}

}  // namespace
}  // namespace kovu
