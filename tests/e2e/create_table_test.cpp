// "/N NEW.DBF" in the real binary under tmux: the question, two fields typed through
// the field dialog, F2, and the table read back by an independent reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu::testing {
namespace {

TEST(CreateTableTerminal, TwoFieldsTypedAndSaved) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string after = dir.file("after");
  TmuxSession tmux("cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " " + kovu_binary() +
                       " /N NEW.DBF; echo EXIT=$? > " + after + "; sleep 30",
                   "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("CREATE base NEW.DBF ?")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text(" Input fields ")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for_text("<F2 - save>")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Field number 1")) << tmux.capture();
  tmux.send_keys("c o d e Enter c Enter 4 Enter Enter");
  ASSERT_TRUE(tmux.wait_for_text("1   Code        Character     4")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Field number 2")) << tmux.capture();
  tmux.send_keys("q t y Enter n Enter 7 Enter 2 Enter");
  ASSERT_TRUE(tmux.wait_for_text("2   Qty         Numeric       7      2")) << tmux.capture();
  tmux.send_keys("F2");
  ASSERT_TRUE(wait_for_file_text(dir.file("NEW.DBF"), "QTY")) << tmux.capture();
  // The new table comes up on the main screen; F10 leaves it.
  ASSERT_TRUE(tmux.wait_for_text("Quit")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(after, "EXIT=0")) << tmux.capture();

  std::string out;
  ASSERT_EQ(
      run_command("/usr/bin/python3 '" + std::string(KOVU_SOURCE_DIR) +
                      "/tests/interop/dbfread_dump.py' values '" + dir.file("NEW.DBF") + "' 2>&1",
                  &out),
      0)
      << out;
  EXPECT_EQ(out, "F CODE C 4 0\nF QTY N 7 2\n");
}

}  // namespace
}  // namespace kovu::testing
