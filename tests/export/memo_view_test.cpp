// The memo viewer on the headless screen, reached from the record form in the record
// view and on a browse row: the whole text in lines with its scroll bar, the switch to
// the whole screen, the missing memo file reported once, the cap on what is shown, and
// editing (F3 in the viewer, Ctrl-PgDn on an empty memo): typing, splitting and joining
// lines, F2 storing the text at once, Esc asking before throwing changes away, refusals
// on read-only files; the form's other typing stays.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/field_access.h"
#include "engine/memo_create.h"
#include "engine/memo_kind.h"
#include "engine/memo_save.h"
#include "engine/memo_text.h"
#include "engine/table.h"
#include "export/memo_view.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/main_screen_driver.h"
#include "support/memo_tables.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::keys;
using testing::row_text;
using testing::run_main_screen;
using testing::type_text;

constexpr uint16_t F(int n) { return function_key(n, 0); }

std::string screen() {
  std::string s;
  for (int r = 0; r < 25; ++r) s += row_text(r) + "\n";
  return s;
}
bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }

// NAME C(10), NOTE M: one record per text ("" for none), written through the engine.
std::string memo_table(const std::string& path, const std::vector<std::string>& texts) {
  FieldSpec fields[2] = {testing::field_spec("NAME", 'C', 10), testing::field_spec("NOTE", 'M', 10)};
  int area = table_create_with_memo(path, 2, fields, true);
  EXPECT_GE(area, 0);
  for (size_t i = 0; i < texts.size(); ++i) {
    table_go(area, 0);
    std::string name = "rec" + std::to_string(i + 1);
    std::memcpy(table_area(area)->record + 1, name.data(), name.size());
    EXPECT_EQ(table_write_record(area, 0), 0);
    if (!texts[i].empty()) {
      EXPECT_EQ(memo_save(area, 1, static_cast<int32_t>(i + 1), texts[i].data(), texts[i].size()), kMemoSaved);
    }
  }
  table_close(area);
  return path;
}

std::string stored_memo(const std::string& table, int32_t recno) {
  int area = table_open(table);
  EXPECT_GE(area, 0);
  EXPECT_EQ(table_go(area, recno), 0);
  MemoText text;
  int field = -1;
  for (int i = 0; i < table_area(area)->field_count; ++i)
    if (table_area(area)->fields[i].type == 'M') field = i;
  EXPECT_EQ(memo_text_read(area, field, table_area(area)->record, 64u << 20, &text), kMemoRead);
  table_close(area);
  return text.bytes;
}

std::string lines_text(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + (i < n ? "\r\n" : "");
  return s;
}

class MemoViewTest : public ::testing::Test {
 protected:
  void SetUp() override { memo_view_reset(); }
  void TearDown() override { engine_shutdown(); }
  testing::TempDir dir;
};

TEST_F(MemoViewTest, TheRecordFormShowsTheWholeMemoWithItsScrollBar) {
  // 40 lines, far beyond the 515 bytes a 16-bit reader kept.
  const std::string text = lines_text(40) + "\r\n" + std::string(700, 'w');
  std::string table = memo_table(dir.file("view.dbf"), {text});
  std::string top, middle, bottom_page, arrow_down, arrow_up;
  run_main_screen(table, 1,
                  {[&] { keys({F(3), kKeyDown}); },  // the form; the memo input opens the viewer
                   [&] {
                     top = screen();
                     arrow_down = row_text(20, 70, 1);
                     keys({kKeyEnd});
                   },
                   [&] {
                     bottom_page = screen();
                     arrow_up = row_text(12, 70, 1);
                     keys({kKeyEsc});
                   },
                   [&] {
                     middle = screen();
                     keys({kKeyEsc});
                   },
                   [&] { keys({F(10)}); }});
  EXPECT_NE(top.find(" Memo field record N 1 "), std::string::npos) << top;
  EXPECT_NE(top.find("line 1"), std::string::npos);
  EXPECT_NE(top.find("line 7"), std::string::npos);
  EXPECT_EQ(top.find("line 8 "), std::string::npos) << "seven lines fit";
  EXPECT_EQ(arrow_down, "\031");
  EXPECT_NE(bottom_page.find("wwwwwwwwww"), std::string::npos) << "the last line, past 515 bytes";
  EXPECT_EQ(arrow_up, "\030");
  EXPECT_NE(top.find("F3 Edit"), std::string::npos);
  EXPECT_EQ(middle.find(" Memo field record N"), std::string::npos);
}

