// The index commands in the real program on the real terminal backend under tmux, over
// a table written by another program: F1 shows its header; F6 creates an index from a
// typed expression and the view follows key order; Ctrl-F lists the index; another
// program renames a record meanwhile and then the record form renames one (each key
// moves and the view follows it); Ctrl-F10 closes the index and the view returns to
// record order. The index file is then walked by the tests' own reader, which shares
// no code with the engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/ntx_check.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu::testing {
namespace {

const char kWriter[] = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'NAME C(20); QTY N(5,0)', codepage='cp866')
t.open(dbf.READ_WRITE)
for i, name in enumerate(['Mike', 'alpha', 'Zulu', 'Bravo', 'echo', 'Charlie', 'Oscar', 'delta']):
    t.append((name, i + 1))
t.close()
)";

// True when the names appear on the screen in this order, each once.
::testing::AssertionResult shown_in_order(const std::string& screen,
                                          const std::vector<std::string>& names) {
  size_t last = 0;
  for (const std::string& name : names) {
    size_t at = screen.find("\u2551" + name + " ");
    if (at == std::string::npos || at < last)
      return ::testing::AssertionFailure() << name << " out of place in\n" << screen;
    last = at;
  }
  return ::testing::AssertionSuccess();
}

class IndexCommandsTerminal : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (run_command("/usr/bin/python3 -c 'import dbf'", nullptr) != 0)
      GTEST_SKIP() << "python3-dbf missing";
  }
};

TEST_P(IndexCommandsTerminal, CreateFollowAnotherProgramsEditAndClose) {
  TempDir dir;
  write_file(dir.file("writer.py"), std::string(kWriter));
  std::string table = dir.file("people.dbf");
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("writer.py") + " " + table, nullptr), 0);
  std::string after = dir.file("after");
  std::string command = "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " " +
                        kovu_binary() + " people.dbf; echo EXIT=$? > " + after + "; sleep 30";
  TmuxSession tmux(command, GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Charlie")) << tmux.capture();
  EXPECT_TRUE(shown_in_order(tmux.capture(), {"Mike", "alpha", "Zulu", "Bravo", "echo",
                                              "Charlie", "Oscar", "delta"}));

  tmux.send_keys("F1");
  ASSERT_TRUE(tmux.wait_for_text("Number of Records: 8")) << tmux.capture();
  std::string panel = tmux.capture();
  EXPECT_NE(panel.find(" dBase File Info "), std::string::npos) << panel;
  std::string shown = table.size() < 38 ? table : "/.../people.dbf";
  EXPECT_NE(panel.find("Name of File: " + shown), std::string::npos) << panel;
  EXPECT_NE(panel.find("Number of Fields: 2"), std::string::npos) << panel;
  tmux.send_keys("Escape");
  ASSERT_TRUE(tmux.wait_for_text("1Info")) << tmux.capture();

  tmux.send_keys("F6");
  ASSERT_TRUE(tmux.wait_for_text("Enter index filename to update:")) << tmux.capture();
  tmux.send_keys("-l byname");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("File not found. CREATE BYNAME.NTX?")) << tmux.capture();
  tmux.send_keys("Left Enter");
  ASSERT_TRUE(tmux.wait_for_text("Enter expression:")) << tmux.capture();
  tmux.send_keys("-l 'upper(name)'");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Index file sucessesfuly created!")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Kovu Pro 1.93   I ")) << tmux.capture();
  std::string screen = tmux.capture();
  EXPECT_TRUE(shown_in_order(screen, {"alpha", "Bravo", "Charlie", "delta", "echo", "Mike",
                                      "Oscar", "Zulu"}));
  EXPECT_NE(screen.find(" 2/8"), std::string::npos) << "position 1 is record 2\n" << screen;

  tmux.send_keys("C-f");
  ASSERT_TRUE(tmux.wait_for_text("Expression: UPPER(NAME)")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Name of Index File: byname.ntx "), std::string::npos)
      << "beside the table, which was named without a directory\n"
      << tmux.capture();
  tmux.send_keys("Escape");
  ASSERT_TRUE(tmux.wait_for_text("Zulu")) << tmux.capture();

  // Another program renames Oscar (record 7) through the same index; the program
  // holds no index lock while it waits for a key, so the writer is not kept waiting.
  std::string out;
  ASSERT_EQ(run_command("timeout 30 " + std::string(KOVU_BINARY_DIR) +
                            "/test-helpers/ntx_writer " + table + " " + dir.file("byname.ntx") +
                            " 0 7 X",
                        &out),
            0)
      << out;
  tmux.send_keys("C-PPage");  // any redraw shows the rows afresh
  ASSERT_TRUE(tmux.wait_for_text("EDITED")) << tmux.capture();
  EXPECT_TRUE(shown_in_order(tmux.capture(), {"alpha", "Bravo", "Charlie", "delta", "echo",
                                              "EDITED", "Mike", "Zulu"}));

  // The record form renames Bravo (position 2, record 4) to Yankee: after the save the
  // view shows it between Mike and Zulu.
  tmux.send_keys("Down");
  ASSERT_TRUE(tmux.wait_for_text(" 4/8")) << tmux.capture();
  tmux.send_keys("F3");
  tmux.send_keys("Space Y a n k e e F2");
  ASSERT_TRUE(tmux.wait_for_text("Yankee")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for_text(" 6/8")) << "position 2 is now Charlie\n" << tmux.capture();
  EXPECT_TRUE(shown_in_order(tmux.capture(), {"alpha", "Charlie", "delta", "echo", "EDITED",
                                              "Mike", "Yankee", "Zulu"}));

  tmux.send_keys("C-F10");
  ASSERT_TRUE(tmux.wait_for_text("All index closed")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Kovu Pro 1.93     ")) << tmux.capture();
  screen = tmux.capture();
  EXPECT_TRUE(shown_in_order(screen, {"Mike", "alpha", "Zulu", "Yankee", "echo", "Charlie",
                                      "EDITED", "delta"}));
  EXPECT_NE(screen.find(" 1/8"), std::string::npos) << screen;
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(after, "EXIT=0")) << tmux.capture();

  NtxReport report = ntx_check_file(dir.file("byname.ntx"));
  ASSERT_TRUE(report.valid) << report.problem;
  std::vector<int32_t> order;
  for (const auto& e : report.entries) order.push_back(e.recno);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 6, 8, 5, 7, 1, 4, 3}));
  ASSERT_EQ(report.entries.size(), 8u);
  EXPECT_EQ(report.entries[4].key, "EDITED" + std::string(14, ' '));
  EXPECT_EQ(report.entries[6].key, "YANKEE" + std::string(14, ' '));
}

INSTANTIATE_TEST_SUITE_P(Terms, IndexCommandsTerminal,
                         ::testing::Values("tmux-256color", "xterm-256color"));

}  // namespace
}  // namespace kovu::testing
