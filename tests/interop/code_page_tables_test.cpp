// Tables in their own code pages and Visual FoxPro values, against python3-dbf and
// python3-dbfread: python3-dbf writes a table per code page (its header byte 29 marks
// the page); the main screen shows its text cell by cell as the characters they are;
// the record form takes typed UTF-8 in that page, refusing with the bell a character
// the page cannot hold; and dbfread reads the record back in the page the header names.
// A Visual FoxPro table that python3-dbf writes is shown without its null flags,
// edited and appended to through the record form, and read back by both readers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/table_code_page.h"
#include "kit/screen.h"
#include "platform/code_pages.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::keys;
using testing::run_command;
using testing::run_main_screen;
using testing::screen_characters;

constexpr uint16_t F(int n) { return function_key(n, 0); }

std::string script() { return std::string(KOVU_SOURCE_DIR) + "/tests/interop/coded_tables.py"; }

std::string python(const std::string& arguments) {
  std::string out;
  EXPECT_EQ(run_command("/usr/bin/python3 " + script() + " " + arguments + " 2>&1", &out), 0) << out;
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Characters, not bytes: the screen shows one cell per character.
std::string padded(const std::string& utf8, size_t cells) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return utf8 + std::string(cells > n ? cells - n : 0, ' ');
}

struct PageCase {
  const char* codec;  // as python3-dbf names it
  int page;
  const char* text;
  const char* typed;    // taken by the page
  const char* refused;  // a character it cannot hold
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.codec; }

const PageCase kPages[] = {
    {"cp437", 437, "Caf\u00E9 Ni\u00F1o \u00BD", "\u00FC\u00C7", "\u0142"},
    {"cp850", 850, "\u00C7a va \u00D8re", "\u00DF\u00C0", "\u0142"},
    {"cp852", 852, "\u0141\u00F3d\u017A \u010Cech", "\u0151\u00E9", "\u20AC"},
    {"cp866", 866, "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", "\u0451\u0416", "\u00E9"},
    {"cp1250", 1250, "\u0141\u00F3d\u017A \u017Elu\u0165", "\u0105\u00E9", "\u0416"},
    {"cp1251", 1251, "\u041F\u0440\u0438\u0432\u0435\u0442", "\u0490\u0451", "\u00E9"},
    {"cp1252", 1252, "Caf\u00E9 M\u00FCller \u00DF", "\u20AC\u00E9", "\u0142"},
    {"cp737", 737, "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", "\u03A9", "\u00E9"},
    {"mac_roman", 10000, "Cr\u00E8me br\u00FBl\u00E9e", "\u2211\u00E7", "\u0142"},
};

class CodePageTables : public ::testing::TestWithParam<PageCase> {
 protected:
  void TearDown() override { engine_shutdown(); }
  testing::TempDir dir;
};

TEST_P(CodePageTables, ShownEditedAndReadBackInTheirPage) {
  const PageCase& c = GetParam();
  std::string table = dir.file("t.dbf");
  python(std::string("write ") + c.codec + " db3 '" + table + "' '" + c.text + "' second");
  std::string shown, record_line, after;
  int bells = 0, page = 0;
  const std::string added = std::string(" ") + c.typed;
  auto run = run_main_screen(table, 0, {
      [&] {
        page = table_code_page(current_area);
        shown = screen_characters(3, 1, 20);
        bells = headless_bells();
        keys({F(3), kKeyEnd});
        headless_push_bytes(added + c.refused);
        keys({F(2)});
      },
      [&] {
        bells = headless_bells() - bells;
        after = screen_characters(3, 1, 20);
        keys({kKeyEnter});  // the record view
      },
      [&] {
        record_line = screen_characters(2, 16, 20);  // inner column 15
        keys({F(10)});
      }});
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(page, c.page);
  EXPECT_EQ(shown, padded(c.text, 20)) << "cell by cell, as the characters they are";
  EXPECT_EQ(bells, 1) << "the character the page cannot hold";
  const std::string edited = std::string(c.text) + added;
  EXPECT_EQ(after, padded(edited, 20));
  EXPECT_EQ(record_line, padded(edited, 20)) << "the record view shows it so too";
  auto names = lines_of(python("names '" + table + "'"));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], std::string("encoding=") + c.codec);
  EXPECT_EQ(names[1], edited) << "dbfread reads what was typed, in the table's page";
  EXPECT_EQ(names[2], "second");
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageTables, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           return std::string(info.param.codec);
                         });

