// The main screen's layout, cell by cell, on the headless screen: the title line, the
// browse header and rows, the record view, the key bar of every modifier row, the
// counter, both scroll bars and their thumbs, and a configured screen narrower than
// the terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/main_screen.h"
#include "commands/command_guard.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field;
using testing::keys;
using testing::make_table;
using testing::row_text;
using testing::run_main_screen;
using testing::TableSpec;
using testing::TempDir;

std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// NAME C20, CITY C12, AMOUNT N8.2, BORN D, ACTIVE L, NOTES M: record length 60, so
// no horizontal bar on 80 columns; the virtual line is 79 columns long.
TableSpec people(int records) {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 20), field("CITY", 'C', 12), field("AMOUNT", 'N', 8, 2),
                 field("BORN", 'D', 8), field("ACTIVE", 'L', 1), field("NOTES", 'M', 10)};
  spec.records = records;
  spec.value = [](int r, int f) -> std::string {
    char text[32];
    switch (f) {
      case 0: std::snprintf(text, sizeof text, "Name%02d", r + 1); return text;
      case 1: std::snprintf(text, sizeof text, "City%d", r + 1); return text;
      case 2: std::snprintf(text, sizeof text, "%8.2f", (r + 1) * 1.5); return text;
      case 3: std::snprintf(text, sizeof text, "2020%02d%02d", r % 12 + 1, r % 28 + 1); return text;
      case 4: return r % 2 ? "T" : "F";
      default: return r % 2 ? "         7" : "";
    }
  };
  spec.deleted = [](int r) { return r == 2; };
  return spec;
}

class MainScreenLayout : public ::testing::Test {
 protected:
  std::string path(const char* name) { return dir.file(name); }
  TempDir dir;
};

TEST_F(MainScreenLayout, BrowseViewCells) {
  std::string table = path("people.dbf");
  ASSERT_EQ(make_table(table, people(30)), 0);
  bool looked = false;
  auto run = run_main_screen(table, 0, {[&] {
    looked = true;
    // Title line: product, path, empty state letters, counter at W - 30.
    EXPECT_EQ(row_text(0, 0, 13), "Kovu Pro 1.93");
    EXPECT_EQ(row_text(0, 14, 3), "   ");
    EXPECT_EQ(scr_attr(0, 15), 0x3F) << "state letters with the low bits forced on";
    EXPECT_EQ(scr_attr(0, 14), 0x30) << "no R is written for a writable table";
    EXPECT_EQ(scr_attr(0, 0), 0x30);
    EXPECT_EQ(row_text(0, 49, 30), pad("              1/30", 30));
    std::string shown = title_path_text(table);
    EXPECT_EQ(row_text(0, 18, static_cast<int>(shown.size())), shown);
    // Frame, close box overwritten, paging arrows.
    EXPECT_EQ(scr_char(1, 0), 0xC9);
    EXPECT_EQ(row_text(1, 1, 3), "\315\315\315");
    EXPECT_EQ(row_text(1, 77, 2), "\030\031");
    EXPECT_EQ(scr_char(1, 79), 0xBB);
    // Header: names padded to their widths, first letter as stored.
    std::string header = pad("Name", 22) + pad("City", 14) + pad("Amount", 10) +
                         pad("Born", 13) + pad("Active", 8) + pad("Notes", 11);
    EXPECT_EQ(row_text(2, 1, 78), header);
    EXPECT_EQ(scr_attr(2, 1), 0x1E);
    // First row: the values, highlighted; the date through the display format.
    std::string first = pad("Name01", 22) + pad("City1", 14) + pad("    1.50", 10) +
                        pad("Jan/01/20", 13) + pad("F", 8) + pad("    [memo]", 11);
    EXPECT_EQ(row_text(3, 1, 78), first);
    for (int c = 1; c <= 78; ++c) ASSERT_EQ(scr_attr(3, c), 0x30) << c;
    EXPECT_EQ(scr_attr(4, 1), 0x1B);
    EXPECT_EQ(row_text(4, 68, 10), "    [Memo]");
    // Deletion markers in the left frame column: record 3 is marked.
    EXPECT_EQ(scr_char(3, 0), 0xBA);
    EXPECT_EQ(scr_char(5, 0), 0x18);
    // Vertical bar: 30 records on 20 rows.
    EXPECT_EQ(scr_char(3, 79), 0x18);
    EXPECT_EQ(scr_attr(3, 79), 15);
    EXPECT_EQ(scr_char(22, 79), 0x19);
    EXPECT_EQ(scr_char(4, 79), 0xFE) << "thumb on the first track row at position 1";
    EXPECT_EQ(scr_attr(4, 79), 48);
    for (int r = 5; r <= 21; ++r) ASSERT_EQ(scr_char(r, 79), 0xB0) << r;
    // No horizontal bar for a record length of 60; the deletion-byte place is frame.
    EXPECT_EQ(row_text(23, 1, 78), std::string(78, '\315'));
    keys({kKeyF10});
  }});
  EXPECT_TRUE(looked);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.starved, 0);
}

