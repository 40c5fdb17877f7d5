// The shell (Ctrl-F2) and the companion (Alt-F6) from the main screen, with stand-in
// programs (small shell scripts) in place of the user's shell and of kovu.ovl, so that
// what they are given and what they answer is in the test's hands: the companion's
// only argument, its exit code and what it leaves beside the table decide whether the
// table is marked as having a structural index; a missing or broken program says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/table.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field;
using testing::keys;
using testing::make_table;
using testing::read_file;
using testing::run_main_screen;
using testing::screen_shows;
using testing::TableSpec;
using testing::TempDir;
using testing::write_file;

constexpr uint16_t kAltF6 = function_key(6, 3);
constexpr uint16_t kCtrlF2 = function_key(2, 2);

TableSpec small_table() {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 10)};
  spec.records = 3;
  spec.value = [](int r, int) { return "name" + std::to_string(r + 1); };
  return spec;
}

void write_script(const std::string& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

std::string file_text(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

void set_header_byte(const std::string& path, size_t at, uint8_t value) {
  std::vector<uint8_t> bytes = read_file(path);
  bytes[at] = value;
  write_file(path, bytes);
}

class ChildCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_companion_ = companion_path;
    for (const char* name : {"COMSPEC", "SHELL"}) {
      const char* v = std::getenv(name);
      saved_env_.push_back(v ? v : "");
      had_env_.push_back(v != nullptr);
    }
    // A table whose name needs quoting in a shell: it must arrive as one argument.
    table = dir.file("my table.dbf");
    ASSERT_EQ(make_table(table, small_table()), 0);
  }
  void TearDown() override {
    companion_path = saved_companion_;
    const char* names[] = {"COMSPEC", "SHELL"};
    for (size_t i = 0; i < 2; ++i) {
      if (had_env_[i])
        setenv(names[i], saved_env_[i].c_str(), 1);
      else
        unsetenv(names[i]);
    }
  }

  // Alt-F6 on the main screen; `look` runs when the loop waits after the command.
  void alt_f6(const std::function<void()>& look) {
    run_main_screen(table, 0, {[] { keys({kAltF6}); }, look, [] { keys({kKeyEsc}); }});
  }

  TempDir dir;
  std::string table;

 private:
  std::string saved_companion_;
  std::vector<std::string> saved_env_;
  std::vector<bool> had_env_;
};

TEST_F(ChildCommands, MissingCompanionOnlySaysOverlayNotFound) {
  companion_path = dir.file("kovu.ovl");
  std::vector<uint8_t> before = read_file(table);
  bool boxed = false;
  alt_f6([&] {
    boxed = screen_shows("Overlay not found");
    keys({kKeyEnter});
  });
  EXPECT_TRUE(boxed);
  EXPECT_EQ(read_file(table), before);
}

// The companion's path is looked for without regard to case, the exact spelling first.
TEST_F(ChildCommands, CompanionFoundWhateverTheCaseOfItsName) {
  write_script(dir.file("KOVU.OVL"), "echo ran > \"" + dir.file("ran") + "\"\nexit 0\n");
  companion_path = dir.file("kovu.ovl");
  alt_f6([] {});
  EXPECT_EQ(file_text(dir.file("ran")), "ran\n");
}

// The companion gets the table's path as its only argument, without a shell that
// would split it, and its exit code and what it made decide the header's flag byte.
struct CompanionCase {
  const char* name;
  const char* body;         // the stand-in's script after its arguments are noted
  uint8_t flags_before;     // byte 28 before the run
  uint8_t flags_after;      // byte 28 after it
  bool read_only_after;     // the index made the table read-only (and said so)
};

void PrintTo(const CompanionCase& c, std::ostream* os) { *os << c.name; }

class CompanionResults : public ChildCommands,
                         public ::testing::WithParamInterface<CompanionCase> {};