TEST_F(MemoViewTest, BrowseRowsOpenTheViewerAndPlusGivesTheWholeScreen) {
  std::string table = memo_table(dir.file("browse.dbf"), {"one\r\ntwo\r\nthree", "", "x\r\n"});
  std::string small, full, back, third;
  run_main_screen(table, 0,
                  {[&] { keys({F(3), kKeyTab}); },
                   [&] {
                     small = screen();
                     keys({'+'});
                   },
                   [&] {
                     full = screen();
                     keys({'+'});
                   },
                   [&] {
                     back = screen();
                     keys({kKeyEsc, kKeyEsc, kKeyDown, kKeyDown, F(3), kKeyTab});
                   },
                   [&] {
                     third = screen();
                     keys({kKeyEsc, kKeyEsc});
                   },
                   [&] { keys({F(10)}); }});
  EXPECT_NE(small.find(" Memo field record N 1 "), std::string::npos) << small;
  // Three lines, split at CR LF.
  EXPECT_NE(small.find("one"), std::string::npos);
  EXPECT_NE(small.find("three"), std::string::npos);
  EXPECT_EQ(full.substr(0, 1), "\311") << full;  // the frame's corner at row 0, column 0
  EXPECT_EQ(back, small);
  EXPECT_NE(third.find(" Memo field record N 3 "), std::string::npos) << third;
}

TEST_F(MemoViewTest, AMissingMemoFileIsReportedOnceForThatFile) {
  struct Case {
    const char* what;
    bool fpt;
    const char* box;
  };
  for (const Case& c : {Case{"DBT", false, "DBT file not found"}, Case{"FPT", true, "FPT file not found"}}) {
    SCOPED_TRACE(c.what);
    memo_view_reset();
    std::string table;
    if (c.fpt) {
      if (!testing::fixtures_present()) continue;
      table = dir.file("fox.dbf");
      testing::copy_file(testing::fixture_path("parts_fp.dbf"), table);
    } else {
      table = memo_table(dir.file("gone.dbf"), {"text", "more"});
      ASSERT_EQ(std::remove(dir.file("gone.dbt").c_str()), 0);
    }
    int seen_first = 0, seen_again = 0;
    // The record with a memo: parts_fp's memo field is the last one; Ctrl-End reaches it.
    run_main_screen(table, 1,
                    {[&] { keys({F(3), kKeyCtrlEnd}); },
                     [&] {
                       seen_first = shows(c.box);
                       keys({kKeyEsc});
                     },
                     [&] { keys({kKeyEsc, kKeyPgDn, F(3), kKeyCtrlEnd}); },
                     [&] {
                       seen_again = shows(c.box) || shows("Memo field record");
                       keys({kKeyEsc});
                     },
                     [&] { keys({F(10)}); }});
    EXPECT_TRUE(seen_first);
    EXPECT_FALSE(seen_again);
  }
}