TEST_F(MainScreenLayout, KeyBarRows) {
  std::string table = path("people.dbf");
  ASSERT_EQ(make_table(table, people(5)), 0);
  struct Case {
    uint8_t shift;
    const char* bar;
  } cases[] = {
      {0, "1Info   2Fields 3Edit   4Record 5GoTo   6Index  7Find   8Delete 9Pack   10Quit  "},
      {kShiftCtrl,
       "1Create 2OShell 3SumFld 4Append 5GoToFd 6CodePg 7FldFnd 8Zap    9FldRpl 10IndOn "},
      {kShiftAlt,
       "1Bas2Fl 2Open   3Calc   4Calend 5SaveAs 6IndFox 7DltRec 8DltAll 9RecAll 10DlRev "},
      {kShiftLeft,
       "1Help   2Str2Fl 3EdStrc 4InsRec 5InBuff 6FmBuff 7Find.. 8ZapAll 9SchRpl 10Fltr  "},
      {kShiftRight | kShiftAlt,
       "1Bas2Fl 2Open   3Calc   4Calend 5SaveAs 6IndFox 7DltRec 8DltAll 9RecAll 10DlRev "},
      {kShiftCtrl | kShiftLeft,
       "1Info   2Fields 3Edit   4Record 5GoTo   6Index  7Find   8Delete 9Pack   10Quit  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bar);
    std::string seen, after;
    run_main_screen(table, 0,
                    {[&] {
                       headless_set_shift_state(c.shift);
                       // Something that is no key, so the loop goes on waiting and looks
                       // at the keys held (with Ctrl and Shift held a key would stay
                       // queued for as long as they are).
                       headless_push_mouse(kMouseMotion, 10, 10);
                     },
                     [&] {
                       seen = row_text(24);
                       EXPECT_EQ(scr_attr(24, 0), 0x07) << "key numbers";
                       EXPECT_EQ(scr_attr(24, 1), 0x30) << "labels";
                       headless_set_shift_state(0);
                       keys({'z'});
                     },
                     [&] {
                       after = row_text(24);
                       keys({kKeyF10});
                     }});
    EXPECT_EQ(seen, c.bar);
    EXPECT_EQ(after, cases[0].bar) << "the plain row comes back when the keys are let go";
  }
}

TEST_F(MainScreenLayout, RecordViewFieldsAndCut) {
  std::string table = path("wide.dbf");
  TableSpec spec;
  spec.fields = {field("LONGTEXT", 'C', 100), field("BORN", 'D', 8), field("NOTES", 'M', 10)};
  spec.records = 2;
  spec.value = [](int r, int f) -> std::string {
    if (f == 0) {
      std::string s;
      for (int i = 0; i < 100; ++i) s += static_cast<char>('a' + i % 26);
      return s;
    }
    if (f == 1) return r ? "        " : "19991231";
    return "         3";
  };
  ASSERT_EQ(make_table(table, spec), 0);
  run_main_screen(table, 1, {[&] {
    EXPECT_EQ(row_text(2, 1, 14), "    Longtext  ");
    EXPECT_EQ(scr_attr(2, 5), 0x1B);
    std::string value = row_text(2, 16, 63);
    EXPECT_EQ(value.substr(0, 62), std::string("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"
                                               "abcdefghij"));
    EXPECT_EQ(static_cast<uint8_t>(value[62]), 0x10) << "the cut shows as the arrow";
    EXPECT_EQ(scr_attr(2, 16), 0x1E);
    EXPECT_EQ(row_text(3, 5, 4), "Born");
    EXPECT_EQ(row_text(3, 16, 9), "Dec/31/99");
    EXPECT_EQ(row_text(4, 16, 10), "    [Memo]");
    // Three fields fit: no vertical bar, the right frame stays.
    for (int r = 3; r <= 22; ++r) ASSERT_EQ(scr_char(r, 79), 0xBA) << r;
    EXPECT_EQ(row_text(0, 49, 30), pad("              1/2", 30));
    keys({kKeyF10});
  }});
}

// 30 fields on 21 lines: the thumb follows the first field shown.
TEST_F(MainScreenLayout, RecordViewScrollBarThumb) {
  std::string table = path("many.dbf");
  TableSpec spec;
  for (int i = 1; i <= 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%02d", i);
    spec.fields.push_back(field(name, 'C', 5));
  }
  spec.records = 1;
  spec.value = [](int, int f) { return "v" + std::to_string(f + 1); };
  ASSERT_EQ(make_table(table, spec), 0);
  auto thumb_row = [] {
    for (int r = 4; r <= 21; ++r)
      if (scr_char(r, 79) == 0xFE) return r;
    return -1;
  };
  run_main_screen(table, 1,
                  {[&] {
                     EXPECT_EQ(scr_char(3, 79), 0x18);
                     EXPECT_EQ(scr_char(22, 79), 0x19);
                     EXPECT_EQ(thumb_row(), 4);
                     EXPECT_EQ(row_text(22, 5, 3), "F21");
                     keys({kKeyDown});
                   },
                   [&] {
                     // (1) x 17 / 9 = 1.9, rounded up.
                     EXPECT_EQ(thumb_row(), 6);
                     EXPECT_EQ(row_text(2, 5, 3), "F02");
                     EXPECT_EQ(row_text(22, 5, 3), "F22");
                     EXPECT_EQ(row_text(22, 16, 3), "v22");
                     keys({kKeyEnd});
                   },
                   [&] {
                     EXPECT_EQ(thumb_row(), 21);
                     EXPECT_EQ(row_text(22, 5, 3), "F30");
                     keys({kKeyUp});
                   },
                   [&] {
                     EXPECT_EQ(row_text(2, 5, 3), "F09");
                     keys({kKeyHome});
                   },
                   [&] {
                     EXPECT_EQ(row_text(2, 5, 3), "F01");
                     EXPECT_EQ(thumb_row(), 4);
                     keys({kKeyUp, kKeyF10});
                   }});
}

TEST_F(MainScreenLayout, BrowseThumbArithmetic) {
  std::string table = path("people.dbf");
  ASSERT_EQ(make_table(table, people(30)), 0);
  // n = 17 / 30 x (position - 1), up when 15 < position.
  struct Case {
    int downs;
    int row;
  } cases[] = {{14, 4 + 7}, {15, 4 + 9}, {29, 4 + 17}};
  for (const Case& c : cases) {
    int seen = -1;
    run_main_screen(table, 0, {[&] {
                                 for (int i = 0; i < c.downs; ++i) keys({kKeyDown});
                               },
                               [&] {
                                 for (int r = 4; r <= 21; ++r)
                                   if (scr_char(r, 79) == 0xFE) seen = r;
                                 keys({kKeyF10});
                               }});
    EXPECT_EQ(seen, c.row) << c.downs;
  }
}

// NAME C30, TEXT C60, N N5: record length 96, virtual line 101 columns.
TableSpec wide_rows(int records) {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 30), field("TEXT", 'C', 60), field("N", 'N', 5)};
  spec.records = records;
  spec.value = [](int r, int f) -> std::string {
    if (f == 0) return "Row" + std::to_string(r + 1);
    if (f == 1) {
      std::string s;
      for (int i = 0; i < 60; ++i) s += static_cast<char>('A' + (i + r) % 26);
      return s;
    }
    return "  " + std::to_string(r % 100);
  };
  return spec;
}

