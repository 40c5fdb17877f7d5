// The programs the main screen starts, in the real binaries on the real terminal
// backend under tmux: Alt-F6 runs kovu.ovl over the main screen, which creates a CDX
// of two tags (one with a FOR condition) that Perl's XBase::Index reads back, the
// table is marked as having it, and the main program opens it read-only since it does
// not keep such an index; Alt-F6 beside no companion only says so; Ctrl-F2 gives the
// user's shell with the "[Kovu]" prompt, a command typed there runs, and exit brings
// back the same screen in the same directory; kovu.ovl started by hand with a second
// argument compresses the memo file, every memo still read by python3-dbfread.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/fpt_write.h"
#include "engine/table.h"
#include "support/fpt_files.h"
#include "support/ntx_tables.h"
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

class ChildPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (run_command("/usr/bin/python3 -c 'import dbf'", nullptr) != 0)
      GTEST_SKIP() << "python3-dbf missing";
    write_file(dir.file("writer.py"), std::string(kWriter));
    table = dir.file("people.dbf");
    ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("writer.py") + " " + table, nullptr), 0);
  }
  void TearDown() override { engine_shutdown(); }
  // The shell command that runs `program` in the table's directory and notes its exit.
  std::string in_dir(const std::string& program, const std::string& rest = "") {
    return "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " " + rest + program +
           "; echo EXIT=$? > " + dir.file("after") + "; sleep 30";
  }
  std::vector<std::string> perl_tag(const std::string& tag, char type) {
    std::string out;
    EXPECT_EQ(run_command("/usr/bin/perl " + std::string(KOVU_SOURCE_DIR) + "/tests/interop/cdx_dump.pl " +
                              dir.file("people.cdx") + " " + tag + " " + type,
                          &out),
              0)
        << out;
    std::vector<std::string> recnos;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) recnos.push_back(line.substr(0, line.find(' ')));
    return recnos;
  }
  TempDir dir;
  std::string table;
};

TEST_F(ChildPrograms, CompanionCreatesAnIndexThatOtherReadersReadAndTheMainProgramKeepsSafe) {
  TmuxSession tmux(in_dir(kovu_binary() + " people.dbf"), "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Charlie")) << tmux.capture();
  tmux.send_keys("M-F6");
  ASSERT_TRUE(tmux.wait_for_text("Enter index filename to update:   people.cdx")) << tmux.capture();
  // The companion shows itself over the main screen, whose key bar names F2 "Save".
  std::string over = tmux.capture();
  EXPECT_NE(over.find("Charlie"), std::string::npos) << over;
  EXPECT_NE(over.find("2Save"), std::string::npos) << over;
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Index not found. CREATE PEOPLE.CDX?")) << tmux.capture();
  tmux.send_keys("Left Enter");
  ASSERT_TRUE(tmux.wait_for_text("Input tag info")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Tag number 1")) << tmux.capture();
  tmux.send_keys("-l byname");
  tmux.send_keys("Enter");
  tmux.send_keys("-l 'upper(name)'");
  tmux.send_keys("Enter Enter");
  ASSERT_TRUE(tmux.wait_for_text("BYNAME      UPPER(NAME)")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Tag number 2")) << tmux.capture();
  tmux.send_keys("-l big");
  tmux.send_keys("Enter");
  tmux.send_keys("-l qty");
  tmux.send_keys("Enter");
  tmux.send_keys("-l \"qty > 3 .and. name <> 'echo'\"");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("BIG         QTY                   QTY > 3 .\u2192")) << tmux.capture();
  tmux.send_keys("F2");
  ASSERT_TRUE(tmux.wait_for_text("Index file sucessesfuly created!")) << tmux.capture();
  tmux.send_keys("Enter");
  // Back in the main program: the table now marks the index, which is opened with it
  // and kept right by every write.
  ASSERT_TRUE(tmux.wait_for_text("1Info")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("read-only"), std::string::npos) << tmux.capture();
  // Del marks the record; no key of the index names the mark.
  tmux.send_keys("DC");
  ASSERT_TRUE(tmux.wait_for_text("1Info")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();

  std::vector<uint8_t> bytes = read_file(table);
  ASSERT_GT(bytes.size(), 28u);
  EXPECT_EQ(bytes[28], 1);
  EXPECT_EQ(bytes[static_cast<size_t>(bytes[8] | (bytes[9] << 8))], '*') << "record 1 marked";
  // alpha Bravo Charlie delta echo Mike Oscar Zulu; and 4 6 7 8 (echo, 5, is left out).
  EXPECT_EQ(perl_tag("BYNAME", 'C'), (std::vector<std::string>{"2", "4", "6", "8", "5", "1", "7", "3"}));
  EXPECT_EQ(perl_tag("BIG", 'N'), (std::vector<std::string>{"4", "6", "7", "8"}));
  // And this engine opens it whole.
  int area = table_open(table);
  ASSERT_GE(area, 0);
  int file = cdx_open(dir.file("people.cdx"));
  ASSERT_GE(file, 0);
  std::string problem;
  EXPECT_EQ(cdx_verify(file, &problem), 0) << problem;
  ASSERT_EQ(cdx_tag_count(file), 2);
  EXPECT_EQ(cdx_tag_spec(cdx_tag(file, 1)).filter, "QTY > 3 .AND. NAME <> 'echo'");
  EXPECT_EQ(cdx_tag_spec(cdx_tag(file, 0)).filter, "");
}

TEST_F(ChildPrograms, WithoutTheCompanionAltF6OnlySaysSo) {
  // A copy of the program in a directory with no kovu.ovl beside it.
  copy_file(kovu_binary(), dir.file("kovu"));
  ASSERT_EQ(run_command("chmod 755 " + dir.file("kovu"), nullptr), 0);
  std::vector<uint8_t> before = read_file(table);
  TmuxSession tmux(in_dir("./kovu people.dbf"), "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Charlie")) << tmux.capture();
  tmux.send_keys("M-F6");
  ASSERT_TRUE(tmux.wait_for_text("Overlay not found")) << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("1Info")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();
  EXPECT_EQ(read_file(table)[28], before[28]);
  EXPECT_FALSE(file_exists_for_test(dir.file("people.cdx")));
}