TEST_P(CompanionResults, ExitCodeAndTheIndexMadeDecideTheFlag) {
  const CompanionCase& c = GetParam();
  set_header_byte(table, 28, c.flags_before);
  std::string program = dir.file("kovu.ovl");
  write_script(program, "printf '%s\\n' \"$#\" \"$1\" > \"" + dir.file("args") + "\"\ncd \"" +
                            dir.path() + "\"\n" + c.body);
  companion_path = program;
  bool told = false;
  bool read_only = false;
  alt_f6([&] {
    told = screen_shows("the table is open read-only.");
    if (told) keys({kKeyEnter});
  });
  bool told_again = false;
  run_main_screen(table, 0, {[&] {
                    read_only = table_read_only(current_area) == 1;
                    told_again = screen_shows("the table is open read-only.");
                    if (told_again) keys({kKeyEnter});
                    keys({kKeyEsc});
                  }});
  EXPECT_EQ(file_text(dir.file("args")), "1\n" + table + "\n");
  EXPECT_EQ(read_file(table)[28], c.flags_after);
  // The stand-in's index is no index: once the table marks it, it cannot be kept right,
  // and every session that opens the table says so and keeps the table read-only.
  EXPECT_EQ(told, c.read_only_after);
  EXPECT_EQ(told_again, c.read_only_after);
  EXPECT_EQ(read_only, c.read_only_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionResults,
    ::testing::Values(
        CompanionCase{"Cancelled", "exit 0\n", 0x00, 0x00, false},
        CompanionCase{"CreatedTheTablesOwnIndex", "echo x > 'my table.cdx'\nexit 1\n", 0x00, 0x01,
                      true},
        // Visual FoxPro's memo bit stays.
        CompanionCase{"OtherBitsKept", "echo x > 'my table.cdx'\nexit 1\n", 0x02, 0x03, true},
        // An index of another name: the table is not marked as having one.
        CompanionCase{"CreatedAnotherIndex", "echo x > other.cdx\nexit 1\n", 0x00, 0x00, false},
        // Its own index, left as it was, does not count as created.
        CompanionCase{"ReportedButMadeNothing", "exit 1\n", 0x00, 0x00, false},
        CompanionCase{"OtherExitCode", "echo x > 'my table.cdx'\nexit 2\n", 0x00, 0x00, false},
        CompanionCase{"KilledBySignal", "echo x > 'my table.cdx'\nkill -9 $$\n", 0x00, 0x00,
                      false}),
    [](const ::testing::TestParamInfo<CompanionCase>& info) { return info.param.name; });

// A table marked already, with an index beside it that cannot be read, is made
// read-only when it is opened, and that is said once, not again after the companion.
TEST_F(ChildCommands, MarkedTableWithItsIndexBecomesReadOnlyOnce) {
  set_header_byte(table, 28, 0x01);
  write_file(dir.file("my table.cdx"), std::string("x"));
  write_script(dir.file("kovu.ovl"), "exit 0\n");
  companion_path = dir.file("kovu.ovl");
  int told = 0;
  bool read_only = false;
  run_main_screen(table, 0,
                  {[&] {
                     if (screen_shows("the table is open read-only.")) ++told;
                     keys({kKeyEnter, kAltF6});
                   },
                   [&] {
                     if (screen_shows("the table is open read-only.")) ++told;
                     keys({kAltF6});
                   },
                   [&] {
                     if (screen_shows("the table is open read-only.")) ++told;
                     read_only = table_read_only(current_area) == 1;
                     keys({kKeyEsc});
                   }});
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(read_only);
}

TEST_F(ChildCommands, CompanionThatCannotStartSaysWhy) {
  std::string program = dir.file("kovu.ovl");
  write_file(program, std::string("not a program\n"));
  chmod(program.c_str(), 0644);
  companion_path = program;
  bool boxed = false, reason = false;
  alt_f6([&] {
    boxed = screen_shows("cannot be started");
    reason = screen_shows("Permission denied");
    keys({kKeyEnter});
  });
  EXPECT_TRUE(boxed);
  EXPECT_TRUE(reason);
  EXPECT_EQ(read_file(table)[28], 0);
}

// The shell: COMSPEC when set, else SHELL; it gets the prompt through PS1, no
// arguments, and the main screen is there again afterwards.
TEST_F(ChildCommands, ShellFromComspecElseShellWithTheKovuPrompt) {
  std::string from_comspec = dir.file("comspec.sh"), from_shell = dir.file("shell.sh");
  write_script(from_comspec, "printf '%s|%s\\n' \"$#\" \"$PS1\" > \"" + dir.file("comspec") + "\"\n");
  write_script(from_shell, "printf '%s|%s\\n' \"$#\" \"$PS1\" > \"" + dir.file("shell") + "\"\n");
  setenv("SHELL", from_shell.c_str(), 1);
  setenv("COMSPEC", from_comspec.c_str(), 1);
  bool back = false;
  run_main_screen(table, 0, {[] { keys({kCtrlF2}); },
                             [&] {
                               back = screen_shows("name3");
                               keys({kKeyEsc});
                             }});
  EXPECT_TRUE(back);
  EXPECT_EQ(file_text(dir.file("comspec")), "0|[Kovu]$PWD>\n");
  unsetenv("COMSPEC");
  run_main_screen(table, 0, {[] { keys({kCtrlF2}); }, [] { keys({kKeyEsc}); }});
  EXPECT_EQ(file_text(dir.file("shell")), "0|[Kovu]$PWD>\n");
}

TEST_F(ChildCommands, ShellThatCannotStartSaysSoInABox) {
  unsetenv("COMSPEC");
  setenv("SHELL", dir.file("no-such-shell").c_str(), 1);
  bool boxed = false, reason = false;
  run_main_screen(table, 0, {[] { keys({kCtrlF2}); },
                             [&] {
                               boxed = screen_shows("cannot be started");
                               reason = screen_shows("No such file or directory");
                               keys({kKeyEnter, kKeyEsc});
                             }});
  EXPECT_TRUE(boxed);
  EXPECT_TRUE(reason);
}

}  // namespace
}  // namespace kovu
