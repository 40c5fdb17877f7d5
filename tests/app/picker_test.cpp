// The table picker on the headless screen: the list's geometry, a directory of 600
// tables and subdirectories listed whole and sorted with long names shortened inside
// their column, the keys and letter jumps, moving into and out of directories, the
// places list with the current directory first, device errors in the handler's box,
// and the chosen table opened (or the reason it does not open).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/picker.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/code_pages.h"
#include "platform/directories.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/critical_error.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::keys;
using testing::screen_shows;
using testing::screen_text;
using testing::set_steps;
using testing::Step;
using testing::TempDir;
using testing::type_text;

namespace fs = std::filesystem;

// The file list's window: rows 0 to 22, columns 5 to 40; items 14 cells wide at screen
// columns 8 and 24 (two columns of 14 in 34 inner cells: gaps of 2, no margin).
constexpr int kItemWidth = 14;
constexpr int kColumns[2] = {8, 24};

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

// The highlighted item of the file list (inner rows 1 to 21, columns 6 to 39), as shown.
std::string highlighted_item() {
  const uint32_t highlight = colour(kColourTablePickerList);
  for (int row = 1; row <= 21; ++row)
    for (int column = 6; column <= 39; ++column)
      if (scr_attr(row, column) == highlight) {
        int end = column;
        while (end <= 39 && scr_attr(row, end) == highlight) ++end;
        return screen_text(row, column, end - column);
      }
  return "(none)";
}

// The items of one row of the file list, as the words shown there.
std::vector<std::string> row_items(int row) {
  std::vector<std::string> items;
  std::string text = screen_text(row, 6, 34);
  size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = text.find(' ', at);
    items.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return items;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void make_table_file(const std::string& path, int records = 1) {
  std::vector<std::string> rows(static_cast<size_t>(records), " x");
  testing::write_file(path, testing::dbf_image({testing::field_spec("NAME", 'C', 8)}, rows));
}

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_shutdown();
    testing::fresh_headless_screen();
    current_area = -1;
  }
  void TearDown() override {
    testing::clear_steps();
    directory_fault_set(0);
    if (current_area >= 0) table_close(current_area);
    current_area = -1;
    engine_shutdown();
  }
  TempDir dir;
};

// A directory of 600 tables (mixed case, some with names too long for a column), 20
// subdirectories, and what the list leaves out: hidden entries and other files.
std::string make_big_directory(const TempDir& dir) {
  std::string big = dir.file("big");
  fs::create_directory(big);
  for (int i = 0; i < 600; ++i) {
    char name[64];
    const char* const kForms[] = {"t%03d.dbf", "T%03d.DBF", "s%03d.Dbf", "a_rather_long_table_name_%03d.dbf"};
    std::snprintf(name, sizeof name, kForms[i % 4], i);
    testing::write_file(big + "/" + name, "");
  }
  for (int i = 0; i < 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, i % 2 ? "dir%02d" : "Subdirectory_with_long_name_%02d", i);
    fs::create_directory(big + "/" + name);
  }
  for (const char* other : {".hidden.dbf", "notes.txt", "t001.ntx", "t001.dbf.bak"})
    testing::write_file(big + "/" + other, "");
  fs::create_directory(big + "/.cache");
  return big;
}