TEST_F(MainScreenLayout, HorizontalBarAndColumns) {
  std::string table = path("wide.dbf");
  ASSERT_EQ(make_table(table, wide_rows(5)), 0);
  auto thumb_col = [] {
    for (int c = 4; c <= 59; ++c)
      if (scr_char(23, c) == 0xFE) return c;
    return -1;
  };
  run_main_screen(table, 0,
                  {[&] {
                     EXPECT_EQ(scr_char(23, 3), 0x1B);
                     EXPECT_EQ(scr_char(23, 60), 0x1A);
                     EXPECT_EQ(scr_attr(23, 60), 15);
                     EXPECT_EQ(scr_char(23, 5), 0xB1);
                     EXPECT_EQ(thumb_col(), 4);
                     EXPECT_EQ(row_text(2, 1, 6), "Name  ");
                     EXPECT_EQ(row_text(2, 33, 4), "Text");
                     keys({kKeyRight});
                   },
                   [&] {
                     // left edge 32: 32 x 55 / 100 = 17.6, down.
                     EXPECT_EQ(row_text(2, 1, 4), "Text");
                     EXPECT_EQ(thumb_col(), 4 + 17);
                     keys({kKeyRight});
                   },
                   [&] {
                     // left edge 94: 51.7, up because 50 < 94.
                     EXPECT_EQ(row_text(2, 1, 78), std::string("N") + std::string(77, ' '))
                         << "the header is blank beyond the last field";
                     EXPECT_EQ(header_char_at(100), ' ');
                     EXPECT_EQ(header_char_at(101), '*') << "for the one-column scroll";
                     EXPECT_EQ(header_char_at(32), 'T');
                     EXPECT_EQ(thumb_col(), 4 + 52);
                     keys({kKeyRight});
                   },
                   [&] {
                     EXPECT_EQ(row_text(2, 1, 4), "Name") << "Right at the last field wraps";
                     keys({kKeyLeft});
                   },
                   [&] {
                     EXPECT_EQ(row_text(2, 1, 1), "N") << "Left at the left end: the last field";
                     keys({kKeyLeft});
                   },
                   [&] {
                     EXPECT_EQ(row_text(2, 1, 4), "Text");
                     keys({kKeyEnd});
                   },
                   [&] {
                     // End: offset 100, left edge 23: 12.65, down.
                     EXPECT_EQ(thumb_col(), 4 + 12);
                     EXPECT_EQ(row_text(2, 72, 7), "N      ");
                     keys({kKeyHome});
                   },
                   [&] {
                     EXPECT_EQ(thumb_col(), 4);
                     keys({kKeyF10});
                   }});
}