TEST_F(MemoViewTest, AMemoBeyondTheCapIsShownInPartAndSaysSo) {
  std::string text(kMemoViewCap + 1000, 'c');
  text.replace(0, 7, "start\r\n");
  std::string table = memo_table(dir.file("huge.dbf"), {text});
  std::string box, view, refused;
  run_main_screen(table, 1,
                  {[&] { keys({F(3), kKeyDown}); },
                   [&] {
                     box = screen();
                     keys({kKeyEnter});
                   },
                   [&] {
                     view = screen();
                     keys({F(3)});
                   },
                   [&] {
                     refused = screen();
                     keys({kKeyEnter, kKeyEsc, kKeyEsc});
                   },
                   [&] { keys({F(10)}); }});
  EXPECT_NE(box.find(std::to_string(text.size()) + " bytes"), std::string::npos) << box;
  EXPECT_NE(box.find("first 4 MB"), std::string::npos) << box;
  EXPECT_NE(view.find("start"), std::string::npos);
  EXPECT_NE(refused.find("too long to edit here"), std::string::npos) << refused;
  EXPECT_EQ(stored_memo(table, 1), text);
}

TEST_F(MemoViewTest, F3EditsAndF2StoresTheTextAtOnce) {
  std::string table = memo_table(dir.file("edit.dbf"), {"alpha\r\nbeta\r\ngamma", "keep me"});
  std::string editing, viewer_after;
  run_main_screen(table, 1,
                  {[&] { keys({F(3), kKeyDown, F(3)}); },
                   [&] {
                     editing = screen();
                     // "alpha" -> "Xalpha"; split "beta" after "be"; join gamma onto beta's rest.
                     keys({'X', kKeyDown, kKeyHome, kKeyRight, kKeyRight, kKeyEnter, kKeyEnd, kKeyDel,
                           kKeyCtrlEnd, kKeyBackspace, '!', F(2)});
                   },
                   [&] {
                     viewer_after = screen();
                     keys({kKeyEsc});
                   },
                   [&] { keys({kKeyEsc}); },  // the form given up: the memo is stored already
                   [&] { keys({F(10)}); }});
  EXPECT_NE(editing.find("F2 Save"), std::string::npos) << editing;
  EXPECT_EQ(stored_memo(table, 1), "Xalpha\r\nbe\r\ntagamm!");
  EXPECT_NE(viewer_after.find("tagamm!"), std::string::npos) << viewer_after;
  EXPECT_EQ(stored_memo(table, 2), "keep me");
  EXPECT_EQ(testing::independent_memos(table),
            (std::vector<std::string>{testing::hex_text("Xalpha\r\nbe\r\ntagamm!"),
                                      testing::hex_text("keep me")}));
}

TEST_F(MemoViewTest, EscAsksBeforeThrowingChangesAway) {
  std::string table = memo_table(dir.file("ask.dbf"), {"original"});
  std::string question;
  bool editing_again = false;
  run_main_screen(table, 1,
                  {[&] { keys({F(3), kKeyDown, F(3), 'A', kKeyEsc}); },
                   [&] {
                     question = screen();
                     keys({kKeyRight, kKeyRight, kKeyEnter});  // Cancel: go on editing
                   },
                   [&] {
                     editing_again = shows("F2 Save");
                     keys({'B', kKeyEsc});
                   },
                   [&] { keys({kKeyRight, kKeyEnter}); },  // No: throw the changes away
                   [&] { keys({kKeyEsc, kKeyEsc}); },
                   [&] { keys({F(10)}); }});
  EXPECT_NE(question.find("Save the changes?"), std::string::npos) << question;
  EXPECT_TRUE(editing_again);
  EXPECT_EQ(stored_memo(table, 1), "original");
  // And Yes saves.
  run_main_screen(table, 1,
                  {[&] { keys({F(3), kKeyDown, F(3), kKeyEnd, '?', kKeyEsc}); },
                   [&] { keys({kKeyEnter}); },
                   [&] { keys({kKeyEsc, kKeyEsc}); },
                   [&] { keys({F(10)}); }});
  EXPECT_EQ(stored_memo(table, 1), "original?");
}