TEST(PickList, LayoutOfColumnsGapsAndMargin) {
  struct Case {
    int width, height, longest;
    int columns, item_length, gap, margin;
  } cases[] = {
      {34, 21, 13, 2, 13, 2, 1},  // 8.3 names with '/' in the table picker
      {34, 21, 14, 2, 14, 2, 0},  // the widest items that keep two columns
      {34, 21, 8, 3, 8, 2, 1},
      {34, 21, 2, 8, 2, 2, 0},
      {34, 21, 15, 1, 15, 9, 0},  // (34 - 2) / 17: one column
      {34, 21, 40, 1, 34, 0, 0},  // an item never wider than the list
      {56, 1, 24, 2, 24, 2, 1},   // two places side by side in the widest places list
      {56, 1, 2, 13, 2, 2, 1},
  };
  for (const Case& c : cases) {
    PickListLayout l = pick_list_layout(c.width, c.height, c.longest);
    EXPECT_EQ(l.item_length, c.item_length) << c.width << "/" << c.longest;
    EXPECT_EQ(l.gap, c.gap) << c.width << "/" << c.longest;
    EXPECT_EQ(l.margin, c.margin) << c.width << "/" << c.longest;
    EXPECT_EQ(l.columns, c.columns) << c.width << "/" << c.longest;
    // Items and their gaps stay inside the list.
    EXPECT_LE(l.column_of(l.columns - 1) + l.item_length, c.width);
  }
  EXPECT_EQ(pick_list_layout(34, 21, 13).column_of(1), 13 + 2 * 2 + 1);

  EXPECT_EQ(shorten_cells("a_rather_long_table_name_003.dbf", 14), "a_rath...3.dbf");
  EXPECT_EQ(shorten_cells("Subdirectory_with_long_name_00/", 14), "Subdir...e_00/");
  EXPECT_EQ(shorten_cells("short.dbf", 14), "short.dbf");
  EXPECT_EQ(shorten_cells("abcdef", 3), "abc");
}

TEST_F(PickerTest, ADirectoryOfSixHundredIsListedWholeAndSorted) {
  std::string big = make_big_directory(dir);
  std::vector<PickerEntry> entries;
  ASSERT_EQ(picker_entries(directory_full_name(big), "*.DBF", &entries), 0);
  ASSERT_EQ(entries.size(), 1u + 20u + 600u) << "every one, past the 500 of a 16-bit list";
  EXPECT_EQ(entries[0].name, "..");
  for (size_t i = 1; i <= 20; ++i) EXPECT_TRUE(entries[i].is_directory) << i;
  for (size_t i = 21; i < entries.size(); ++i) EXPECT_FALSE(entries[i].is_directory) << i;
  auto folded = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  for (size_t i = 2; i < entries.size(); ++i) {
    if (i == 21) continue;  // directories end, files begin
    EXPECT_LT(folded(entries[i - 1].name), folded(entries[i].name)) << i;
  }
  std::set<std::string> names;
  for (const PickerEntry& e : entries) names.insert(e.name);
  for (const char* left_out : {".hidden.dbf", "notes.txt", "t001.ntx", "t001.dbf.bak", ".cache", "."})
    EXPECT_EQ(names.count(left_out), 0u) << left_out;
  EXPECT_EQ(names.count("T001.DBF"), 1u);
  EXPECT_EQ(names.count("s002.Dbf"), 1u);
}