// Scrolling one column at a time gives the same picture as drawing at that offset.
TEST_F(MainScreenLayout, OneColumnScrollMatchesAFullDraw) {
  std::string table = path("wide.dbf");
  ASSERT_EQ(make_table(table, wide_rows(8)), 0);
  std::string scrolled, drawn;
  auto data_area = [] {
    std::string s;
    for (int r = 2; r <= 22; ++r)
      for (int c = 1; c <= 78; ++c) {
        s += static_cast<char>(scr_char(r, c));
        s += static_cast<char>(scr_attr(r, c));
      }
    return s;
  };
  run_main_screen(table, 0, {[&] {
                               keys({kKeyDown, kKeyDown});
                               for (int i = 0; i < 30; ++i) keys({kKeyCtrlRight});
                               keys({kKeyCtrlLeft});
                             },
                             [&] {
                               scrolled = data_area();
                               keys({kKeyEnter, kKeyEnter});
                             },
                             [&] {
                               drawn = data_area();
                               keys({kKeyF10});
                             }});
  EXPECT_FALSE(scrolled.empty());
  EXPECT_EQ(scrolled, drawn);
}

TEST_F(MainScreenLayout, NarrowConfiguredScreen) {
  std::string table = path("people.dbf");
  ASSERT_EQ(make_table(table, people(3)), 0);
  ASSERT_EQ(::chmod(table.c_str(), 0444), 0);
  // Columns 5 to 75 (W = 70), rows 0 to 24.
  run_main_screen(table, 0, {[&] {
                               EXPECT_EQ(row_text(0, 5, 7), "  R    ") << "no name; letters at 2-4";
                               EXPECT_EQ(scr_char(0, 7), 'R');
                               EXPECT_EQ(row_text(0, 5 + 40, 30), pad("              1/3", 30));
                               // Only the key numbers: " k" at 7 x (k - 1) - 1.
                               std::string bar = row_text(24, 5, 71);
                               EXPECT_EQ(bar.substr(0, 1), "1");
                               EXPECT_EQ(bar.substr(6, 2), " 2");
                               EXPECT_EQ(bar.substr(62, 3), " 10");
                               EXPECT_EQ(bar.find("Info"), std::string::npos);
                               EXPECT_EQ(scr_char(1, 5), 0xC9);
                               EXPECT_EQ(scr_char(1, 75), 0xBB);
                               EXPECT_EQ(row_text(2, 6, 4), "Name");
                               EXPECT_EQ(scr_char(3, 4), 'a' + (3 * 7 + 4) % 26)
                                   << "the screen beside it is left alone";
                               keys({kKeyF10});
                             }},
                  0, 5, 24, 75);
  ::chmod(table.c_str(), 0644);
}

