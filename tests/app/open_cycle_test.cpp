// The main loop's table (re)open cycle with the picker: the start without a table (a
// place, a table, its header check, the main screen), Alt-F2 to another table (its
// record count put right without a question, its record length asked about), a chosen
// table that does not open (said, and asked for again), and the keys whose commands
// are still missing, each saying so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/jobs.h"
#include "engine/table.h"
#include "kit/window.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/main_screen_driver.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::get_u16;
using testing::get_u32;
using testing::keys;
using testing::put_u16;
using testing::put_u32;
using testing::read_file;
using testing::screen_shows;
using testing::Step;
using testing::TempDir;
using testing::type_text;

constexpr uint16_t kF10 = function_key(10, 0);
constexpr uint16_t kAltF2 = function_key(2, 3);

class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) {
    char buffer[4096];
    saved_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~CurrentDirectory() { EXPECT_EQ(chdir(saved_.c_str()), 0); }

 private:
  std::string saved_;
};

// NAME C8, `records` records, the header's count and record length as given.
std::string make(const TempDir& dir, const std::string& name, int records, uint32_t count,
                 uint16_t length = 9) {
  std::vector<std::string> rows;
  for (int i = 0; i < records; ++i) rows.push_back(" " + name.substr(0, 1) + std::to_string(i));
  std::vector<uint8_t> bytes = testing::dbf_image({testing::field_spec("NAME", 'C', 8)}, rows);
  put_u32(bytes, 4, count);
  put_u16(bytes, 10, length);
  testing::write_file(dir.file(name), bytes);
  return dir.file(name);
}

class OpenCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_shutdown();
    testing::fresh_headless_screen();
    date_display_format = "MMM/DD/YY";
    date_input_format = "MM/DD/YY";
    record_view = 1;
  }
  void TearDown() override {
    testing::clear_steps();
    if (current_area >= 0) table_close(current_area);
    current_area = -1;
    engine_shutdown();
  }
  // The main loop started without a table, as the program starts with no argument.
  int run_without_table(const std::vector<Step>& steps) {
    current_area = -1;
    table_path.clear();
    testing::set_steps(steps);
    int result = main_loop(0, 0, 24, 79, kDoubleFrame, table_path);
    steps_ran = testing::steps_run();
    testing::clear_steps();
    return result;
  }
  TempDir dir;
  size_t steps_ran = 0;
};

TEST_F(OpenCycleTest, AStartWithoutATablePicksOneAndOpensIt) {
  CurrentDirectory here(dir.path());
  make(dir, "alpha.dbf", 2, 2);
  std::string beta = make(dir, "beta.dbf", 12, 10);
  std::vector<uint8_t> before = read_file(beta);
  std::string opened;
  std::vector<Step> steps = {
      [&] {
        EXPECT_TRUE(screen_shows("1Drive ")) << "the F1 label while the picker shows";
        EXPECT_TRUE(screen_shows("\315Places\315"));
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_TRUE(screen_shows("alpha.dbf"));
        type_text("b");
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_TRUE(screen_shows(" WARNING! beta.dbf header is corrupted! ")) << testing::screen_dump();
        EXPECT_TRUE(screen_shows("Header contains 10 records instead of 12."));
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_TRUE(screen_shows("1/12")) << testing::screen_dump();
        EXPECT_TRUE(screen_shows("beta.dbf")) << "the title line names the table";
        EXPECT_FALSE(screen_shows("1Drive ")) << "the label back to blanks";
        opened = table_path;
        keys({kF10});
      },
  };
  EXPECT_EQ(run_without_table(steps), 0);
  EXPECT_EQ(steps_ran, 4u);
  EXPECT_EQ(opened, dir.path() + "/beta.dbf");
  ASSERT_GE(current_area, 0);
  std::vector<uint8_t> after = read_file(beta);
  EXPECT_EQ(get_u32(after, 4), 12u);
  put_u32(before, 4, 12);
  for (size_t i = 1; i <= 3; ++i) before[i] = after[i];
  EXPECT_EQ(after, before);
}

// Esc in the picker at the start ends the loop with no table; a chosen table that does
// not open says why and the places come again.
TEST_F(OpenCycleTest, AChosenTableThatDoesNotOpenIsAskedForAgain) {
  CurrentDirectory here(dir.path());
  testing::write_file(dir.file("broken.dbf"), std::string("no table"));
  std::vector<Step> steps = {
      [&] { keys({kKeyEnter}); },
      [&] { keys({kKeyEnd, kKeyEnter}); },
      [&] {
        EXPECT_TRUE(screen_shows(" Error ")) << testing::screen_dump();
        EXPECT_TRUE(screen_shows("broken.dbf!"));
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_TRUE(screen_shows("\315Places\315")) << "asked again";
        keys({kKeyEsc});
      },
  };
  EXPECT_EQ(run_without_table(steps), 0);
  EXPECT_EQ(steps_ran, 4u);
  EXPECT_EQ(current_area, -1);
}