// Walking the whole list with Right shows every entry once, in order, each inside its
// column; long names show shortened, with the whole name on the bottom frame line.
TEST_F(PickerTest, TheListShowsEveryEntryInItsColumn) {
  std::string big = make_big_directory(dir);
  std::string full = directory_full_name(big);
  std::vector<PickerEntry> entries;
  ASSERT_EQ(picker_entries(full, "*.DBF", &entries), 0);
  const uint32_t window = colour(kColourTablePickerWindow);
  std::vector<std::string> walked;
  bool checked_first_page = false, checked_long_name = false;
  std::vector<Step> steps;
  for (size_t i = 0; i < entries.size(); ++i) {
    steps.push_back([&, i] {
      walked.push_back(trimmed(highlighted_item()));
      if (i == 0) {
        // The title: the mask, shortened when the temporary directory is long.
        std::string title = screen_text(0, 10, 31);
        EXPECT_TRUE(title.find("*.DBF ") != std::string::npos) << title;
        // The cells between and beside the columns stay blank in the window colour.
        for (int row = 1; row <= 21; ++row)
          for (int column : {6, 7, 22, 23, 38, 39}) {
            EXPECT_EQ(scr_char(row, column), ' ') << row << "," << column;
            EXPECT_EQ(scr_attr(row, column), window) << row << "," << column;
          }
        // "..", ten dirNN, then the long names: the first of them on row 6, column 2.
        EXPECT_EQ(screen_text(6, kColumns[1], kItemWidth), "Subdir...e_00/");
        checked_first_page = true;
      }
      if (entries[i].name.size() > 14 && !entries[i].is_directory && !checked_long_name) {
        // The whole name on the bottom frame line.
        EXPECT_EQ(screen_text(22, 6, static_cast<int>(entries[i].name.size()) + 2),
                  " " + entries[i].name + " ");
        checked_long_name = true;
      }
      keys({kKeyRight});
    });
  }
  steps.push_back([&] {
    EXPECT_EQ(trimmed(highlighted_item()), walked.back()) << "Right stops at the last";
    keys({kKeyEsc});
  });
  set_steps(steps);
  std::string mask = full + "*.DBF";
  EXPECT_EQ(pick_file(0, 5, 22, 40, kDoubleFrame, window, window, colour(kColourTablePickerList),
                      &mask),
            "");
  EXPECT_TRUE(checked_first_page);
  EXPECT_TRUE(checked_long_name);
  ASSERT_EQ(walked.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(walked[i], shorten_cells(picker_item_text(entries[i]), 14)) << i;
}

// Names show as they are spelled: each character in its own cell (code page 866's
// letters as their bytes, others as "?" carrying the character), shortened in the
// middle like any other, and whole on the bottom line while current.
TEST_F(PickerTest, NamesShowAsTheyAreSpelled) {
  std::string place = dir.file("names");
  fs::create_directory(place);
  const std::string long_name = "\u0142\u00F3d\u017A_and_a_long_tail.dbf";
  for (const std::string& name : {std::string("Zo\u00EB.dbf"), long_name,
                                  std::string("\u041C\u043E\u0441\u043A\u0432\u0430.dbf")})
    make_table_file(place + "/" + name);
  std::string full = directory_full_name(place);
  std::vector<PickerEntry> entries;
  ASSERT_EQ(picker_entries(full, "*.dbf", &entries), 0);
  ASSERT_EQ(entries.size(), 4u);  // "..", then the three by name
  std::vector<std::string> cells;
  std::string bottom;
  set_steps({[&] {
               // Two columns: "..", Zoë.dbf / łódź..., Москва.dbf, in name order.
               for (int row = 1; row <= 2; ++row)
                 for (int column : kColumns)
                   cells.push_back(trimmed(testing::screen_characters(row, column, kItemWidth)));
               keys({kKeyRight, kKeyRight});
             },
             [&] {
               bottom = testing::screen_characters(22, 6, 31);
               keys({kKeyEsc});
             }});
  const uint32_t window = colour(kColourTablePickerWindow);
  std::string mask = full + "*.dbf";
  EXPECT_EQ(pick_file(0, 5, 22, 40, kDoubleFrame, window, window, colour(kColourTablePickerList),
                      &mask),
            "");
  std::vector<std::string> shown;
  for (const PickerEntry& e : entries) {
    std::string utf8;
    for (char32_t c : shorten_cells(picker_item_characters(e), kItemWidth)) append_utf8(utf8, c);
    shown.push_back(utf8);
  }
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells, shown);
  EXPECT_EQ(shown[1], "Zo\u00EB.dbf");
  EXPECT_EQ(shown[2], "\u0142\u00F3d\u017A_a...l.dbf") << "shortened in its middle";
  EXPECT_EQ(bottom.substr(0, long_name.size() + 2), " " + long_name + " ") << bottom;
}

