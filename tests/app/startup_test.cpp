// Start-up: the switches and their texts, the start-mode word, the companion path, the
// date formats from the locale, and the open-error path, through the real program
// where the behaviour is the program's (exit codes, standard streams).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/code_page_setting.h"
#include "app/command_line.h"
#include "app/start_mode.h"
#include "app/startup.h"
#include "platform/locale_info.h"
#include "session/session.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu {
namespace {

using testing::TempDir;

std::string binary() { return testing::kovu_binary(); }

struct RunResult {
  int status;
  std::string out;
};

// Runs the program with its output captured and no terminal at all: in a session of
// its own (setsid), so it has no controlling terminal to draw on either, whoever runs
// the tests.
RunResult run_kovu(const std::string& arguments, const std::string& config_home,
                   const std::string& directory = ".") {
  std::string out;
  int status = testing::run_command("cd '" + directory + "' && XDG_CONFIG_HOME='" + config_home +
                                        "' setsid -w '" + binary() + "' " + arguments +
                                        " 2>&1 </dev/null",
                                    &out);
  return {status, out};
}

const char kSwitchLines[] =
    "/?                       - This short switch help.\n"
    "/C                       - Only math calculator.\n"
    "/N [<dbfname>]           - Create new database.\n"
    "/S [<base struct desc>]  - Create new database from struct description.\n"
    "/B                       - Toggle RECORDS/BROWSE start mode on next execute.\n"
    "/R [<dbfname> or <path>] - Check all base in specified path.\n";
// The switch of this system's own after the six.
const char kCodePageLine[] =
    "--codepage=<n>           - Read table text in code page n (0: the table's own).\n";

TEST(Startup, SwitchHelpPrintsBannerAndTheSixSwitchLines) {
  TempDir dir;
  for (const char* form : {"/?", "-?", "-h", "--help"}) {
    RunResult r = run_kovu(form, dir.path());
    EXPECT_EQ(r.status, 0) << form;
    EXPECT_EQ(r.out.rfind("Kovu Pro version 1.93\n", 0), 0u) << form;
    const std::string tail = std::string(kSwitchLines) + kCodePageLine;
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << form;
    // Banner, two contact lines, a blank line, then the switches.
    EXPECT_NE(r.out.find("\n\n/?"), std::string::npos) << form;
  }
  EXPECT_EQ(run_kovu("--version", dir.path()).out, "Kovu Pro version 1.93\n");
}

TEST(Startup, ToggleTwiceGivesBackTheFirstStartMode) {
  TempDir dir;
  std::string path = dir.path() + "/kovu/start-mode";
  EXPECT_EQ(read_start_mode(path, false), 1);  // delivered value without a file
  EXPECT_EQ(run_kovu("/B", dir.path()).status, 0);
  EXPECT_EQ(read_start_mode(path, false), 0);  // next start comes up in record view
  EXPECT_EQ(run_kovu("/bogus", dir.path()).status, 0);  // anything after the letter is ignored
  EXPECT_EQ(read_start_mode(path, false), 1);
  auto bytes = testing::read_file(path);
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
}

TEST(Startup, StartModeNonZeroWordsToggleToZero) {
  TempDir dir;
  std::string path = dir.file("start-mode");
  testing::write_file(path, std::vector<uint8_t>{0x34, 0x12});
  EXPECT_EQ(read_start_mode(path, false), 0x1234);
  EXPECT_EQ(read_start_mode(path, true), 0);
  EXPECT_EQ(read_start_mode(path, true), 1);
}

TEST(Startup, UnwritableStartModeSaysErrorOpeningFile) {
  TempDir dir;
  // A plain file where the configuration directory should be.
  testing::write_file(dir.file("kovu"), std::string("x"));
  RunResult r = run_kovu("/B", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Error opening file.\n");
}

TEST(Startup, MissingTableGivesOpenErrorAndExitCodeZero) {
  TempDir dir;
  RunResult r = run_kovu("NOSUCH.DBF", dir.path(), dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Error opening NOSUCH.DBF!"), std::string::npos) << r.out;
  // An unknown switch is tried as a table name.
  r = run_kovu("/X", dir.path(), dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Error opening /X!"), std::string::npos) << r.out;
}

// Every kind of file that is no table, named on the command line: the box's text and,
// on the next line, why. Without a terminal the text goes to standard error as well,
// exactly as the box shows it. Root may open anything, so the program runs as nobody
// then; a FIFO that made it wait would run into the time limit.
TEST(Startup, ARefusedTableSaysWhyOnTheNextLine) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  auto image = [](uint16_t header_length, size_t size) {
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = 0x03;
    if (size >= 10) {
      bytes[8] = header_length & 0xFF;
      bytes[9] = header_length >> 8;
    }
    return bytes;
  };
  testing::write_file(dir.file("empty.dbf"), std::vector<uint8_t>());
  testing::write_file(dir.file("short.dbf"), image(65, 5));
  testing::write_file(dir.file("cut.dbf"), image(97, 50));
  testing::write_file(dir.file("small.dbf"), image(12, 12));
  testing::write_file(dir.file("big.dbf"), image(40000, 100));
  testing::write_file(dir.file("noend.dbf"), image(65, 65));
  std::vector<uint8_t> wide = image(97, 98);
  for (int f = 0; f < 2; ++f) {
    wide[32 + 32 * f] = static_cast<uint8_t>('A' + f);
    wide[32 + 32 * f + 11] = 'C';
    wide[32 + 32 * f + 16] = 0x00;
    wide[32 + 32 * f + 17] = 0x50;  // 20,480 each
  }
  wide[96] = 0x0D;
  testing::write_file(dir.file("wide.dbf"), wide);
  testing::write_file(dir.file("closed.dbf"), image(65, 65));
  ASSERT_EQ(chmod(dir.file("closed.dbf").c_str(), 0), 0);
  ASSERT_EQ(mkdir(dir.file("dir.dbf").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo.dbf").c_str(), 0444), 0);
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"empty.dbf", "not a table: the file is empty"},
      {"short.dbf", "not a table: the file ends in its header"},
      {"cut.dbf", "not a table: the file ends in its header"},
      {"small.dbf", "not a table: header length 12 too small"},
      {"big.dbf", "not a table: header length 40000 too big"},
      {"noend.dbf", "not a table: its field list has no end"},
      {"wide.dbf", "not a table: fields add up past 32,767"},
      {"closed.dbf", "Permission denied"},
      {"dir.dbf", "Is a directory"},
      {"fifo.dbf", "not a regular file"},
      {"missing.dbf", "No such file or directory"},
  };
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const Case& c : cases) {
    std::string out;
    int status = testing::run_command("cd '" + dir.path() + "' && XDG_CONFIG_HOME='" +
                                          dir.path() + "' timeout 20 " + as_user + "'" +
                                          binary() + "' " + c.name + " 2>&1 </dev/null",
                                      &out);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(out, "Error opening " + std::string(c.name) + "!\n" + c.reason + "\n");
  }
}

TEST(Startup, StructureSwitchWithoutNameSaysSoOnALine) {
  TempDir dir;
  RunResult r = run_kovu("/S", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Missing structure description file name.\n");
}

TEST(Startup, ArgumentsThatLookLikeSwitchesButArePaths) {
  TempDir dir;
  testing::write_file(dir.file("b"), std::string());
  struct Case {
    std::string argument;
    Switch expected;
  } cases[] = {
      {"/?", Switch::kHelp},
      {"/r", Switch::kCheckTables},
      {"/Bogus", Switch::kToggleStartMode},
      {"-b", Switch::kToggleStartMode},
      {"/C", Switch::kCalculator},
      {"/n", Switch::kCreate},
      {"/S", Switch::kCreateFromDescription},
      {"/X", Switch::kNone},
      {"/", Switch::kNone},
      {"-", Switch::kNone},
      {"SALES.DBF", Switch::kNone},
      {"/home/user/sales.dbf", Switch::kNone},  // a second "/": a path
      {"/bin", Switch::kNone},                  // an existing directory
      {"-h", Switch::kHelp},
      {"--help", Switch::kHelp},
      {"--version", Switch::kVersion},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_argument(c.argument), c.expected) << c.argument;
}

TEST(Startup, CompanionPathReplacesOnlyTheFileNamesExtension) {
  EXPECT_EQ(companion_path_for("/usr/bin/kovu"), "/usr/bin/kovu.ovl");
  EXPECT_EQ(companion_path_for("/opt/tools.v2/kovu"), "/opt/tools.v2/kovu.ovl");
  EXPECT_EQ(companion_path_for("/opt/tools.v2/kovu.bin"), "/opt/tools.v2/kovu.ovl");
}

TEST(Startup, DateFormatsFollowTheLocalesDateOrder) {
  struct Case {
    const char* format;
    int code;
    char separator;
  } cases[] = {
      {"%m/%d/%y", 0, '/'}, {"%d/%m/%Y", 1, '/'}, {"%d.%m.%Y", 1, '.'},
      {"%Y-%m-%d", 2, '-'}, {"%F", 2, '-'},       {"%D", 0, '/'},
      {"%Y年%m月%d日", 2, '/'},
  };
  for (const Case& c : cases) {
    char separator = 0;
    EXPECT_EQ(date_code_from_format(c.format, &separator), c.code) << c.format;
    EXPECT_EQ(separator, c.separator) << c.format;
  }
  build_date_formats(0, '/');
  EXPECT_EQ(date_display_format, "MMM/DD/YY");
  EXPECT_EQ(date_input_format, "MM/DD/YY");
  build_date_formats(1, '.');
  EXPECT_EQ(date_display_format, "DD.MMM.YY");
  EXPECT_EQ(date_input_format, "DD.MM.YY");
  build_date_formats(2, '-');
  EXPECT_EQ(date_display_format, "YY-MMM-DD");
  EXPECT_EQ(date_input_format, "YY-MM-DD");
  build_date_formats(3, '/');
  EXPECT_EQ(date_display_format, "");
  EXPECT_EQ(date_input_format, "");
}

TEST(Startup, OpensTheNamedTableAndEndsWithExitCodeZero) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string after = dir.file("after");
  testing::TmuxSession tmux("cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " " +
                                binary() + " '" + KOVU_SOURCE_DIR + "/samples/sample.dbf'" +
                                "; echo EXIT=$? > " + after + "; sleep 30",
                            "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("10Quit")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("Error opening"), std::string::npos) << tmux.capture();
  tmux.send_keys("F10");
  EXPECT_TRUE(testing::wait_for_file_text(after, "EXIT=0")) << tmux.capture();
}

// Without any terminal the screen cannot be shown: the program says so on standard
// error and ends with exit code 1 rather than ending silently; the switches that only
// print still work.
TEST(Startup, WithoutATerminalTheScreenJobsSaySoAndEndWithExitCodeOne) {
  TempDir dir;
  const std::string sample = "'" + std::string(KOVU_SOURCE_DIR) + "/samples/sample.dbf'";
  for (const std::string& arguments : {sample, std::string(), std::string("/N new.dbf")}) {
    RunResult r = run_kovu(arguments, dir.path(), dir.path());
    EXPECT_EQ(r.status, 1) << arguments;
    EXPECT_EQ(r.out,
              "kovu: there is no terminal to show the screen on (standard output is not a "
              "terminal and the program has no controlling terminal).\n")
        << arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.dbf")));
  RunResult help = run_kovu("/?", dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find(kSwitchLines), std::string::npos);
}

// "--codepage=<n>" may stand anywhere and is taken out before the rest is read; the
// last one counts. One that names no code page known here ends the program with exit
// code 1 and says which pages there are; a setting that names none is said on standard
// error and the tables' own marks are read.
TEST(Startup, TheCodePageSwitchAndSetting) {
  TempDir dir;
  const std::string help = run_kovu("/?", dir.path()).out;
  for (const char* form : {"--codepage=1251 /?", "--codepage 1251 /?", "/? --codepage=852"}) {
    RunResult r = run_kovu(form, dir.path());
    EXPECT_EQ(r.status, 0) << form;
    EXPECT_EQ(r.out, help) << form << ": the switch is no argument of its own";
  }
  RunResult r = run_kovu("--codepage", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "kovu: --codepage takes the code page after it (--codepage=1251).\n");

  for (const char* bad : {"--codepage=99", "--codepage=abc", "--codepage="}) {
    r = run_kovu(std::string(bad) + " t.dbf", dir.path(), dir.path());
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.out.rfind("kovu: --codepage \"", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("names no code page this program reads (it reads 437,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1250, 1251, 1252"), std::string::npos) << r.out;
  }

  int page = 0;
  std::string problem;
  char a0[] = "kovu", a1[] = "--codepage=1250", a2[] = "t.dbf", a3[] = "--codepage=852";
  char* argv[] = {a0, a1, a2, a3};
  std::vector<char*> kept = take_code_page_switch(4, argv, &page, &problem);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_STREQ(kept[0], "kovu");
  EXPECT_STREQ(kept[1], "t.dbf");
  EXPECT_EQ(kept[2], nullptr);
  EXPECT_EQ(page, 852);
  EXPECT_TRUE(problem.empty());

  struct Setting {
    const char* text;
    int page;
    bool problem;
  } settings[] = {{"1250\n", 1250, false}, {"  852 \r\nanything after", 852, false},
                  {"", 0, false},          {"0\n", 0, false},
                  {"12x\n", 0, true},       {"932\n", 0, true}};
  std::string path = dir.file("code-page");
  EXPECT_EQ(read_code_page_setting(path, &problem), 0) << "no file: the tables' own marks";
  for (const Setting& s : settings) {
    testing::write_file(path, std::string(s.text));
    problem.clear();
    EXPECT_EQ(read_code_page_setting(path, &problem), s.page) << s.text;
    EXPECT_EQ(!problem.empty(), s.problem) << s.text;
  }

  ASSERT_EQ(mkdir(dir.file("kovu").c_str(), 0755), 0);
  testing::write_file(dir.file("kovu/code-page"), std::string("12x\n"));
  const std::string sample = "'" + std::string(KOVU_SOURCE_DIR) + "/samples/sample.dbf'";
  r = run_kovu(sample, dir.path(), dir.path());
  EXPECT_EQ(r.out.rfind("kovu: the code page setting " + dir.file("kovu/code-page") +
                            " \"12x\" names no code page",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("kovu: there is no terminal"), std::string::npos) << "and the start goes on";
}

}  // namespace
}  // namespace kovu