// Alt-F2 over an open table: a table whose count is wrong opens with its count put
// right without a question; its record length is asked about. Esc in the list keeps
// the table that is open.
TEST_F(OpenCycleTest, AltF2ReopensWithTheCountPutRightWithoutAQuestion) {
  CurrentDirectory here(dir.path());
  std::string first = make(dir, "first.dbf", 3, 3);
  std::string second = make(dir, "second.dbf", 5, 1, 10);
  std::vector<uint8_t> before = read_file(second);
  bool length_asked = false;
  std::vector<Step> steps = {
      [&] {
        EXPECT_TRUE(screen_shows("1/3"));
        keys({kAltF2});
      },
      [&] { keys({kKeyEnter}); },
      [&] { keys({kKeyEsc}); },  // the list given up: first.dbf stays
      [&] {
        EXPECT_TRUE(screen_shows("1/3")) << testing::screen_dump();
        keys({kAltF2});
      },
      [&] { keys({kKeyEnter}); },
      [&] {
        type_text("s");
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_FALSE(screen_shows("Header contains")) << "no question for the count";
        length_asked = screen_shows("Record size really 9. In header 10.");
        keys({kKeyRight, kKeyEnter});  // No
      },
      [&] {
        EXPECT_TRUE(screen_shows("1/5")) << testing::screen_dump();
        keys({kF10});
      },
  };
  testing::LoopRun run = testing::run_main_screen(first, 1, steps);
  EXPECT_EQ(run.steps_run, 8u);
  EXPECT_EQ(run.starved, 0);
  EXPECT_TRUE(length_asked);
  std::vector<uint8_t> after = read_file(second);
  put_u32(before, 4, 5);
  for (size_t i = 1; i <= 3; ++i) before[i] = after[i];
  EXPECT_EQ(after, before) << "the count corrected, the record length left as answered";
  EXPECT_EQ(table_find(first), -1) << "the first table was closed";
}

// Arriving on a memo field that holds a text opens the memo viewer, each time; the
// record is left as it was.
TEST_F(OpenCycleTest, TheMemoViewerOpensOnAMemoField) {
  std::vector<uint8_t> bytes = testing::dbf_image(
      {testing::field_spec("NAME", 'C', 8), testing::field_spec("NOTE", 'M', 10)},
      {" one             1", " two             2"});
  bytes[0] = 0x83;
  std::string path = dir.file("m.dbf");
  testing::write_file(path, bytes);
  // A dBASE III memo file: the header block (next free block 3, blocks of 512), then
  // one text a block.
  std::vector<uint8_t> memo(3 * 512, 0);
  memo[0] = 3;
  memo[16] = 3;
  memo[21] = 2;
  for (int b = 1; b <= 2; ++b) {
    std::string text = "memo text " + std::to_string(b) + "\x1a\x1a";
    std::copy(text.begin(), text.end(), memo.begin() + 512 * b);
  }
  testing::write_file(dir.file("m.dbt"), memo);
  int boxes = 0;
  std::vector<Step> steps = {
      [&] { keys({function_key(3, 0)}); },  // the form
      [&] { keys({kKeyDown}); },            // onto the memo
      [&] {
        if (screen_shows(" Memo field record N 1 ") && screen_shows("memo text 1")) ++boxes;
        keys({kKeyEnter});
      },
      [&] { keys({kKeyUp, kKeyDown}); },  // onto it again: the viewer again
      [&] {
        if (screen_shows(" Memo field record N 1 ") && screen_shows("memo text 1")) ++boxes;
        keys({kKeyEsc});
      },
      [&] { keys({kKeyEsc}); },  // the form given up
      [&] {
        EXPECT_TRUE(screen_shows("1/2"));
        keys({kF10});
      },
  };
  testing::LoopRun run = testing::run_main_screen(path, 1, steps);
  EXPECT_EQ(run.steps_run, steps.size());
  EXPECT_EQ(run.starved, 0);
  EXPECT_EQ(boxes, 2);
  std::vector<uint8_t> after = read_file(path);
  for (size_t i = 1; i <= 3; ++i) bytes[i] = after[i];
  EXPECT_EQ(after, bytes);
}

}  // namespace
}  // namespace kovu