TEST_F(PickerTest, KeysLettersAndDirectories) {
  std::string big = make_big_directory(dir);
  make_table_file(big + "/dir01/inner.dbf");
  std::string full = directory_full_name(big);
  std::vector<PickerEntry> entries;
  ASSERT_EQ(picker_entries(full, "*.DBF", &entries), 0);
  auto shown = [&](size_t i) { return trimmed(shorten_cells(picker_item_text(entries[i]), 14)); };
  size_t first_s = 0;
  while (std::toupper(static_cast<unsigned char>(entries[first_s].name[0])) != 'S') ++first_s;
  char cwd_before[4096];
  ASSERT_NE(getcwd(cwd_before, sizeof cwd_before), nullptr);
  set_steps({
      [&] { keys({kKeyDown}); },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), shown(2)) << "Down: two items on"; keys({kKeyPgDn}); },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), shown(44)) << "one screen: 42 on"; keys({kKeyPgUp}); },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), shown(2)); keys({kKeyEnd}); },
      [&] {
        EXPECT_EQ(trimmed(highlighted_item()), shown(entries.size() - 1));
        EXPECT_EQ(trimmed(screen_text(21, kColumns[0], kItemWidth)), shown(entries.size() - 1))
            << "621 entries: the last alone on the last row shown";
        keys({kKeyUp});
      },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), shown(entries.size() - 3)); keys({kKeyHome}); },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), "../"); type_text("s"); },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), shown(first_s)); type_text("S"); },
      [&] {
        EXPECT_EQ(trimmed(highlighted_item()), shown(first_s + 1)) << "the next one, either case";
        keys({kKeyEnd});
        type_text("s");
      },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), shown(first_s)) << "wraps to the start"; type_text("q"); },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), shown(first_s)) << "no match: nothing"; type_text("d"); },
      [&] { EXPECT_EQ(trimmed(highlighted_item()), "dir01/"); keys({kKeyEnter}); },
      [&] {
        // The mask as the title, or its short form when it does not fit.
        std::string m = full + "dir01/*.DBF";
        std::string title = m.size() + 2 <= 29 ? " " + m + " " : std::string(" /.../*.DBF ");
        EXPECT_EQ(screen_text(0, 10, static_cast<int>(title.size())), title);
        EXPECT_EQ(row_items(1), (std::vector<std::string>{"../", "inner.dbf"}));
        keys({kKeyEnter});  // ".."
      },
      [&] {
        EXPECT_EQ(trimmed(highlighted_item()), "dir01/") << "back in the parent, on the directory left";
        keys({kKeyEnter});
      },
      [&] { keys({kKeyRight, kKeyEnter}); },
  });
  std::string mask = full + "*.DBF";
  const uint32_t window = colour(kColourTablePickerWindow);
  EXPECT_EQ(pick_file(0, 5, 22, 40, kDoubleFrame, window, window, colour(kColourTablePickerList), &mask),
            full + "dir01/inner.dbf");
  EXPECT_EQ(mask, full + "dir01/*.DBF");
  char cwd_after[4096];
  ASSERT_NE(getcwd(cwd_after, sizeof cwd_after), nullptr);
  EXPECT_STREQ(cwd_after, cwd_before) << "the program's directory stays";
  EXPECT_EQ(testing::steps_run(), 15u);
}

TEST_F(PickerTest, PlacesStartWithTheCurrentDirectory) {
  CurrentDirectory here(dir.path());
  std::vector<std::string> places = picker_places();
  const std::string cwd = directory_full_name(".");
  ASSERT_GE(places.size(), 2u);
  EXPECT_EQ(places[0], cwd);
  EXPECT_NE(std::find(places.begin(), places.end(), "/"), places.end());
  for (const std::string& p : places) EXPECT_EQ(std::count(places.begin(), places.end(), p), 1) << p;

  set_steps({
      [&] {
        EXPECT_TRUE(screen_shows("\315Places\315"));
        // The current directory first, and highlighted.
        int first = 12;
        while (first < 70 && scr_char(9, first) == ' ') ++first;
        EXPECT_EQ(scr_attr(9, first), colour(kColourDrivePickerList));
        EXPECT_EQ(scr_char(9, first), '/');
        keys({kKeyRight, kKeyLeft, kKeyEnter});
      },
  });
  EXPECT_EQ(pick_drive(), cwd);
  set_steps({[&] { keys({kKeyEsc}); }});
  EXPECT_EQ(pick_drive(), "");
  ASSERT_TRUE(mouse_present);
  set_steps({[&] { headless_click(8, 13); }});  // the close box
  EXPECT_EQ(pick_drive(), "");
  // A click on a place takes it.
  set_steps({[&] {
    int first = 12;
    while (first < 70 && scr_char(9, first) == ' ') ++first;
    headless_click(9, first + 1);
  }});
  EXPECT_EQ(pick_drive(), cwd);
}

