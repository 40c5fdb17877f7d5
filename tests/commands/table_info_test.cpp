// Table Info on the headless screen: every version byte's name, the panel's lines for
// a patched header (a three-digit year, the stored record count not trusted), the
// path shortened when long and completed when relative, F1 inside the panel, and the
// close box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/table_info.h"
#include "engine/table.h"
#include "engine/table_code_page.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::screen_snapshot;
using testing::screen_text;

std::vector<std::function<void()>> steps;
size_t step_at = 0;
void run_step() {
  if (step_at < steps.size()) steps[step_at++]();
}

TEST(TableInfo, VersionByteNames) {
  struct Case {
    int byte;
    const char* name;
  } cases[] = {
      {0x02, "FoxBASE"},
      {0x03, "FoxBASE+/dBASE III PLUS, no memo"},
      {0x30, "Visual FoxPro"},
      {0x43, "dBASE IV SQL table files, no memo"},
      {0x63, "dBASE IV SQL system files, no memo"},
      {0x83, "FoxBASE+/dBASE III PLUS, with memo"},
      {0x8B, "dBASE IV with memo"},
      {0xCB, "dBASE IV SQL table files, with memo"},
      {0xDB, "Kovu configuration file."},
      {0xF5, "FoxPro 2.x (or earlier) with memo"},
      {0xFB, "FoxBASE"},
      {0x04, "Unknown! Please write me!"},
      {0x00, "Unknown! Please write me!"},
      {0x31, "Unknown! Please write me!"},
      {0xFF, "Unknown! Please write me!"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(version_byte_name(static_cast<uint8_t>(c.byte)), c.name) << c.byte;
}

class TableInfoPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    steps.clear();
    step_at = 0;
    headless_set_idle_hook(run_step);
    starved_before = headless_starved();
  }
  void TearDown() override {
    headless_set_idle_hook(nullptr);
    EXPECT_EQ(step_at, steps.size());
    EXPECT_EQ(headless_starved() - starved_before, 0) << "more input asked for than scripted";
    if (table_area(current_area)) table_close(current_area);
    current_area = -1;
  }
  // A table of `records` records with its header bytes 0 to 3 (version and date) and
  // the stored record count replaced.
  std::string make(const std::string& path, int records, uint8_t version, uint8_t yy,
                   uint8_t mm, uint8_t dd, uint32_t stored_count) {
    testing::TableSpec spec;
    spec.fields = {testing::field("NAME", 'C', 10), testing::field("N", 'N', 5, 2),
                   testing::field("BORN", 'D', 8)};
    spec.records = records;
    spec.value = [](int r, int) { return std::to_string(r); };
    EXPECT_EQ(testing::make_table(path, spec), 0);
    std::vector<uint8_t> bytes = testing::read_file(path);
    bytes[0] = version;
    bytes[1] = yy;
    bytes[2] = mm;
    bytes[3] = dd;
    for (int k = 0; k < 4; ++k) bytes[4 + k] = static_cast<uint8_t>(stored_count >> (8 * k));
    testing::write_file(path, bytes);
    return path;
  }
  void open(const std::string& path) {
    current_area = static_cast<int16_t>(table_open(path));
    ASSERT_GE(current_area, 0);
  }
  // Line n of the panel (inner row n), from its text column to the frame.
  static std::string line(int n) { return screen_text(4 + n, 12, 56); }
  static std::string pad(std::string s) {
    s.resize(56, ' ');
    return s;
  }

  testing::TempDir dir;
  int starved_before = 0;
};

TEST_F(TableInfoPanel, HeaderLines) {
  std::string path = make(dir.file("p.dbf"), 7, 0x8B, 101, 2, 3, 99);
  open(path);
  std::vector<uint8_t> before = screen_snapshot();
  steps = {[&] {
             EXPECT_EQ(screen_text(3, 8, 61),
                       "\311[\376]" + std::string(18, '\315') + " dBase File Info " +
                           std::string(21, '\315') + "\273");
             EXPECT_EQ(scr_char(21, 8), 0xC8) << "rows 3 to 21";
             EXPECT_EQ(scr_char(21, 68), 0xBC) << "columns 8 to 68";
             for (int n : {0, 1, 2, 6, 11, 16}) EXPECT_EQ(line(n), pad("")) << n;
             // (A temporary directory under a long TMPDIR is shortened as below.)
             EXPECT_EQ(line(3), pad("Name of File: " + (path.size() < 38 ? path : "/.../p.dbf")));
             EXPECT_EQ(line(4), pad("Type of File: dBASE IV with memo"));
             EXPECT_EQ(line(5), pad("Last Updated: 03/02/101")) << "day, month, year byte";
             EXPECT_EQ(line(7), pad("Header Size: 129"));
             EXPECT_EQ(line(8), pad("Record Size: 24"));
             EXPECT_EQ(line(9), pad("Number of Fields: 3"));
             EXPECT_EQ(line(10), pad("Number of Records: 7")) << "from the file's length";
             EXPECT_EQ(scr_attr(7, 12), colour(kColourTableInfo));
             headless_push_key(kKeyEnter);  // only Esc closes the panel
             headless_push_key('q');
           },
           [&] {
             EXPECT_EQ(line(4), pad("Type of File: dBASE IV with memo"));
             headless_push_key(kKeyF1);  // the help panel, then this panel again
           },
           [&] {
             // The program help's title, in code page 866.
             EXPECT_EQ(screen_text(0, 28, 23),
                       " \x8F\xAE\xA4\xE1\xAA\xA0\xA7\xAA\xA0 \xAF\xAE Kovu Pro ");
             headless_push_key(kKeyEsc);
           },
           [&] {
             EXPECT_EQ(line(10), pad("Number of Records: 7"));
             headless_push_key(kKeyEsc);
           }};
  table_info();
  EXPECT_EQ(screen_snapshot(), before);
}

