// The multi-line text editor driven by keys on the headless screen: each case starts
// from lines, types keys and checks what the editing hands back; the screen under the
// editor comes back afterwards.
#include "kit/text_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "support/headless_screen.h"

namespace kovu {
namespace {

using Lines = std::vector<std::string>;
constexpr uint16_t kF2 = function_key(2, 0);

struct Case {
  const char* what;
  Lines start;
  std::vector<uint16_t> keys;
  int result;
  Lines end;
};

std::vector<uint16_t> typed(const std::string& s) { return std::vector<uint16_t>(s.begin(), s.end()); }
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TextEditor, KeysEditTheLines) {
  // A window of 7 text rows (rows 10 to 16) and 20 columns.
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i) many.push_back("row " + std::to_string(i));
  Lines many_after = many;
  many_after[10] = "Prow 10";
  many_after[29] = "row 29$";
  const Case cases[] = {
      {"typing inserts", {"abc"}, typed("XY") + std::vector<uint16_t>{kF2}, kTextEditSave, {"XYabc"}},
      {"Enter splits, at the end a new empty line", {"abcd"},
       {kKeyRight, kKeyRight, kKeyEnter, kKeyEnd, kKeyEnter, kF2}, kTextEditSave, {"ab", "cd", ""}},
      {"Backspace at a line's start joins it to the one above", {"ab", "cd"},
       {kKeyDown, kKeyHome, kKeyBackspace, kF2}, kTextEditSave, {"abcd"}},
      {"Del at a line's end joins the next", {"ab", "cd", "ef"},
       {kKeyDown, kKeyEnd, kKeyDel, kF2}, kTextEditSave, {"ab", "cdef"}},
      {"Backspace at the very start does nothing", {"ab"}, {kKeyBackspace, kF2}, kTextEditSave, {"ab"}},
      {"Ins types over", {"abc"}, std::vector<uint16_t>{kKeyIns} + typed("XYZW") + std::vector<uint16_t>{kKeyIns, kF2},
       kTextEditSave, {"XYZW"}},
      {"Right at a line's end goes to the next line", {"a", "b"},
       {kKeyRight, kKeyRight, 'Q', kF2}, kTextEditSave, {"a", "Qb"}},
      {"Up keeps the column within the shorter line", {"ab", "abcdef"},
       {kKeyDown, kKeyEnd, kKeyUp, 'Z', kF2}, kTextEditSave, {"abZ", "abcdef"}},
      {"PgDn and Ctrl-End reach the later lines", many,
       // 7 text rows: a page is 6 lines. Down to the last line, back up three pages.
       std::vector<uint16_t>{kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyPgUp,
                             kKeyPgUp, kKeyUp, 'P', kKeyCtrlEnd, '$', kF2},
       kTextEditSave, many_after},
      {"Ctrl-W saves like F2", {""}, typed("w") + std::vector<uint16_t>{kKeyCtrlW}, kTextEditSave, {"w"}},
      {"an empty text starts as one empty line", {}, {kF2}, kTextEditSave, {""}},
      {"Esc without a change gives up at once", {"same"}, {kKeyEsc}, kTextEditCancelled, {"same"}},
      {"Esc after a change, answered No, throws it away", {"same"},
       {'x', kKeyEsc, kKeyRight, kKeyEnter}, kTextEditCancelled, {"same"}},
      {"Esc after a change, answered Yes, saves", {"same"}, {'x', kKeyEsc, kKeyEnter}, kTextEditSave,
       {"xsame"}},
      {"Esc after a change, answered Cancel, goes on", {"same"},
       {'x', kKeyEsc, kKeyLeft, kKeyEnter, 'y', kF2}, kTextEditSave, {"xysame"}},
      {"control codes are not typed", {"a"}, {1, 26, 31, kF2}, kTextEditSave, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::fresh_headless_screen();
    const std::vector<uint8_t> before = testing::screen_snapshot();
    for (uint16_t k : c.keys) headless_push_key(k);
    Lines lines = c.start;
    bool changed = true;
    int result = edit_text_lines(" Memo ", 9, 10, 17, 31, &lines, &changed);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(lines, c.end);
    const Lines start = c.start.empty() ? Lines{""} : c.start;
    EXPECT_EQ(changed, c.result == kTextEditSave && c.end != start);
    EXPECT_EQ(headless_pending(), 0u) << "every key was taken";
    EXPECT_EQ(headless_starved(), 0);
    EXPECT_EQ(testing::screen_snapshot(), before);
  }
}

}  // namespace
}  // namespace kovu
