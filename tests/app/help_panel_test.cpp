// The program help in the help panel: every key of the main screen's key table is
// described, every line fits the panel, and the panel scrolls by line and by page with
// its thumb where the first line shown puts it, the arrows and " Ok " clickable, the
// close box closing it and the screen under it coming back.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop_state.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/help_panel.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"

namespace kovu {
namespace {

using testing::keys;
using testing::screen_snapshot;
using testing::screen_text;
using testing::Step;

// The program help as the panel writes it, line by line, read off the screen.
std::vector<std::string> program_help_lines() {
  testing::fresh_headless_screen();
  const int n = help_line_count(3);
  std::vector<std::string> lines;
  int window = win_open(0, 0, 24, 79, 7, nullptr, 0, nullptr, 0, 0, 0);
  for (int i = 0; i < n; ++i) {
    win_clear(0);
    draw_help_line(0, 0, i, 3);
    std::string text = screen_text(0, 0, 80);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    lines.push_back(text);
  }
  win_close(window);
  return lines;
}

// How the help names each key of the key table.
std::map<uint16_t, std::string> key_names() {
  std::map<uint16_t, std::string> names = {
      {kKeyUp, "Up"}, {kKeyDown, "Down"}, {kKeyPgUp, "PgUp"}, {kKeyPgDn, "PgDn"},
      {kKeyCtrlPgUp, "Ctrl-PgUp"}, {kKeyCtrlPgDn, "Ctrl-PgDn"}, {kKeyHome, "Home"},
      {kKeyEnd, "End"}, {kKeyRight, "Right"}, {kKeyTab, "Tab"}, {kKeyLeft, "Left"},
      {kKeyShiftTab, "Shift-Tab"}, {kKeyCtrlRight, "Ctrl-Right/Left"},
      {kKeyCtrlLeft, "Ctrl-Right/Left"}, {kKeyEnter, "Enter"}, {12, "Ctrl-L"},
      {kKeySpace, "Space"}, {kKeyDel, "Del"}, {kKeyEsc, "Esc"}, {kKeyAltX, "Alt-X"},
      {kKeyIns, "Ins"}, {'I', "I"}, {'i', "I"}, {'K', "K"}, {'k', "K"}, {'+', "+"},
      {'-', "-"}, {'*', "*"}, {2, "Ctrl-B"}, {kKeyCtrlD, "Ctrl-D"}, {kKeyCtrlE, "Ctrl-E"},
      {6, "Ctrl-F"}, {7, "Ctrl-G"}, {15, "Ctrl-O"}, {20, "Ctrl-T"},
  };
  const char* const prefix[] = {"", "Shift-", "Ctrl-", "Alt-"};
  for (int modifier = 0; modifier < 4; ++modifier)
    for (int n = 1; n <= 10; ++n)
      names[function_key(n, modifier)] = prefix[modifier] + std::string("F") + std::to_string(n);
  return names;
}

TEST(ProgramHelp, DescribesEveryKeyOfTheKeyTable) {
  std::vector<std::string> lines = program_help_lines();
  ASSERT_GE(lines.size(), 19u) << "more than one page";
  std::set<std::string> words;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 76u) << line;
    std::string spaced = line;
    for (char& c : spaced)
      if (c == ',' || c == ';' || c == '(' || c == ')') c = ' ';
    std::istringstream in(spaced);
    for (std::string w; in >> w;) words.insert(w);
  }
  std::map<uint16_t, std::string> names = key_names();
  for (int i = 0; i < key_table_size(); ++i) {
    uint16_t key = key_table_entry(i).key;
    ASSERT_EQ(names.count(key), 1u) << "a key with no name here: " << key;
    EXPECT_EQ(words.count(names[key]), 1u) << names[key] << " is not in the help";
  }
}

struct Shown {
  std::string first_line;  // screen row 2
  int thumb;               // screen row of the thumb in column 79
};

Shown shown() {
  Shown s{screen_text(2, 2, 76), -1};
  for (int row = 4; row <= 21; ++row)
    if (scr_char(row, 79) == 0xFE) s.thumb = row;
  return s;
}

TEST(ProgramHelp, ThePanelScrollsByLineAndByPage) {
  std::vector<std::string> lines = program_help_lines();
  const int n = static_cast<int>(lines.size());
  const int h = n - 19;
  auto line = [&](int i) {
    std::string s = lines[static_cast<size_t>(i)];  // from screen column 2 in the panel
    s.resize(76, ' ');
    return s;
  };
  // The thumb's row for the first line shown, rounded up past the half.
  auto thumb = [&](int l) {
    double share = static_cast<double>(l) * 17 / h;
    int t = h / 2 < l ? static_cast<int>(share + 0.999999) : static_cast<int>(share);
    return 4 + t;
  };
  testing::fresh_headless_screen();
  std::vector<uint8_t> before = screen_snapshot();
  std::vector<Shown> seen;
  auto look = [&] { seen.push_back(shown()); };
  testing::set_steps({
      [&] {
        EXPECT_EQ(screen_text(0, 28, 23), " \x8F\xAE\xA4\xE1\xAA\xA0\xA7\xAA\xA0 \xAF\xAE Kovu Pro ");
        EXPECT_EQ(screen_text(22, 38, 4), " Ok ");
        EXPECT_EQ(scr_char(3, 79), 0x18);
        EXPECT_EQ(scr_char(22, 79), 0x19);
        look();
        keys({kKeyDown});
      },
      [&] { look(); keys({kKeyEnd}); },
      [&] { look(); keys({kKeyDown}); },   // nothing below
      [&] { look(); keys({kKeyPgUp}); },
      [&] { look(); keys({kKeyHome}); },
      [&] { look(); keys({kKeyUp}); },     // nothing above
      [&] { look(); keys({kKeyPgDn}); },
      [&] { look(); keys({kKeyPgDn}); },
      [&] { look(); headless_click(22, 79); },  // the down arrow
      [&] { look(); headless_click(3, 79); },   // the up arrow
      [&] { look(); headless_click(22, 40); },  // " Ok "
  });
  show_help(3);
  testing::clear_steps();
  EXPECT_EQ(screen_snapshot(), before) << "the screen under the panel comes back";
  struct Want {
    int first, thumb_row;
  } want[] = {
      {0, 4},                 // opened
      {1, thumb(1)},          // Down
      {h, 21},                // End: the last page
      {h, 21},                // Down at the end
      {h - 19, thumb(h - 19)},  // PgUp from the last page
      {0, 4},                 // Home
      {0, 4},                 // Up at the top
      {19, thumb(19)},        // PgDn
      {38, thumb(38)},        // PgDn
      {39, thumb(39)},        // the down arrow: one line
      {38, thumb(38)},        // the up arrow
  };
  ASSERT_EQ(seen.size(), std::size(want));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first_line, line(want[i].first)) << "step " << i;
    EXPECT_EQ(seen[i].thumb, want[i].thumb_row) << "step " << i;
  }

  testing::set_steps({[&] { headless_click(0, 2); }});  // the close box
  show_help(3);
  testing::clear_steps();
  EXPECT_EQ(screen_snapshot(), before);
}

}  // namespace
}  // namespace kovu