// The chosen page wins over the mark: a table python3-dbf marked 1252 whose bytes are
// Windows Cyrillic shows its Cyrillic, and Ctrl-F6 then shows its bytes as code page
// 866, and back.
TEST(CodePageChoice, TheChosenPageWinsOverTheMark) {
  testing::TempDir dir;
  std::string table = dir.file("t.dbf");
  python("write cp1251 db3 '" + table + "' '\u041C\u0438\u0440'");
  // Marked 1252 by hand, as a program that did not know better would.
  std::string out;
  ASSERT_EQ(run_command("printf '\\003' | dd of='" + table + "' bs=1 seek=29 conv=notrunc 2>&1", &out), 0);
  std::string marked, chosen, switched, back;
  run_main_screen(table, 0, {[&] {
                               marked = screen_characters(3, 1, 3);
                               keys({F(10)});
                             }});
  ASSERT_TRUE(code_page_choose(1251));
  run_main_screen(table, 0, {[&] {
                               chosen = screen_characters(3, 1, 3);
                               keys({function_key(6, 2)});
                             },
                             [&] {
                               switched = screen_characters(3, 1, 3);
                               keys({function_key(6, 2)});
                             },
                             [&] {
                               back = screen_characters(3, 1, 3);
                               keys({F(10)});
                             }});
  code_page_choose(0);
  engine_shutdown();
  EXPECT_EQ(marked, "\u00CC\u00E8\u00F0") << "read as 1252";
  EXPECT_EQ(chosen, "\u041C\u0438\u0440");
  EXPECT_EQ(switched, "\u2560\u0448\u0401") << "the bytes CC E8 F0 in code page 866";
  EXPECT_EQ(back, "\u041C\u0438\u0440");
}

// Ctrl-Right and Ctrl-Left shift the browse rows one cell: the characters go with their
// cells, and the column that comes in is drawn in the table's page too.
TEST(CodePageScroll, OneColumnScrollKeepsTheCharacters) {
  testing::TempDir dir;
  std::string table = dir.file("wide.dbf");
  testing::TableSpec spec;
  spec.fields = {testing::field("NAME", 'C', 40), testing::field("CITY", 'C', 60)};
  spec.records = 2;
  spec.value = [](int r, int f) -> std::string {
    if (f == 0) return r == 0 ? "\xE9t\xE9 \xE0 Caf\xE9" : "Gr\xFC\xDF";  // été à Café; Grüß
    return std::string(37, '.') + "\xC6\xF8ya";                             // ...Æøya
  };
  ASSERT_EQ(testing::make_table(table, spec), 0);
  std::vector<uint8_t> bytes = testing::read_file(table);
  bytes[29] = 0x03;  // code page 1252
  testing::write_file(table, bytes);
  std::string start, right, left;
  run_main_screen(table, 0, {[&] {
                               start = screen_characters(3, 1, 78);
                               keys({kKeyCtrlRight, kKeyCtrlRight});
                             },
                             [&] {
                               right = screen_characters(3, 1, 78);
                               keys({kKeyCtrlLeft});
                             },
                             [&] {
                               left = screen_characters(3, 1, 78);
                               keys({F(10)});
                             }});
  engine_shutdown();
  const std::string line = "\u00E9t\u00E9 \u00E0 Caf\u00E9" + std::string(32, ' ') +
                           std::string(37, '.') + "\u00C6\u00F8ya" + std::string(58, ' ');
  const std::u32string all = utf8_to_unicode(line);
  auto cells = [&](int from) {  // 78 characters of the virtual line from column `from`
    std::string out;
    for (int k = from; k < from + 78; ++k) append_utf8(out, all[static_cast<size_t>(k)]);
    return out;
  };
  EXPECT_EQ(start, cells(0));
  EXPECT_EQ(right, cells(2));
  EXPECT_EQ(left, cells(1));
}