TEST_F(MemoViewTest, CtrlPgDnWritesAFirstMemoAndTheFormsTypingStays) {
  std::string table = memo_table(dir.file("first.dbf"), {"", "other"});
  std::string marker;
  run_main_screen(table, 1,
                  {[&] {
                     // Type a new name, then on the empty memo write its first text.
                     keys({F(3), kKeySpace});
                     type_text("Renamed");
                     keys({kKeyDown, kKeyCtrlPgDn});
                   },
                   [&] {
                     type_text("first text");
                     keys({kKeyEnter});
                     type_text("second");
                     keys({F(2)});
                   },
                   [&] {
                     marker = row_text(3, 0, 80);
                     keys({F(2)});  // the form saved
                   },
                   [&] { keys({F(10)}); }});
  EXPECT_NE(marker.find("[Memo]"), std::string::npos) << marker;
  EXPECT_EQ(stored_memo(table, 1), "first text\r\nsecond");
  EXPECT_EQ(stored_memo(table, 2), "other");
  std::vector<uint8_t> bytes = testing::read_file(table);
  size_t header = bytes[8] | (bytes[9] << 8);
  EXPECT_EQ(std::string(bytes.begin() + header + 1, bytes.begin() + header + 8), "Renamed");
}

TEST_F(MemoViewTest, ReadOnlyMemoFilesAreRefused) {
  std::string table = memo_table(dir.file("ro.dbf"), {"fixed"});
  ASSERT_EQ(chmod(dir.file("ro.dbt").c_str(), 0444), 0);
  std::string refused;
  run_main_screen(table, 1,
                  {[&] { keys({F(3), kKeyDown, F(3)}); },
                   [&] {
                     refused = screen();
                     keys({kKeyEnter, kKeyEsc, kKeyEsc});
                   },
                   [&] { keys({F(10)}); }});
  EXPECT_NE(refused.find("read-only"), std::string::npos) << refused;
  EXPECT_EQ(stored_memo(table, 1), "fixed");
}

// A memo is the table's text: a table marked as code page 1250 shows its memo in that
// page in the viewer and in the editor, and what is typed is stored in that page (a
// character the page cannot hold sounds the bell and is left out).
TEST_F(MemoViewTest, TheMemoIsShownAndTypedInTheTablesCodePage) {
  const std::string lodz = "\xA3\xF3" "d\x9F";  // "Łódź" in code page 1250
  std::string table = memo_table(dir.file("page.dbf"), {lodz});
  {
    FILE* f = std::fopen(table.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 29, SEEK_SET), 0);
    ASSERT_EQ(std::fputc(0xC8, f), 0xC8);  // the language mark of code page 1250
    std::fclose(f);
  }
  auto shown_anywhere = [](const std::string& utf8) {
    for (int r = 0; r < 25; ++r)
      if (testing::screen_characters(r, 0, 80).find(utf8) != std::string::npos) return true;
    return false;
  };
  bool in_viewer = false, in_editor = false;
  int bells = 0;
  run_main_screen(table, 1,
                  {[&] { keys({F(3), kKeyDown}); },
                   [&] {
                     in_viewer = shown_anywhere("\u0141\u00F3d\u017A");
                     keys({F(3)});
                   },
                   [&] {
                     in_editor = shown_anywhere("\u0141\u00F3d\u017A");
                     bells = headless_bells();
                     keys({kKeyEnd});
                     headless_push_bytes("\u017C\u0416");  // ż is in the page, Ж is not
                     keys({F(2)});
                   },
                   [&] {
                     bells = headless_bells() - bells;
                     keys({kKeyEsc});
                   },
                   [&] { keys({kKeyEsc}); },
                   [&] { keys({F(10)}); }});
  EXPECT_TRUE(in_viewer) << "the viewer shows the page's characters";
  EXPECT_TRUE(in_editor) << "the editor shows them too";
  EXPECT_EQ(bells, 1) << "the character the page cannot hold";
  EXPECT_EQ(stored_memo(table, 1), lodz + "\xBF") << "ż stored as its code page 1250 byte";
}

}  // namespace
}  // namespace kovu