TEST_F(TableInfoPanel, UnknownVersionByteAndTheCloseBox) {
  std::string path = make(dir.file("p.dbf"), 0, 0x04, 99, 12, 31, 0);
  open(path);
  steps = {[&] {
    EXPECT_EQ(line(4), pad("Type of File: Unknown! Please write me!"));
    EXPECT_EQ(line(5), pad("Last Updated: 31/12/99"));
    EXPECT_EQ(line(10), pad("Number of Records: 0"));
    ASSERT_TRUE(mouse_present);
    headless_click(3, 10);
  }};
  table_info();
}

TEST_F(TableInfoPanel, PathShortenedOrCompleted) {
  std::string deep = dir.file("a-rather-long-directory-name");
  ASSERT_EQ(testing::run_command("mkdir -p " + deep, nullptr), 0);
  std::string long_path = make(deep + "/people.dbf", 1, 0x03, 120, 1, 2, 1);
  ASSERT_GE(long_path.size(), 38u);
  open(long_path);
  steps = {[&] {
    EXPECT_EQ(line(3), pad("Name of File: /.../people.dbf"));
    EXPECT_EQ(line(4), pad("Type of File: FoxBASE+/dBASE III PLUS, no memo"));
    headless_push_key(kKeyEsc);
  }};
  table_info();
  table_close(current_area);

  // Opened by a relative name: shown with the current directory before it.
  std::string short_dir = "/tmp/kovu-ti-" + std::to_string(getpid());
  ASSERT_EQ(testing::run_command("mkdir -p " + short_dir, nullptr), 0);
  make(short_dir + "/t.dbf", 1, 0x30, 120, 1, 2, 1);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(short_dir.c_str()), 0);
  open("t.dbf");
  steps = {[&] {
    EXPECT_EQ(line(3), pad("Name of File: " + short_dir + "/t.dbf"));
    EXPECT_EQ(line(4), pad("Type of File: Visual FoxPro"));
    headless_push_key(kKeyEsc);
  }};
  step_at = 0;
  table_info();
  EXPECT_EQ(chdir(saved), 0);
  table_close(current_area);
  current_area = -1;
  testing::run_command("rm -rf " + short_dir, nullptr);
}

// The code page the table's text is read in, and why: its mark, no mark, a mark of a
// page that cannot be read here, the page the user chose; and the page Ctrl-F6 shows it
// in for a while. The name shows as it is spelled.
TEST_F(TableInfoPanel, TheCodePageInUse) {
  struct Case {
    uint8_t driver;
    int chosen;
    int cp1251;
    const char* line;
    const char* shown;
  } cases[] = {
      {0x03, 0, 0, "Code Page: 1252", ""},
      {0x00, 0, 0, "Code Page: 866 (no mark in the header)", ""},
      {0x7B, 0, 0, "Code Page: 866 (marked 932: not readable here)", ""},
      {0xC9, 852, 0, "Code Page: 852 (chosen; marked 1251)", ""},
      {0x00, 1250, 0, "Code Page: 1250 (chosen; no mark)", ""},
      {0xC8, 0, 1, "Code Page: 1250", "Shown as: 866 (Ctrl-F6)"},
      {0x65, 0, 1, "Code Page: 866", "Shown as: 1251 (Ctrl-F6)"},
  };
  const std::string path = make(dir.file("Zo\u00EB.dbf"), 1, 0x03, 120, 1, 2, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<uint8_t> bytes = testing::read_file(path);
    bytes[29] = c.driver;
    testing::write_file(path, bytes);
    ASSERT_TRUE(code_page_choose(c.chosen));
    cp1251_mode = static_cast<int16_t>(c.cp1251);
    open(path);
    steps = {[&] {
      EXPECT_EQ(line(12), pad(c.line));
      EXPECT_EQ(line(13), pad(c.shown));
      std::string name = testing::screen_characters(4 + 3, 12, 56);
      EXPECT_NE(name.find("/Zo\u00EB.dbf"), std::string::npos) << name;
      headless_push_key(kKeyEsc);
    }};
    step_at = 0;
    table_info();
    table_close(current_area);
    current_area = -1;
  }
  code_page_choose(0);
  cp1251_mode = 0;
}

}  // namespace
}  // namespace kovu