// Search and filter compare the stored bytes: what is typed goes into the table's page
// first, and upper-casing changes a to z only, so ü matches only ü.
TEST(CodePageSearch, SearchAndFilterMatchTheStoredBytes) {
  testing::TempDir dir;
  std::string table = dir.file("t.dbf");
  python("write cp1252 db3 '" + table + "' Alpha 'M\u00FCller' 'Zo\u00EB'");
  std::string found, counter_after_miss, filtered, letters;
  bool missed = false;
  auto run = run_main_screen(table, 0, {
      [&] {
        keys({F(7)});
        headless_push_bytes("m\u00FCller");
        keys({kKeyEnter});
      },
      [&] {
        found = testing::row_text(0, 49, 30);
        keys({F(7)});
        headless_push_bytes("M\u00DCLLER");
        keys({kKeyEnter});
      },
      [&] {
        missed = testing::screen_shows("Search string not found");
        keys({kKeyEsc});
      },
      [&] {
        counter_after_miss = testing::row_text(0, 49, 30);
        keys({function_key(10, 1)});
        headless_push_bytes("NAME = \"Zo\u00EB\"");
        keys({kKeyEnter});
      },
      [&] {
        filtered = screen_characters(3, 1, 20);
        letters = testing::row_text(0, 14, 3);
        keys({F(10)});
      }});
  engine_shutdown();
  EXPECT_EQ(run.result, 0);
  EXPECT_NE(found.find(" 2/3"), std::string::npos) << found;
  EXPECT_TRUE(missed) << "\u00DC is not the upper case of \u00FC here";
  EXPECT_NE(counter_after_miss.find(" 2/3"), std::string::npos) << counter_after_miss;
  EXPECT_EQ(filtered, padded("Zo\u00EB", 20));
  EXPECT_EQ(letters, " F ");
}

// The shared Visual FoxPro fixture on the main screen: each value of record 1 in the
// record view as dbfread reads it (the date as the screen's date format gives it), and
// the filter "COUNT > 5000" of the filter command shows the records dbfread counts.
TEST(VisualFoxProTables, TheFixturesValuesOnTheScreenAndThroughAFilter) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  testing::TempDir dir;
  const std::string table = dir.file("vfp_types.dbf");
  testing::copy_file(testing::fixture_path("vfp_types.dbf"), table);
  testing::copy_file(testing::fixture_path("vfp_types.fpt"), dir.file("vfp_types.fpt"));
  chmod(table.c_str(), 0644);
  auto rows = lines_of(python("values dbfread '" + table + "'"));
  ASSERT_EQ(rows.size(), 10u);
  std::vector<std::string> first;
  {
    std::istringstream cells(rows[0]);
    for (std::string cell; std::getline(cells, cell, '|');) first.push_back(cell);
  }
  ASSERT_EQ(first.size(), 7u);  // NAME COUNT PRICE STAMP RATIO NOTE FLAG
  std::string first_passing;
  size_t first_passing_recno = 0;
  for (size_t r = 0; r < rows.size() && first_passing.empty(); ++r) {
    std::string count = rows[r].substr(rows[r].find('|') + 1);
    if (std::stol(count.substr(0, count.find('|'))) > 5000) {
      first_passing = rows[r].substr(0, rows[r].find('|'));
      first_passing_recno = r + 1;
    }
  }
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string& stamp = first[3];  // CCYYMMDD hh:mm:ss
  const std::string shown_stamp = std::string(months[std::stoi(stamp.substr(4, 2)) - 1]) + "/" +
                                  stamp.substr(6, 2) + "/" + stamp.substr(2, 2) + stamp.substr(8);
  char ratio[64];
  std::snprintf(ratio, sizeof ratio, "%.0f", std::stod(first[4]));  // its field has no decimals
  std::vector<std::string> lines;
  std::string filtered, letters;
  run_main_screen(table, 1, {[&] {
                               for (int row = 2; row < 9; ++row)
                                 lines.push_back(screen_characters(row, 16, 30));
                               keys({kKeyEnter, function_key(10, 1)});  // browse view, the filter
                               testing::type_text("COUNT > 5000");
                               keys({kKeyEnter});
                             },
                             [&] {
                               filtered = screen_characters(3, 1, 12);
                               letters = testing::row_text(0, 0, 80);
                               keys({F(10)});
                             }});
  engine_shutdown();
  auto trimmed = [](const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
  };
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(trimmed(lines[0]), first[0]);
  EXPECT_EQ(trimmed(lines[1]), first[1]);
  EXPECT_EQ(trimmed(lines[2]), first[2]);
  EXPECT_EQ(trimmed(lines[3]), shown_stamp);
  EXPECT_EQ(trimmed(lines[4]), ratio);
  EXPECT_EQ(trimmed(lines[5]), first[5].empty() ? "[memo]" : "[Memo]");
  EXPECT_EQ(trimmed(lines[6]), first[6]);
  EXPECT_EQ(trimmed(filtered), first_passing);
  EXPECT_EQ(letters.substr(14, 3), " F ") << letters;
  EXPECT_NE(letters.find(" " + std::to_string(first_passing_recno) + "/10"), std::string::npos)
      << letters;
}

