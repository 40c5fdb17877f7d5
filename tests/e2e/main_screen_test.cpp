// The real program on the real terminal backend under tmux: a table written by another
// program is browsed, shown in both views, records are edited, appended and marked, and
// the program left with F10; an independent reader then finds exactly those changes
// and every other value as it was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu::testing {
namespace {

const char kWriter[] = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'NAME C(20); CITY C(15); QTY N(5,0); BORN D', codepage='cp866')
t.open(dbf.READ_WRITE)
import datetime
for i in range(1, 31):
    t.append(('Person %02d' % i, 'Город %d' % i, i * 3, datetime.date(1990, 1 + i % 12, 1 + i % 28)))
t.close()
)";

const char kReader[] = R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp866', load=True)
for r in t.deleted:
    print('DELETED', r['NAME'].strip())
print('LIVE', len(t.records))
for r in t.records:
    print(r['NAME'].strip(), r['CITY'].strip(), r['QTY'], r['BORN'])
)";

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class MainScreenTerminal : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (run_command("/usr/bin/python3 -c 'import dbf, dbfread'", nullptr) != 0)
      GTEST_SKIP() << "python3-dbf or python3-dbfread missing";
  }
};

// Writes people.dbf with python3-dbf and the reader script; *before is what the reader
// prints of the fresh table.
bool write_people(const TempDir& dir, const char* reader, std::string* before) {
  write_file(dir.file("writer.py"), std::string(kWriter));
  write_file(dir.file("reader.py"), std::string(reader));
  std::string table = dir.file("people.dbf");
  return run_command("/usr/bin/python3 " + dir.file("writer.py") + " " + table, nullptr) == 0 &&
         run_command("/usr/bin/python3 " + dir.file("reader.py") + " " + table, before) == 0;
}

// The shell command that runs the program on people.dbf and records its exit status.
std::string kovu_on_people(const TempDir& dir, const std::string& after_file) {
  return "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " " + kovu_binary() +
         " people.dbf; echo EXIT=$? > " + after_file + "; sleep 30";
}

TEST_P(MainScreenTerminal, BrowseSwitchMarkAndQuit) {
  TempDir dir;
  std::string table = dir.file("people.dbf");
  std::string before;
  ASSERT_TRUE(write_people(dir, kReader, &before));
  std::string after_file = dir.file("after");
  TmuxSession tmux(kovu_on_people(dir, after_file), GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Person 01")) << tmux.capture();
  std::string screen = tmux.capture();
  EXPECT_NE(screen.find("Kovu Pro 1.93"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Город 1"), std::string::npos) << "code page 866 shown as Cyrillic";
  EXPECT_NE(screen.find("1/30"), std::string::npos) << screen;
  EXPECT_NE(screen.find("10Quit"), std::string::npos) << screen;

  tmux.send_keys("Down Down");
  ASSERT_TRUE(tmux.wait_for_text("3/30")) << tmux.capture();
  tmux.send_keys("DC");
  ASSERT_TRUE(tmux.wait_for_text("Deleted       3/30")) << tmux.capture();
  tmux.send_keys("NPage");
  ASSERT_TRUE(tmux.wait_for_text("23/30")) << tmux.capture();
  tmux.send_keys("C-PPage Enter");
  ASSERT_TRUE(tmux.wait_for_text("4Browse")) << tmux.capture();
  screen = tmux.capture();
  EXPECT_NE(screen.find("Name       Person 01"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Qty            3"), std::string::npos) << screen;
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("4Record")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(after_file, "EXIT=0")) << slurp(after_file) << tmux.capture();

  std::string after;
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("reader.py") + " " + table, &after), 0);
  std::string expected = before;
  // Person 03 moves from the live records to the deleted ones; nothing else changes.
  size_t live = expected.find("LIVE 30");
  ASSERT_NE(live, std::string::npos) << before;
  expected.replace(live, 7, "DELETED Person 03\nLIVE 29");
  size_t third = expected.find("Person 03 ");
  ASSERT_NE(third, std::string::npos);
  expected.erase(third, expected.find('\n', third) - third + 1);
  EXPECT_EQ(after, expected);
}

const char kFullReader[] = R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp866', load=True)
for r in t.deleted:
    print('DELETED', r['NAME'].strip(), repr(r['CITY'].strip()), r['QTY'], r['BORN'])
print('LIVE', len(t.records))
for r in t.records:
    print(r['NAME'].strip(), r['CITY'].strip(), r['QTY'], r['BORN'])
)";

// The record form on the real terminal: a record edited in browse view and again in
// record view (F3, F2), a record appended with Ins and marked with Del, then F10; the
// independent reader finds those changes and nothing else.
TEST_P(MainScreenTerminal, EditAppendMarkAndQuit) {
  TempDir dir;
  std::string table = dir.file("people.dbf");
  std::string before;
  ASSERT_TRUE(write_people(dir, kFullReader, &before));
  std::string after_file = dir.file("after");
  TmuxSession tmux(kovu_on_people(dir, after_file), GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Person 01")) << tmux.capture();

  // Browse view: the second row's name.
  tmux.send_keys("Down");
  ASSERT_TRUE(tmux.wait_for_text("2/30")) << tmux.capture();
  tmux.send_keys("F3");
  ASSERT_TRUE(tmux.wait_for_text("2Save")) << tmux.capture();
  tmux.send_keys("Space E d i t e d F2");
  ASSERT_TRUE(tmux.wait_for_text("2Fields")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Edited"), std::string::npos) << tmux.capture();

  // Record view: the same record's quantity.
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("4Browse")) << tmux.capture();
  tmux.send_keys("F3");
  ASSERT_TRUE(tmux.wait_for_text("2Save")) << tmux.capture();
  tmux.send_keys("Tab Tab Space 9 9 F2");
  ASSERT_TRUE(tmux.wait_for_text("Qty           99")) << tmux.capture();

  // A new record, typed in the record view's form, then marked.
  tmux.send_keys("IC");
  ASSERT_TRUE(tmux.wait_for_text("2Save")) << tmux.capture();
  tmux.send_keys("N e w c o m e r Tab Tab 5 Tab 0 3 1 5 2 0 2 4 F2");
  ASSERT_TRUE(tmux.wait_for_text("31/31")) << tmux.capture();
  tmux.send_keys("DC");
  ASSERT_TRUE(tmux.wait_for_text("Deleted       31/31")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(after_file, "EXIT=0")) << slurp(after_file) << tmux.capture();

  std::string after;
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("reader.py") + " " + table, &after), 0);
  std::string expected = before;
  size_t live = expected.find("LIVE 30");
  ASSERT_NE(live, std::string::npos) << before;
  expected.replace(live, 7, "DELETED Newcomer '' 5 2024-03-15\nLIVE 30");
  size_t second = expected.find("Person 02 ");
  ASSERT_NE(second, std::string::npos) << before;
  size_t end = expected.find('\n', second);
  std::string line = expected.substr(second, end - second);  // Person 02 Город 2 6 1990-03-03
  line.replace(0, 9, "Edited");
  size_t qty = line.find(" 6 ");
  ASSERT_NE(qty, std::string::npos) << line;
  line.replace(qty, 3, " 99 ");
  expected.replace(second, end - second, line);
  EXPECT_EQ(after, expected);
}

