// The real binary and the real terminal backend under tmux: the start-up exit box,
// modified function keys as tmux sends them, and the terminal given back after a
// termination signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu::testing {
namespace {

std::string helper(const std::string& name) {
  return std::string(KOVU_BINARY_DIR) + "/test-helpers/" + name;
}
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TerminalTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TerminalTest, ExitBoxForATableThatCannotBeOpened) {
  TempDir dir;
  std::string after = dir.file("after");
  std::string command = "cd " + dir.path() + " && " + kovu_binary() +
                        " NOSUCH.DBF; echo EXIT=$? > " + after + "; stty -a >> " + after +
                        "; sleep 30";
  TmuxSession tmux(command, GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Error opening NOSUCH.DBF!")) << tmux.capture();
  std::string screen = tmux.capture();
  EXPECT_NE(screen.find(" Exit "), std::string::npos);
  EXPECT_NE(screen.find(" Ok "), std::string::npos);
  EXPECT_NE(screen.find("\u2554"), std::string::npos) << "the frame as box drawing";
  tmux.send_keys("x");
  ASSERT_TRUE(wait_for_file_text(after, "EXIT=0")) << slurp(after);
  ASSERT_TRUE(wait_for_file_text(after, "rows"));
  std::string modes = slurp(after);
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo"), std::string::npos) << modes;
  EXPECT_EQ(tmux.capture().find("Error opening"), std::string::npos);
}

TEST_P(TerminalTest, ModifiedFunctionKeysArriveAsTheirCodes) {
  TempDir dir;
  std::string out = dir.file("keys");
  TmuxSession tmux(helper("kit_key_echo") + " " + out + "; sleep 30", GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("ready")) << tmux.capture();
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"F1", "3b00"},    {"S-F1", "5400"},   {"C-F1", "5e00"},   {"M-F1", "6800"},
      {"F10", "4400"},   {"S-F10", "5d00"},  {"C-F10", "6700"},  {"M-F10", "7100"},
      {"C-F7", "6400"},  {"S-F7", "5a00"},   {"M-F6", "6d00"},   {"C-Left", "7300"},
      {"C-Right", "7400"}, {"C-PPage", "8400"}, {"C-NPage", "7600"}, {"C-Home", "7700"},
      {"C-End", "7500"}, {"BTab", "0f00"},   {"M-x", "2d00"},    {"M-1", "3b00"},
      {"M-0", "4400"},   {"Up", "4800"},     {"PPage", "4900"},  {"DC", "5300"},
      {"IC", "5200"},    {"Enter", "000d"},  {"C-o", "000f"},    {"Escape", "001b"},
  };
  std::string expected;
  for (const auto& [name, code] : keys) {
    tmux.send_keys(name);
    expected += code + "\n";
    // One at a time, so that a lone Esc is not taken as the start of the next key.
    ASSERT_TRUE(wait_for_file_text(out, expected)) << name << "\n" << slurp(out);
  }
  tmux.send_keys("q");
  EXPECT_TRUE(wait_for_file_text(out, "0071\n"));
}

TEST_P(TerminalTest, TerminationSignalRestoresTheTerminal) {
  TempDir dir;
  std::string out = dir.file("keys"), pid = dir.file("pid"), after = dir.file("after");
  TmuxSession tmux(helper("kit_key_echo") + " " + out + " " + pid + "; echo STATUS=$? > " +
                       after + "; stty -a >> " + after + "; sleep 30",
                   GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("ready")) << tmux.capture();
  ASSERT_TRUE(wait_for_file_text(pid, "\n"));
  ASSERT_EQ(run_command("kill -TERM " + slurp(pid), nullptr), 0);
  ASSERT_TRUE(wait_for_file_text(after, "rows")) << slurp(after);
  std::string text = slurp(after);
  EXPECT_NE(text.find("STATUS=143"), std::string::npos) << text;
  EXPECT_NE(text.find(" icanon"), std::string::npos) << text;
  EXPECT_NE(text.find(" echo"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTest,
                         ::testing::Values("tmux-256color", "screen-256color", "xterm-256color"));

}  // namespace
}  // namespace kovu::testing