TEST_F(ChildPrograms, ShellRunsACommandAndExitComesBackToTheSameScreen) {
  TmuxSession tmux(in_dir(kovu_binary() + " people.dbf", "SHELL=/bin/sh "), "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Charlie")) << tmux.capture();
  tmux.send_keys("Down Down");
  ASSERT_TRUE(tmux.wait_for_text(" 3/8")) << tmux.capture();
  std::string screen = tmux.capture();
  tmux.send_keys("C-F2");
  ASSERT_TRUE(tmux.wait_for_text("Type \"exit\" to return to Kovu")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for_text("[Kovu]" + dir.path() + ">")) << tmux.capture();
  tmux.send_keys("-l 'echo typed > marker; cd /'");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("[Kovu]/>")) << tmux.capture();
  tmux.send_keys("-l exit");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Charlie")) << tmux.capture();
  EXPECT_EQ(tmux.capture(), screen);
  EXPECT_EQ(read_file(dir.file("marker")), (std::vector<uint8_t>{'t', 'y', 'p', 'e', 'd', '\n'}));
  // The directory the shell left is not the program's: the next shell starts in the
  // table's directory again. And the keys work as before.
  tmux.send_keys("C-F2");
  ASSERT_TRUE(tmux.wait_for_text("[Kovu]" + dir.path() + ">")) << tmux.capture();
  tmux.send_keys("-l exit");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Charlie")) << tmux.capture();
  tmux.send_keys("Up");
  ASSERT_TRUE(tmux.wait_for_text(" 2/8")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();
}

TEST_F(ChildPrograms, CompanionStartedByHandCompressesTheMemoFile) {
  int area = make_table(dir.file("m.dbf"), {field_spec("ID", 'N', 4), field_spec("TEXT", 'M', 10)});
  ASSERT_GE(area, 0);
  table_close(area);
  std::vector<uint8_t> bytes = read_file(dir.file("m.dbf"));
  bytes[0] = 0xF5;
  write_file(dir.file("m.dbf"), bytes);
  area = table_open(dir.file("m.dbf"));
  ASSERT_GE(area, 0);
  for (int i = 0; i < 20; ++i) {
    std::string text = "memo " + std::to_string(i) + std::string(static_cast<size_t>(i * 53), 'z');
    std::memset(table_area(area)->record, ' ', table_area(area)->record_length);
    ASSERT_EQ(fpt_store_memo(area, 1, text.data(), text.size()), 0);
    ASSERT_EQ(table_write_record(area, 0), 0);
  }
  table_unlock(area, -1);
  rewrite_memos(area, 15, 3);
  table_unlock(area, -1);
  table_close(area);
  std::vector<std::string> before = dbfread_memos(dir.file("m.dbf"));
  size_t size_before = read_file(dir.file("m.fpt")).size();

  std::string companion = kovu_binary() + ".ovl";
  TmuxSession tmux(in_dir(companion + " m.dbf compress"), "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("\u0423\u0441\u043f\u0435\u0448\u043d\u043e \u0437\u0430\u043a\u043e\u043c\u043fp"
                                 "\u0435\u0441\u0441\u0438p\u043e\u0432\u0430\u043b\u0438!"))
      << tmux.capture();
  tmux.send_keys("Enter");
  ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();
  EXPECT_EQ(dbfread_memos(dir.file("m.dbf")), before);
  EXPECT_LT(read_file(dir.file("m.fpt")).size(), size_before);
}

}  // namespace
}  // namespace kovu::testing