TEST_F(MainScreenLayout, EmptyTable) {
  std::string table = path("empty.dbf");
  ASSERT_EQ(make_table(table, people(0)), 0);
  for (int view : {0, 1}) {
    run_main_screen(table, view, {[&] {
                                    EXPECT_EQ(row_text(0, 49, 30), pad("              0/0", 30));
                                    for (int r = 3; r <= 22; ++r)
                                      ASSERT_EQ(row_text(r, 1, 78), std::string(78, ' ')) << r;
                                    keys({kKeyDown, kKeyPgDn, kKeyCtrlPgDn, kKeyDel, kKeySpace,
                                          function_key(8, 0), kKeyEnd, kKeyRight, kKeyCtrlRight});
                                  },
                                  [&] {
                                    EXPECT_EQ(row_text(0, 49, 30), pad("              0/0", 30));
                                    keys({kKeyF10});
                                  }});
  }
}

// A FoxPro table written elsewhere: its 4-byte memo field still shows the marker.
TEST_F(MainScreenLayout, NarrowMemoFieldOfAFoxProTable) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "no fixtures";
  std::string table = path("vfp_types.dbf");
  testing::copy_file(testing::fixture_path("vfp_types.dbf"), table);
  testing::copy_file(testing::fixture_path("vfp_types.fpt"), path("vfp_types.fpt"));
  // The binary values before it are shown as numbers and a date and time, wider than
  // their bytes: End brings the memo field into view.
  run_main_screen(table, 0, {[&] { keys({kKeyEnd}); },
                             [&] {
                               std::string header = row_text(2, 1, 78);
                               size_t note = header.find("Note");
                               ASSERT_NE(note, std::string::npos) << header;
                               std::string cell = row_text(3, 1 + static_cast<int>(note), 6);
                               EXPECT_TRUE(cell == "[Memo]" || cell == "[memo]") << cell;
                               keys({kKeyF10});
                             }});
}