// A mouse report as the terminal sends it (SGR form), for tmux to pass on as bytes.
std::string sgr_click(int button, int row, int column, bool release) {
  char text[32];
  std::snprintf(text, sizeof text, "\033[<%d;%d;%d%c", button, column + 1, row + 1,
                release ? 'm' : 'M');
  std::string hex = "-H";
  for (const char* p = text; *p; ++p) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(*p));
    hex += byte;
  }
  return hex;
}

// Function keys the terminal may swallow are reached by clicks on the key bar, with
// the modifier the terminal reports in the click: Ctrl on F6 switches the code page,
// a plain click on F4 the view.
TEST_P(MainScreenTerminal, KeyBarClicksWithModifiers) {
  TempDir dir;
  write_file(dir.file("writer.py"), std::string(kWriter));
  std::string table = dir.file("people.dbf");
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("writer.py") + " " + table, nullptr), 0);
  std::string command = "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " " +
                        kovu_binary() + " people.dbf; sleep 30";
  TmuxSession tmux(command, GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Город 1 ")) << tmux.capture();
  tmux.send_keys(sgr_click(16, 24, 41, false));  // 16: Ctrl held
  tmux.send_keys(sgr_click(16, 24, 41, true));
  EXPECT_TRUE(tmux.wait_for_text("Гоаод 1 ")) << "shown through the 1251 conversion\n"
                                               << tmux.capture();
  tmux.send_keys(sgr_click(0, 24, 27, false));
  tmux.send_keys(sgr_click(0, 24, 27, true));
  EXPECT_TRUE(tmux.wait_for_text("4Browse")) << tmux.capture();
  tmux.send_keys("F10");
}

// SIGTERM while the main screen waits: the table is closed (its lock gone, so another
// program can lock the whole file at once) and the terminal is given back.
TEST_P(MainScreenTerminal, TerminationSignalEndsTheMainScreenCleanly) {
  TempDir dir;
  write_file(dir.file("writer.py"), std::string(kWriter));
  std::string table = dir.file("people.dbf");
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("writer.py") + " " + table, nullptr), 0);
  std::string pid = dir.file("pid"), after = dir.file("after");
  std::string command = "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() +
                        " sh -c 'echo $$ > " + pid + "; exec " + kovu_binary() +
                        " people.dbf'; echo STATUS=$? > " + after + "; stty -a >> " + after +
                        "; sleep 30";
  TmuxSession tmux(command, GetParam());
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Person 01")) << tmux.capture();
  ASSERT_TRUE(wait_for_file_text(pid, "\n"));
  ASSERT_EQ(run_command("kill -TERM " + slurp(pid), nullptr), 0);
  ASSERT_TRUE(wait_for_file_text(after, "rows")) << slurp(after);
  std::string text = slurp(after);
  EXPECT_NE(text.find("STATUS=143"), std::string::npos) << text;
  EXPECT_NE(text.find(" icanon"), std::string::npos) << text;
  EXPECT_NE(text.find(" echo"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Terms, MainScreenTerminal,
                         ::testing::Values("tmux-256color", "xterm-256color"));

}  // namespace
}  // namespace kovu::testing