// A Visual FoxPro table with extreme values, an empty date and time and a null-flags
// field: the screen shows the values and never the flags; a record edited and one
// appended through the record form read back the same in python3-dbf and dbfread.
TEST(VisualFoxProTables, EditedAndAppendedRecordsReadBack) {
  testing::TempDir dir;
  std::string table = dir.file("v.dbf");
  python("vfp '" + table + "'");
  std::string header, first, second;
  auto run = run_main_screen(table, 0, {
      [&] {
        header = screen_characters(2, 1, 78);
        first = screen_characters(3, 1, 78);
        second = screen_characters(4, 1, 78);
        keys({kKeyEnter});  // the record view
      },
      [&] {
        keys({F(3), kKeyEnter});  // NAME stays
        testing::type_text("99");
        keys({kKeyEnter});
        testing::type_text("-5.25");
        keys({kKeyEnter});
        testing::type_text("12312022235958");  // under MM/DD/CCYY 99:99:99
        keys({kKeyEnter});
        testing::type_text("-3");
        keys({kKeyEnter});
        testing::type_text("12");
        keys({kKeyEnter});  // the last input: the form ends and the record is written
      },
      [&] {
        keys({kKeyIns});
        testing::type_text("new");
        keys({F(2)});
      },
      [&] { keys({F(10)}); }});
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(header.find("_null"), std::string::npos) << header;
  EXPECT_EQ(header.find("_Null"), std::string::npos) << header;
  EXPECT_NE(header.find("Count"), std::string::npos) << header;
  auto in_order = [](const std::string& row, std::initializer_list<const char*> parts) {
    size_t at = 0;
    for (const char* part : parts) {
      at = row.find(part, at);
      if (at == std::string::npos) return false;
    }
    return true;
  };
  EXPECT_TRUE(in_order(first, {"one ", " 7  ", " 12.3456  ", "Mar/04/21 05:06:07"})) << first;
  EXPECT_TRUE(in_order(second, {"two ", " -2147483647  ", " -92233720368547.5807  ",
                                "Dec/31/99 23:59:59"}))
      << second;
  for (const char* reader : {"dbfread", "dbf"}) {
    SCOPED_TRACE(reader);
    auto rows = lines_of(python(std::string("values ") + reader + " '" + table + "'"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "one|99|-5.2500|20221231 23:59:58|-3.0|12");
    EXPECT_EQ(rows[1], "two|-2147483647|-92233720368547.5807|19991231 23:59:59|-15000000000.0|")
        << "untouched";
    EXPECT_EQ(rows[3].substr(0, 6), "new|0|") << rows[3];
    EXPECT_NE(rows[3].find("||0.0|"), std::string::npos) << "no date and time, a zero double: " << rows[3];
  }
}

}  // namespace
}  // namespace kovu
