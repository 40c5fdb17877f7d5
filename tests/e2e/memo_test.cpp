// A memo viewed and edited in the real program under tmux: a dBASE III table that
// python3-dbf wrote, the record form's memo input opening the viewer with the whole
// text, F3 editing it, F2 storing it; python3-dbfread then reads the new text and the
// other record's memo unchanged.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu::testing {
namespace {

const char kWriter[] = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'NAME C(10); NOTES M', dbf_type='db3', codepage='cp866')
t.open(dbf.READ_WRITE)
t.append(('first', 'line one\r\nline two\r\n' + 'x' * 600 + '\r\nline four'))
t.append(('second', 'other memo'))
t.close()
)";

const char kReader[] = R"(
import dbfread, sys
for r in dbfread.DBF(sys.argv[1], encoding='cp866'):
    print(repr(r['NOTES']))
)";

class MemoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (run_command("/usr/bin/python3 -c 'import dbf, dbfread'", nullptr) != 0)
      GTEST_SKIP() << "python3-dbf or python3-dbfread missing";
  }
  std::string start_command(const std::string& table) {
    return "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " " + kovu_binary() + " " +
           table + "; echo EXIT=$? > " + dir.file("after") + "; sleep 30";
  }
  TempDir dir;
};

TEST_F(MemoTerminal, ViewAndEditAMemo) {
  write_file(dir.file("writer.py"), std::string(kWriter));
  write_file(dir.file("reader.py"), std::string(kReader));
  std::string table = dir.file("notes.dbf");
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("writer.py") + " " + table, nullptr), 0);
  TmuxSession tmux(start_command("notes.dbf"), "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("first")) << tmux.capture();

  // The record form; its memo input opens the viewer with the whole text.
  tmux.send_keys("F3");
  tmux.send_keys("Down");
  ASSERT_TRUE(tmux.wait_for_text("Memo field record N 1")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for_text("line two")) << tmux.capture();
  tmux.send_keys("End");
  ASSERT_TRUE(tmux.wait_for_text("line four")) << tmux.capture();

  // F3 edits: at the end of the text a word, then a new line; F2 stores it.
  tmux.send_keys("F3");
  ASSERT_TRUE(tmux.wait_for_text("F2 Save")) << tmux.capture();
  tmux.send_keys("C-End");
  tmux.send_keys("-l ' edited'");
  tmux.send_keys("Enter");
  tmux.send_keys("-l 'line five'");
  tmux.send_keys("F2");
  ASSERT_TRUE(tmux.wait_for_text("F3 Edit")) << tmux.capture();
  tmux.send_keys("End");
  ASSERT_TRUE(tmux.wait_for_text("line five")) << tmux.capture();
  tmux.send_keys("Escape");
  tmux.send_keys("Escape");
  ASSERT_TRUE(tmux.wait_for_text("Quit")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();

  std::string after;
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("reader.py") + " " + table, &after), 0);
  EXPECT_EQ(after, "'line one\\r\\nline two\\r\\n" + std::string(600, 'x') +
                       "\\r\\nline four edited\\r\\nline five'\n'other memo'\n");
}

}  // namespace
}  // namespace kovu::testing