// The title line shows a UTF-8 file name in the screen's code page, one cell per
// character; a character the code page lacks shows as "?".
TEST_F(MainScreenLayout, Utf8NamesOnTheTitleLine) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"\321\201\321\207\320\265\321\202\320\260.dbf", "\341\347\245\342\240.dbf"},  // счета
      {"M\303\274ller.dbf", "M?ller.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string table = path(c.name);
    ASSERT_EQ(make_table(table, people(2)), 0);
    std::string title;
    run_main_screen(table, 0, {[&] {
                      title = row_text(0, 18, 31);
                      keys({kKeyF10});
                    }});
    std::string name = c.shown;
    std::string expected = title_path_text(table);
    EXPECT_EQ(expected.substr(expected.size() - name.size()), name);
    EXPECT_EQ(title.substr(0, expected.size()), expected);
    EXPECT_EQ(title.substr(expected.size()), std::string(31 - expected.size(), ' '))
        << "one cell per character";
  }
}

TEST_F(MainScreenLayout, TitlePathShortening) {
  EXPECT_EQ(title_path_text("/a/b.dbf"), "/a/b.dbf");
  EXPECT_EQ(title_path_text("/home/someone/projects/tables/customers.dbf"), "/.../customers.dbf");
  std::string shown = title_path_text("/x/" + std::string(60, 'n') + ".dbf");
  EXPECT_EQ(shown.size(), 31u) << "never reaches the counter";
  // UTF-8 names: one cell per character, in the screen's code page, and the length
  // that decides the shortening counts characters, not bytes.
  const std::string ya = "\321\217", ya_shown = "\357";  // я
  std::string letters, letters_shown;
  for (int i = 0; i < 20; ++i) letters += ya, letters_shown += ya_shown;
  EXPECT_EQ(title_path_text("/data/" + letters + ".dbf"), "/data/" + letters_shown + ".dbf")
      << "30 characters in 50 bytes";
  EXPECT_EQ(title_path_text("/data/" + letters + ya + ya + ".dbf"),
            "/.../" + letters_shown + ya_shown + ya_shown + ".dbf");
  EXPECT_EQ(title_path_text("/d/M\303\274ller.dbf"), "/d/M?ller.dbf");
  shown = title_path_text("/x/" + letters + letters + ".dbf");
  EXPECT_EQ(shown, "/.../" + (letters_shown + letters_shown).substr(0, 26));
  EXPECT_EQ(record_counter(12, 40, true), pad("Deleted       12/40", 30));
  EXPECT_EQ(record_counter(12, 40, false), pad("              12/40", 30));
}

TEST(CommandGuard, RefusalLists) {
  struct Case {
    uint16_t key;
    int read_only, filter;  // refusal with only that condition
  } cases[] = {
      {kKeyDel, 1, 0},          {kKeySpace, 1, 0},        {function_key(8, 0), 1, 0},
      {function_key(3, 0), 1, 0}, {function_key(5, 0), 0, 2}, {function_key(7, 0), 0, 2},
      {kKeyIns, 1, 2},          {function_key(4, 2), 1, 2}, {function_key(6, 1), 1, 2},
      {'K', 1, 2},              {'k', 1, 2},              {12, 0, 2},
      {'+', 1, 0},              {kKeyDown, 0, 0},         {function_key(10, 0), 0, 0},
      {function_key(1, 0), 0, 0}, {'I', 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_refusal(c.key, true, false), c.read_only) << std::hex << c.key;
    EXPECT_EQ(command_refusal(c.key, false, true), c.filter) << std::hex << c.key;
    EXPECT_EQ(command_refusal(c.key, false, false), 0);
    EXPECT_EQ(command_refusal(c.key, true, true), c.read_only ? 1 : c.filter);
  }
}

}  // namespace
}  // namespace kovu