// A place that is not ready (here: failing with EIO) shows the handler's box and then
// the list again; a place that is readable now is taken.
TEST_F(PickerTest, APlaceThatFailsShowsTheHandlersBoxAndTheListAgain) {
  CurrentDirectory here(dir.path());
  directory_fault_set(EIO, 1);
  critical_error_seen = 0;
  const std::string mount = mount_point_of(dir.path());
  const std::string shown = mount.size() > 1 ? mount.substr(0, mount.size() - 1) : mount;
  std::vector<uint8_t> list_screen;
  set_steps({
      [&] { keys({kKeyEnter}); },
      [&] {
        EXPECT_TRUE(screen_shows(" ERROR ")) << testing::screen_dump();
        EXPECT_TRUE(screen_shows("Error: read fault on " + shown)) << testing::screen_dump();
        EXPECT_TRUE(screen_shows("Input/output error"));
        EXPECT_EQ(critical_error_seen, 1);
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_TRUE(screen_shows("\315Places\315")) << "the list again";
        keys({kKeyEnter});
      },
  });
  EXPECT_EQ(pick_drive(), directory_full_name(dir.path()));
  EXPECT_EQ(testing::steps_run(), 3u);
}

TEST_F(PickerTest, ADirectoryThatFailsOnEntryKeepsTheList) {
  fs::create_directory(dir.file("sub"));
  make_table_file(dir.file("t.dbf"));
  std::string full = directory_full_name(dir.path());
  set_steps({
      [&] {
        directory_fault_set(EIO, 1);
        keys({kKeyRight, kKeyEnter});  // "sub/"
      },
      [&] {
        EXPECT_TRUE(screen_shows("Error: read fault on ")) << testing::screen_dump();
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_EQ(row_items(1), (std::vector<std::string>{"../", "sub/", "t.dbf"})) << "the same list";
        keys({kKeyEnd, kKeyEnter});
      },
  });
  std::string mask = full + "*.DBF";
  const uint32_t window = colour(kColourTablePickerWindow);
  EXPECT_EQ(pick_file(0, 5, 22, 40, kDoubleFrame, window, window, colour(kColourTablePickerList), &mask),
            full + "t.dbf");
  // The frame's close box gives up; a click on a table chooses it.
  set_steps({[&] { headless_click(0, 7); }});
  EXPECT_EQ(pick_file(0, 5, 22, 40, kDoubleFrame, window, window, colour(kColourTablePickerList), &mask),
            "");
  set_steps({[&] {
    std::string row = screen_text(1, 6, 34);
    headless_click(1, 6 + static_cast<int>(row.find("t.dbf")) + 1);
  }});
  EXPECT_EQ(pick_file(0, 5, 22, 40, kDoubleFrame, window, window, colour(kColourTablePickerList), &mask),
            full + "t.dbf");
}

// The chosen table opens and becomes the main screen's; one that cannot be opened says
// why, and the table open before is closed all the same.
TEST_F(PickerTest, PickTableOpensTheChosenTableOrSaysWhy) {
  CurrentDirectory here(dir.path());
  make_table_file(dir.file("good.dbf"), 3);
  testing::write_file(dir.file("bad.dbf"), "hello");
  const std::string full = directory_full_name(dir.path());
  set_steps({[&] { keys({kKeyEnter}); }, [&] { type_text("g"); keys({kKeyEnter}); }});
  bool chosen = false;
  EXPECT_EQ(pick_table(&chosen), full + "good.dbf");
  EXPECT_TRUE(chosen);
  ASSERT_GE(current_area, 0);
  EXPECT_EQ(table_path, full + "good.dbf");
  EXPECT_EQ(table_record_count(current_area), 3);

  set_steps({
      [&] { keys({kKeyEnter}); },
      [&] { type_text("b"); keys({kKeyEnter}); },
      [&] {
        EXPECT_TRUE(screen_shows("Error opening ")) << testing::screen_dump();
        EXPECT_TRUE(screen_shows("ends in its header")) << testing::screen_dump();
        keys({kKeyEnter});
      },
  });
  EXPECT_EQ(pick_table(&chosen), "");
  EXPECT_TRUE(chosen) << "chosen, but not opened";
  EXPECT_EQ(current_area, -1) << "the table before is closed";
  EXPECT_EQ(table_find(full + "good.dbf"), -1);

  set_steps({[&] { keys({kKeyEnter}); }, [&] { keys({kKeyEsc}); }});
  EXPECT_EQ(pick_table(&chosen), "");
  EXPECT_FALSE(chosen);
}

}  // namespace
}  // namespace kovu
