// The record edit form on the headless screen, checked by the file's bytes: an edit
// changes exactly one field of one record, an append adds exactly one record, and a
// form given up (Esc, the close box, a refused write) leaves the file as it was. Also
// the inputs' places (fields cut by the left edge, the right edge of the data area),
// the date hint, the key-bar rows and labels, the click zones, and the tools wired to
// the main screen (Ctrl-D, Alt-F4, Shift-F2, the code display cell).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/record_form.h"
#include "engine/field_access.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "kit/input_field.h"
#include "kit/screen.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/file_faults.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/main_screen_driver.h"
#include "support/ntx_check.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

// A disk that is full from the first change on.
constexpr FileFault kDiskFull{.first = 1, .count = 0, .error_number = ENOSPC, .growth_only = true};

using testing::field;
using testing::keys;
using testing::make_table;
using testing::row_text;
using testing::run_main_screen;
using testing::Step;
using testing::TableSpec;
using testing::TempDir;

// The second argument is the shift state: 0 here for the bare key, while the tests below spell out
// function_key(2, 1) for Shift-F2 and function_key(4, 3) for Alt-F4.
constexpr uint16_t F(int n) { return function_key(n, 0); }

// Values stand as the file stores them, not as the screen shows them: numbers with leading blanks
// to the field's 5 places, dates as year, month, day without separators, so a case can compare a
// stored field with a literal such as "   42".
const char* const kPeople[3][4] = {
    {"Alice", "   10", "19900105", "T"},
    {"Bob", "   20", "19851231", "F"},
    {"Carol", "   30", "20000229", "T"},
};

// A record of this table is 25 bytes: the delete mark at 0, NAME at 1, QTY at 11, BORN at 16, OK
// at 24. The offsets 0, 1 and 11 used by the shared-change test depend on this order and these
// widths, so a change to the fields has to be carried over there.
TableSpec people() {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 10), field("QTY", 'N', 5), field("BORN", 'D', 8),
                 field("OK", 'L', 1)};
  spec.records = 3;
  // Both r and f count from 0 here, unlike the record numbers in the cases, which count from 1.
  // The array holds three records, so raising spec.records needs more rows in it.
  spec.value = [](int r, int f) -> std::string { return kPeople[r][f]; };
  return spec;
}

// Where records and fields lie in a DBF file, read from its header.
struct Layout {
  // header is the offset of record 1 in the file, and length is the size of one record with its
  // delete mark included, so record r (from 1) begins at header + (r - 1) * length.
  size_t header = 0, length = 0;
  // One entry per field, in file order. Offsets are relative to the start of the record, and the
  // first is 1 because byte 0 holds the delete mark.
  std::vector<size_t> offsets, lengths;
};
// Works from the raw bytes instead of the engine's own reader, so an error in the engine's idea of
// the layout cannot hide itself in the expected file. It needs a complete DBF header: bytes 8 to
// 11 are read without a size check.
Layout layout_of(const std::vector<uint8_t>& bytes) {
  Layout l;
  // Both sizes are 16-bit numbers with the low byte first: bytes A1 00 give 161, the size of a
  // header with four field descriptors (32 + 4 * 32) and a one-byte terminator.
  l.header = bytes[8] | (bytes[9] << 8);
  l.length = bytes[10] | (bytes[11] << 8);
  size_t offset = 1;
  // Field descriptors are 32 bytes long and start at offset 32. A 0x0D in a descriptor's first
  // place ends the list; the bound on the header size stops the walk if that byte is absent.
  for (size_t d = 32; d + 32 <= l.header && bytes[d] != 0x0D; d += 32) {
    l.offsets.push_back(offset);
    // Byte 16 of a descriptor is the field's width. For the people table the widths 10, 5, 8, 1
    // turn the running offset into 1, 11, 16, 24.
    l.lengths.push_back(bytes[d + 16]);
    offset += bytes[d + 16];
  }
  return l;
}

// The file as it should be after field f (from 0) of record r (from 1) became text:
// the bytes before, with that field and the update date (which the write sets) changed.
std::vector<uint8_t> with_field(const std::vector<uint8_t>& before,
                                const std::vector<uint8_t>& after, int r, int f,
                                const std::string& text) {
  // Starting from a full copy of the old file is what makes the comparison strict: a byte changed
  // anywhere outside the named field and the date shows up as a difference, including in other
  // records, the record count or the end of the file.
  std::vector<uint8_t> expected = before;
  Layout l = layout_of(before);
  // Bytes 1 to 3 of the header hold the date of the last update. They are copied from the file
  // under test, so the comparison does not depend on the day the tests run; the bound keeps a file
  // cut short from being read past its end.
  for (int i = 1; i <= 3 && i < static_cast<int>(after.size()); ++i) expected[i] = after[i];
  // For record 2, field 0 of the people table this is header + 1 * 25 + 1, the first letter of
  // "Bob".
  size_t at = l.header + (r - 1) * l.length + l.offsets[f];
  // The whole width is rewritten: "Zoe" in a 10-wide field becomes three letters and seven blanks,
  // so leftovers of a longer old name count as a difference. Text is placed from the left, which
  // is why numbers must be given with their leading blanks.
  for (size_t k = 0; k < l.lengths[f]; ++k)
    expected[at + k] = k < text.size() ? static_cast<uint8_t>(text[k]) : ' ';
  return expected;
}

// The file after one record (the fields' texts) was appended.
std::vector<uint8_t> with_record(const std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& after,
                                 const std::vector<std::string>& texts) {
  Layout l = layout_of(before);
  // The record count is a 32-bit number, low byte first, in bytes 4 to 7. It decides where the new
  // record goes, so the file handed in must be the one from just before the append.
  int32_t count = before[4] | (before[5] << 8) | (before[6] << 16) | (before[7] << 24);
  // Whatever follows the last counted record, such as an end-of-file mark, is left out, because
  // the new record takes that place. With a count of 0 just the header is copied, which is the
  // case of the empty table.
  std::vector<uint8_t> expected(before.begin(),
                                before.begin() + static_cast<long>(l.header + count * l.length));
  for (int i = 1; i <= 3 && i < static_cast<int>(after.size()); ++i) expected[i] = after[i];
  ++count;
  for (int i = 0; i < 4; ++i) expected[4 + i] = static_cast<uint8_t>(count >> (8 * i));
  // A record of blanks already has a valid delete mark (blank for not deleted) and blank fields,
  // so an empty text, or a list with fewer texts than fields, stands for fields nobody typed into.
  std::vector<uint8_t> record(l.length, ' ');
  for (size_t f = 0; f < texts.size(); ++f)
    for (size_t k = 0; k < texts[f].size() && k < l.lengths[f]; ++k)
      record[l.offsets[f] + k] = static_cast<uint8_t>(texts[f][k]);
  expected.insert(expected.end(), record.begin(), record.end());
  // 0x1A is the end-of-file mark of the DBF format. It is expected exactly once, straight after
  // the new record, so an append that left the old mark in place or wrote none fails the
  // comparison.
  expected.push_back(0x1A);
  return expected;
}

// Where two files differ, for failure messages.
std::string differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // The sizes come first because the loop stops at the end of the shorter file: when one is the
  // other plus extra bytes, the two sizes are the whole report. Bytes that cannot be printed show
  // as a dot beside their hex value.
  std::string out = "sizes " + std::to_string(a.size()) + " " + std::to_string(b.size());
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) {
      char line[64];
      std::snprintf(line, sizeof line, "\n@%zu: %02x '%c' / %02x '%c'", i, a[i],
                    a[i] >= 32 && a[i] < 127 ? a[i] : '.', b[i], b[i] >= 32 && b[i] < 127 ? b[i] : '.');
      out += line;
    }
  return out;
}

// Rows are separated by line breaks, so a search in the result finds a text only where it stands
// within a single screen row; a message wrapped over two rows has to be looked for in pieces.
std::string whole_screen() {
  std::string s;
  for (int r = 0; r < 25; ++r) s += row_text(r) + "\n";
  return s;
}
// The counter in the title line reads like "4/4", record and then count. atoi skips leading blanks
// and stops at the slash, so the record number is what remains; it gives 0 when no number stands
// there.
int counter_record() { return std::atoi(row_text(0, 63, 10).c_str()); }
// The label of F1 to F9 on the key bar.
std::string key_label(int k) { return row_text(24, k == 1 ? 1 : 8 * k - 7, 6); }

class RecordFormTest : public ::testing::Test {
 protected:
  // Ctrl-D switches this global, which outlives a test. Left on, it would put the calendar up
  // whenever a later test moves onto a date input, and the keys meant for the form would go to the
  // calendar.
  void TearDown() override { date_now_mode = 0; }
  TempDir dir;
};

// Three tests share this type. Two of them use record, field and text to build the expected file,
// with record also the number the counter must show afterwards; the test of forms given up uses
// record for the counter alone and leaves field and text without effect.
struct EditCase {
  const char* what;
  int view;                       // 1 record view, 0 browse view
  std::vector<uint16_t> keys;     // from the start of the loop, F3 included
  int record, field;              // what changes
  const char* text;
};

TEST_F(RecordFormTest, EditChangesOneFieldOfOneRecord) {
  // In the second case Tab reaches QTY, Space empties it and "42" is typed; the three Enters then
  // go to BORN, to OK, and out of the last input, which saves. The last case goes the other way:
  // Shift-Tab from the first input wraps round to OK, where a small y is stored as Y.
  const EditCase cases[] = {
      {"record view, first input", 1, {kKeyPgDn, F(3), kKeySpace, 'Z', 'o', 'e', F(2)}, 2, 0,
       "Zoe"},
      {"record view, Enter through the last input saves", 1,
       {F(3), kKeyTab, kKeySpace, '4', '2', kKeyEnter, kKeyEnter, kKeyEnter}, 1, 1, "   42"},
      {"record view, a date typed in the input picture, the year in full", 1,
       {F(3), kKeyTab, kKeyTab, '1', '2', '2', '5', '2', '0', '3', '1', F(2)}, 1, 2, "20311225"},
      {"browse view, a date of this century passed over keeps its century", 0,
       {kKeyDown, kKeyDown, F(3), kKeySpace, 'C', 'y', kKeyTab, kKeyTab, kKeyTab, F(2)}, 3, 0,
       "Cy"},
      {"browse view, a logical field", 0, {kKeyDown, kKeyDown, F(3), kKeyTab, kKeyTab, kKeyTab,
       'f', F(2)}, 3, 3, "F"},
      {"browse view, Enter on the last input", 0,
       {kKeyDown, F(3), kKeyShiftTab, 'y', kKeyEnter}, 2, 3, "Y"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string table = dir.file("edit.dbf");
    // Cases share one file name, so the table is made anew for each; otherwise one case's edit
    // would be part of the next one's starting bytes.
    std::filesystem::remove(table);
    ASSERT_EQ(make_table(table, people()), 0);
    std::vector<uint8_t> before = testing::read_file(table);
    // The keys of a case all go in during the first step, and the second step looks at the screen
    // once the form has dealt with them. F10 then ends the session, and the file is read after
    // that.
    auto run = run_main_screen(table, c.view, {[&] {
                                                 for (uint16_t k : c.keys) keys({k});
                                               },
                                               [&] {
                                                 EXPECT_EQ(counter_record(), c.record);
                                                 // "Info" on F1 shows that the form has closed and
                                                 // the main screen's key bar is back, since the
                                                 // form's own row leaves F1 blank. A save that was
                                                 // refused would be caught here, before the bytes are
                                                 // compared.
                                                 EXPECT_EQ(key_label(1), "Info  ");
                                                 keys({F(10)});
                                               }});
    EXPECT_EQ(run.starved, 0);
    std::vector<uint8_t> after = testing::read_file(table);
    std::vector<uint8_t> expected = with_field(before, after, c.record, c.field, c.text);
    EXPECT_TRUE(after == expected) << differences(after, expected);
  }
}

// Another program changes the record while the form is open: a save keeps its changes
// to the fields not typed into here (and its delete mark), and what was typed wins
// where both changed the same field.
TEST_F(RecordFormTest, ASaveKeepsWhatAnotherProgramChangedMeanwhile) {
  struct Case {
    const char* what;
    size_t at;            // offset in the record of their change
    const char* theirs;
    const char* stored;   // record 1 afterwards
  } cases[] = {
      {"another field", 11, "   77", " Zoe          7719900105T"},
      {"the same field", 1, "Xavier    ", " Zoe          1019900105T"},
      {"the delete mark", 0, "*", "*Zoe          1019900105T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string table = dir.file("shared.dbf");
    std::filesystem::remove(table);
    ASSERT_EQ(make_table(table, people()), 0);
    // The layout is read while the table is fresh. Their change overwrites bytes in place and the
    // save does not add a record, so header size and record length still hold when record 1 is cut
    // out afterwards.
    const Layout l = layout_of(testing::read_file(table));
    auto run = run_main_screen(table, 1, {[&] { keys({F(3), kKeySpace, 'Z', 'o', 'e'}); },
                                          [&] {
                                            // The change is made through plain file calls, past
                                            // the engine, as another program would do it. The form
                                            // already holds the old record and the typed "Zoe" at
                                            // this moment.
                                            FILE* f = std::fopen(table.c_str(), "r+b");
                                            ASSERT_NE(f, nullptr);
                                            std::fseek(f, static_cast<long>(l.header + c.at), SEEK_SET);
                                            std::fwrite(c.theirs, 1, std::strlen(c.theirs), f);
                                            std::fclose(f);
                                            // F2 has to come after fclose, which flushes the
                                            // buffered bytes: a save that ran earlier would meet
                                            // the old record, and the late flush would then
                                            // overwrite what it stored.
                                            keys({F(2)});
                                          },
                                          [&] { keys({F(10)}); }});
    EXPECT_EQ(run.starved, 0);
    std::vector<uint8_t> after = testing::read_file(table);
    // All 25 bytes of record 1 are compared, delete mark included. In the first case "Zoe" comes
    // from the form and 77 from the other program; a form that wrote back its own copy of the
    // record would bring the old 10 back.
    EXPECT_EQ(std::string(after.begin() + static_cast<long>(l.header),
                          after.begin() + static_cast<long>(l.header + l.length)),
              c.stored);
  }
}

// Typing into a record's numbers and dates as users expect: a fresh value is typed
// anew, a year of two digits falls in the century window (today 1 June 2025: 1946 to
// 2045), four digits stay, and control keys edit instead of being typed. Each case
// checks the bytes the file holds afterwards.
TEST_F(RecordFormTest, TypingNumbersDatesAndControlKeys) {
  // A fixed day keeps both edges of the century window still: 070445 gives 2045 and 070446 gives
  // 1946 whatever year the tests run in.
  platform_set_today_for_tests({2025, 6, 1});
  // Control keys arrive as the letter's place in the alphabet, in the same value range as typed
  // characters, so an input has to tell them apart from text itself.
  const uint16_t kCtrlY = 25, kCtrlC = 3, kCtrlA = 1, kCtrlF = 6;
  // A digit typed first replaces the whole number, so 77 over "   10" gives 77. After End and Left
  // the cursor stands on the 1 and typing overwrites in place, so 7 gives 70. In the last case
  // Ctrl-F goes behind "Alice", the "!" is added there, Ctrl-A returns to the start and "a"
  // overwrites "A".
  const EditCase cases[] = {
      {"77 typed over 10 stores 77", 1, {F(3), kKeyTab, '7', '7', F(2)}, 1, 1, "   77"},
      {"Space still blanks first", 1, {F(3), kKeyTab, kKeySpace, '5', F(2)}, 1, 1, "    5"},
      {"a letter first leaves the number", 1, {F(3), kKeyTab, 'x', F(2)}, 1, 1, "   10"},
      {"a cursor key first, then typed over", 1, {F(3), kKeyTab, kKeyEnd, kKeyLeft, '7', F(2)},
       1, 1, "   70"},
      {"123199 over 12/31/1985 is 1999, not 9985", 1,
       {kKeyPgDn, F(3), kKeyTab, kKeyTab, '1', '2', '3', '1', '9', '9', F(2)}, 2, 2, "19991231"},
      {"two digits 45: 2045", 1, {F(3), kKeyTab, kKeyTab, '0', '7', '0', '4', '4', '5', F(2)}, 1,
       2, "20450704"},
      {"two digits 46: 1946", 1, {F(3), kKeyTab, kKeyTab, '0', '7', '0', '4', '4', '6', F(2)}, 1,
       2, "19460704"},
      {"four digits stay", 1,
       {F(3), kKeyTab, kKeyTab, '0', '7', '0', '4', '2', '1', '0', '1', F(2)}, 1, 2, "21010704"},
      {"browse view: a two-digit year", 0,
       {F(3), kKeyTab, kKeyTab, '1', '1', '1', '1', '1', '1', F(2)}, 1, 2, "20111111"},
      {"Ctrl-Y blanks the rest of a name, Ctrl-C is not typed", 1,
       {F(3), kKeyRight, kKeyRight, kCtrlY, kCtrlC, F(2)}, 1, 0, "Al"},
      {"Ctrl-F to the end and Ctrl-A back", 1, {F(3), kCtrlF, '!', kCtrlA, 'a', F(2)}, 1, 0,
       "alice!"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string table = dir.file("typing.dbf");
    std::filesystem::remove(table);
    ASSERT_EQ(make_table(table, people()), 0);
    std::vector<uint8_t> before = testing::read_file(table);
    auto run = run_main_screen(table, c.view, {[&] {
                                                 for (uint16_t k : c.keys) keys({k});
                                               },
                                               [&] {
                                                 EXPECT_EQ(counter_record(), c.record);
                                                 keys({F(10)});
                                               }});
    EXPECT_EQ(run.starved, 0);
    std::vector<uint8_t> after = testing::read_file(table);
    std::vector<uint8_t> expected = with_field(before, after, c.record, c.field, c.text);
    EXPECT_TRUE(after == expected) << differences(after, expected);
  }
  // The pinned day must not outlast this test: the calendar test compares the stored date with the
  // system's own.
  platform_set_today_for_tests({});
}

// A field with more decimals than its places leave room for, as another program may
// write one (N9.9): the form takes a value for it and writes it in the layout the
// field's numbers have, the point in the first place.
TEST_F(RecordFormTest, NumberWithAsManyDecimalsAsPlaces) {
  // The table is first made with 7 decimals and its header is then changed by hand to 9, as many
  // as the field has places. The value ".12345678" already fills the 9 places with a point and 8
  // decimals, so the record itself needs no change.
  std::string table = dir.file("fraction.dbf");
  TableSpec spec;
  spec.fields = {field("RATE", 'N', 9, 7), field("NOTE", 'C', 4)};
  spec.records = 1;
  spec.value = [](int, int f) { return std::string(f ? "note" : ".12345678"); };
  ASSERT_EQ(make_table(table, spec), 0);
  std::vector<uint8_t> bytes = testing::read_file(table);
  // The first descriptor starts at 32, so 32 + 16 is the width of RATE and the byte after it its
  // decimals. Checking for 9 here confirms the patch below hits the right field.
  ASSERT_EQ(bytes[32 + 16], 9);
  bytes[32 + 17] = 9;  // the decimals byte of RATE
  testing::write_file(table, bytes);
  std::vector<uint8_t> before = bytes;
  // The two inputs take a first key differently: "5" replaces the number as a whole, while "x" in
  // the character field overwrites one letter and turns "note" into "xote".
  auto run = run_main_screen(table, 1, {[&] { keys({F(3), '5', kKeyTab, 'x', F(2)}); },
                                        [&] { keys({F(10)}); }});
  EXPECT_EQ(run.starved, 0);
  std::vector<uint8_t> after = testing::read_file(table);
  std::vector<uint8_t> expected = with_field(before, after, 1, 0, ".50000000");
  // Two fields change in one save, so the second call builds on the result of the first instead of
  // on the original bytes.
  expected = with_field(expected, after, 1, 1, "xote");
  EXPECT_TRUE(after == expected) << differences(after, expected);
}

TEST_F(RecordFormTest, FormGivenUpWritesNothing) {
  // In the last two cases F2 does not close the form: 1345 makes month 13, and 1231 leaves the
  // year untyped. The Esc that follows is what ends them, and neither key may have written
  // anything.
  const EditCase cases[] = {
      {"record view, Esc", 1, {F(3), kKeySpace, 'X', kKeyTab, '9', kKeyEsc}, 1, 0, ""},
      {"browse view, Esc", 0, {kKeyDown, F(3), kKeySpace, 'X', kKeyEsc}, 2, 0, ""},
      {"browse view, a key that ends the form without saving", 0, {F(3), 'X', F(1)}, 1, 0, ""},
      {"record view, an impossible date is refused by F2, then Esc", 1,
       {F(3), kKeyTab, kKeyTab, '1', '3', '4', '5', F(2), kKeyEsc}, 1, 0, ""},
      {"record view, a date typed in part is refused by F2, then Esc", 1,
       {F(3), kKeyTab, kKeyTab, '1', '2', '3', '1', F(2), kKeyEsc}, 1, 0, ""},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string table = dir.file("cancel.dbf");
    std::filesystem::remove(table);
    ASSERT_EQ(make_table(table, people()), 0);
    std::vector<uint8_t> before = testing::read_file(table);
    std::string shown;
    auto run = run_main_screen(table, c.view, {[&] {
                                                 for (uint16_t k : c.keys) keys({k});
                                               },
                                               [&] {
                                                 EXPECT_EQ(counter_record(), c.record);
                                                 shown = whole_screen();
                                                 keys({F(10)});
                                               }});
    EXPECT_EQ(run.starved, 0);
    // A capital X occurs nowhere in the people table, so finding one on the screen means typed
    // text is still displayed after the form was given up. Names added to the table or to these
    // cases have to respect that.
    EXPECT_EQ(shown.find('X'), std::string::npos) << "what was typed is not shown\n" << shown;
    // The comparison is with the untouched bytes, update date included, so even a save that
    // rewrote the same values on another day would fail.
    EXPECT_EQ(testing::read_file(table), before);
  }
}

TEST_F(RecordFormTest, AppendAddsOneRecordInBothViews) {
  for (int view : {1, 0}) {
    SCOPED_TRACE(view ? "record view" : "browse view");
    std::string table = dir.file("append.dbf");
    std::filesystem::remove(table);
    ASSERT_EQ(make_table(table, people()), 0);
    std::vector<uint8_t> before = testing::read_file(table);
    auto run = run_main_screen(table, view, {[&] { keys({kKeyIns}); },
                                             [&] {
                                               // BORN is passed over with the second of two Tabs in
                                               // a row and must be stored blank. The 7 is expected
                                               // right-aligned in its 5 places and the small t as
                                               // T.
                                               keys({kKeySpace, 'N', 'e', 'w', kKeyTab, '7',
                                                     kKeyTab, kKeyTab, 't', F(2)});
                                             },
                                             [&] {
                                               // Both halves matter: the form leaves the new record
                                               // as the current one, and the count beside it has
                                               // grown from 3 to 4.
                                               EXPECT_EQ(counter_record(), 4);
                                               EXPECT_NE(row_text(0, 60, 20).find("4/4"),
                                                         std::string::npos);
                                               keys({F(10)});
                                             }});
    EXPECT_EQ(run.starved, 0);
    std::vector<uint8_t> after = testing::read_file(table);
    EXPECT_EQ(after, with_record(before, after, {"New", "    7", "", "T"}));
  }
}

// F3 on an empty table types the first record.
TEST_F(RecordFormTest, EditOnAnEmptyTableAppends) {
  for (int view : {1, 0}) {
    SCOPED_TRACE(view ? "record view" : "browse view");
    std::string table = dir.file("empty.dbf");
    std::filesystem::remove(table);
    TableSpec spec = people();
    // With no records the table is just a header, so the expected file is that header with a count
    // of 1, the record "One" and the end mark.
    spec.records = 0;
    ASSERT_EQ(make_table(table, spec), 0);
    std::vector<uint8_t> before = testing::read_file(table);
    auto run = run_main_screen(table, view, {[&] { keys({F(3), 'O', 'n', 'e', F(2)}); },
                                             [&] {
                                               EXPECT_NE(row_text(0, 60, 20).find("1/1"),
                                                         std::string::npos);
                                               keys({F(10)});
                                             }});
    EXPECT_EQ(run.starved, 0);
    std::vector<uint8_t> after = testing::read_file(table);
    EXPECT_EQ(after, with_record(before, after, {"One"}));
  }
}

TEST_F(RecordFormTest, MemoActionParameterNamesTheMemoKind) {
  std::string table = dir.file("kinds.dbf");
  ASSERT_EQ(make_table(table, people()), 0);
  int area = table_open(table);
  ASSERT_GE(area, 0);
  WorkArea* wa = table_area(area);
  const struct {
    unsigned char version;
    int parameter;
  } cases[] = {{0x83, 0x1002}, {0x8B, 0x1002}, {0xF5, 0x2002}, {0x30, 0x2002}, {0x03, 0x2002}};
  // One open table serves five cases because the version byte is changed in the work area's copy
  // of the header. The first two versions expect 0x1002 and the rest 0x2002; the low digit is the
  // 2 passed in. Version 0x03 shares the second group, so a version outside the first pair must
  // not fall into it.
  for (const auto& c : cases) {
    wa->header[0] = c.version;
    EXPECT_EQ(memo_action_parameter(area, 2), c.parameter) << int(c.version);
  }
  table_close(area);
}

TEST_F(RecordFormTest, InputsStayInsideTheDataArea) {
  std::string table = dir.file("wide.dbf");
  TableSpec spec;
  // Two fields of 40 cells cannot both fit between the frame's sides on an 80-column screen, so
  // the input for B is cut at the right edge.
  spec.fields = {field("A", 'C', 40), field("B", 'C', 40)};
  spec.records = 1;
  spec.value = [](int, int f) { return std::string(f ? "b" : "a"); };
  ASSERT_EQ(make_table(table, spec), 0);
  std::vector<uint8_t> before = testing::read_file(table);
  std::vector<uint16_t> typing = {F(3), kKeyTab};
  // Forty characters fill B completely, more than its visible part holds, so the input has to
  // scroll its text while its cells stay where they are.
  for (int i = 0; i < 40; ++i) typing.push_back('x');
  auto run = run_main_screen(table, 0, {[&] {
                                          for (uint16_t k : typing) keys({k});
                                        },
                                        [&] {
                                          // Column 79 holds the frame's right side and column 78
                                          // is the last cell for data. The x's must reach 71 to 78
                                          // and leave the frame character standing.
                                          EXPECT_EQ(scr_char(3, 79), 0xBA) << "frame kept";
                                          EXPECT_EQ(row_text(3, 71, 8), "xxxxxxxx");
                                          keys({F(2)});
                                        },
                                        [&] { keys({F(10)}); }});
  EXPECT_EQ(run.starved, 0);
  std::vector<uint8_t> after = testing::read_file(table);
  // All 40 characters are stored although fewer were visible: the cut concerns the display, not
  // the length of the value.
  EXPECT_EQ(after, with_field(before, after, 1, 1, std::string(40, 'x')));

  // One column scrolled: the first field is cut by the left edge and gets no input.
  before = after;
  // No Tab is sent here, so the first input the form offers must be the one for B, field 1. Space
  // clears its forty x's before the z, and A has to come through unchanged.
  run = run_main_screen(table, 0, {[&] { keys({kKeyCtrlRight, F(3), kKeySpace, 'z', F(2)}); },
                                   [&] { keys({F(10)}); }});
  EXPECT_EQ(run.starved, 0);
  after = testing::read_file(table);
  EXPECT_EQ(after, with_field(before, after, 1, 1, "z"));
}

TEST_F(RecordFormTest, DateHintFollowsTheInputWhenThereIsRoom) {
  std::string table = dir.file("hint.dbf");
  ASSERT_EQ(make_table(table, people()), 0);
  std::string full, narrow;
  run_main_screen(table, 1, {[&] { keys({F(3)}); },
                             [&] {
                               // BORN is the third field and stands on row 4. Its 21 cells from
                               // column 16 are the date (10), a blank, and the hint (10), at
                               // columns 27 to 36.
                               full = row_text(4, 16, 21);
                               keys({kKeyEsc});
                             },
                             [&] { keys({F(10)}); }});
  EXPECT_EQ(full, "01/05/1990 MM/DD/CCYY");
  run_main_screen(table, 1, {[&] { keys({F(3)}); },
                             [&] {
                               // This run limits the window to column 30. A hint at the place it
                               // had in the first run would end at column 36, so it is left out
                               // whole, not cut, while the date itself stays.
                               narrow = row_text(4, 0, 31);
                               keys({kKeyEsc});
                             },
                             [&] { keys({F(10)}); }},
                  0, 0, 24, 30);
  EXPECT_NE(narrow.find("01/05/1990"), std::string::npos) << narrow;
  EXPECT_EQ(narrow.find("MM/DD"), std::string::npos) << narrow;
}

TEST_F(RecordFormTest, KeyBarRowsAndTheMemoLabel) {
  std::string plain = dir.file("plain.dbf"), memo = dir.file("memo.dbf");
  ASSERT_EQ(make_table(plain, people()), 0);
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 10), field("NOTE", 'M', 10)};
  spec.records = 1;
  spec.value = [](int, int f) { return std::string(f ? "" : "Memo owner"); };
  ASSERT_EQ(make_table(memo, spec), 0);
  struct {
    const std::string* table;
    const char* f5;
  } cases[] = {{&plain, "      "}, {&memo, "Mptred"}};
  for (auto& c : cases) {
    for (int view : {1, 0}) {
      SCOPED_TRACE(*c.table + (view ? " record view" : " browse view"));
      // The form row and the memo values are checked while the form is open, for a table with a
      // memo field and one without, in both views. A table without one must leave F5 blank, report
      // a count of 0 and answer -1 for the field.
      run_main_screen(*c.table, view, {[&] { keys({F(3)}); },
                                       [&] {
                                         EXPECT_EQ(key_label(2), "Save  ");
                                         EXPECT_EQ(key_label(6), "Chrcod");
                                         EXPECT_EQ(key_label(5), c.f5);
                                         EXPECT_EQ(key_label(1), "      ");
                                         // What the memo viewer is given.
                                         const bool with_memo = c.table == &memo;
                                         EXPECT_EQ(form_memo_count(), with_memo ? 1 : 0);
                                         EXPECT_EQ(form_memo_field(0),
                                                   with_memo ? make_field_ref(current_area, 1) : -1);
                                         EXPECT_EQ(form_memo_record(), 1);
                                         keys({kKeyEsc});
                                       },
                                       [&] {
                                         EXPECT_EQ(key_label(1), "Info  ");
                                         EXPECT_EQ(key_label(5), "GoTo  ");
                                         // These are the two ends of the double bottom line with
                                         // its corners; the form uses that row while it is open,
                                         // and it must be whole again afterwards.
                                         EXPECT_EQ(row_text(23, 0, 3), "\310\315\315");
                                         EXPECT_EQ(row_text(23, 77, 3), "\315\315\274");
                                         keys({F(10)});
                                       }});
    }
  }
}

TEST_F(RecordFormTest, ClicksOnTheSaveCellAndTheCloseBox) {
  std::string table = dir.file("click.dbf");
  ASSERT_EQ(make_table(table, people()), 0);
  std::vector<uint8_t> before = testing::read_file(table);
  std::string box;
  run_main_screen(table, 1, {[&] { keys({F(3), kKeySpace, 'Q'}); },
                             [&] {
                               box = row_text(1, 1, 3);
                               // Row 1, column 2 is the middle cell of the box shown in columns 1
                               // to 3. The next step finds plain frame line there, which shows the
                               // form is gone, and then opens a second one.
                               headless_click(1, 2);
                             },
                             [&] {
                               EXPECT_EQ(row_text(1, 1, 3), "\315\315\315");
                               keys({F(3), kKeySpace, 'Q'});
                             },
                             [&] { headless_click(24, 12); },
                             [&] { keys({F(10)}); }});
  EXPECT_EQ(box, "[\376]");
  std::vector<uint8_t> after = testing::read_file(table);
  EXPECT_EQ(after, with_field(before, after, 1, 0, "Q"));
}

TEST_F(RecordFormTest, RefusedWritesAreReportedAndKeepTheFile) {
  // A name already in a unique index.
  std::string table = dir.file("unique.dbf");
  ASSERT_EQ(make_table(table, people()), 0);
  std::vector<uint8_t> before = testing::read_file(table);
  std::string screen;
  run_main_screen(table, 0, {[&] {
                               // The index is made inside the first step because it needs the
                               // table already open in the current area. In name order Ctrl-PgUp
                               // and Down lead from Alice to Bob, and typing "Alice" over Bob
                               // produces the duplicate key.
                               ASSERT_GE(ntx_create(dir.file("names.ntx"), "NAME", true, false), 0);
                               keys({kKeyCtrlPgUp, kKeyDown, F(3), kKeySpace, 'A', 'l', 'i', 'c',
                                     'e', F(2)});
                             },
                             [&] {
                               screen = whole_screen();
                               keys({kKeyEsc});
                             },
                             [&] {
                               // Row 3 is the first record of the browse view and row 4 the
                               // second. "Bob" there shows the refused name was dropped from the
                               // display as well as from the file.
                               EXPECT_EQ(row_text(4, 1, 5), "Bob  ") << "the row shows the record as stored";
                               keys({F(10)});
                             }});
  EXPECT_NE(screen.find("Key already in a unique index"), std::string::npos) << screen;
  EXPECT_EQ(testing::read_file(table), before);

  // Ins on a read-only table says so before anything is typed.
  std::string locked = dir.file("locked.dbf");
  ASSERT_EQ(make_table(locked, people()), 0);
  std::vector<uint8_t> locked_before = testing::read_file(locked);
  // The mode is changed after the table is made and the bytes are read, since making it needs
  // write access; it is given back once the run is over.
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  screen.clear();
  auto run = run_main_screen(locked, 1, {[&] { keys({kKeyIns}); },
                                         [&] {
                                           screen = whole_screen();
                                           keys({kKeyEsc});
                                         },
                                         [&] {
                                           EXPECT_EQ(counter_record(), 1);
                                           keys({F(10)});
                                         }});
  ::chmod(locked.c_str(), 0644);
  EXPECT_EQ(run.starved, 0);
  EXPECT_NE(screen.find("Base marked READ-ONLY"), std::string::npos) << screen;
  EXPECT_EQ(testing::read_file(locked), locked_before);
}

TEST_F(RecordFormTest, AFailedWriteWithAnIndexSaysWhatHappenedToTheRecord) {
  std::string table = dir.file("people.dbf");
  std::string index = dir.file("names.ntx");
  ASSERT_EQ(make_table(table, people()), 0);
  std::vector<uint8_t> before = testing::read_file(table);
  // F2 is part of the keys, so the append reaches the disk under whichever fault was set just
  // before the call. Both halves of the test use it.
  auto append_dave = [] { keys({kKeyIns, 'D', 'a', 'v', 'e', F(2)}); };

  // A full disk: the record is not written, and nothing else is either.
  std::string screen;
  run_main_screen(table, 1, {[&] {
                               ASSERT_GE(ntx_create(index, "NAME", false, false), 0);
                               table_unlock(current_area, -1);
                               // The bytes are taken again after the index has been created and
                               // right before the fault is set, so the comparison below covers the
                               // append alone. The second half relies on the same bytes, since
                               // this append stores nothing.
                               before = testing::read_file(table);
                               file_fault_set(kDiskFull);
                               append_dave();
                             },
                             [&] {
                               // The fault is lifted before the message is dismissed, so that
                               // closing the form and the table runs on a working disk.
                               file_fault_set(FileFault{});
                               screen = whole_screen();
                               keys({kKeyEsc});
                             },
                             [&] { keys({F(10)}); }});
  EXPECT_NE(screen.find("Record not written"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No space left on device"), std::string::npos) << screen;
  EXPECT_EQ(testing::read_file(table), before) << differences(testing::read_file(table), before);
  // The index must be as untouched as the table: still valid, with the three names and no entry
  // for a Dave who was never stored.
  testing::NtxReport report = testing::ntx_check_file(index);
  ASSERT_TRUE(report.valid) << report.problem;
  EXPECT_EQ(report.entries.size(), 3u);

  // A write error on the index once the record is stored: said to be written, so that
  // nobody types it again, and the index set aside.
  screen.clear();
  run_main_screen(table, 1, {[&] {
                               table_select(current_area);
                               ASSERT_GE(ntx_open(index), 0);
                               // Marker, record, count, then the index's leaf page.
                               file_fault_set({.first = 4, .error_number = EIO, .deletes = true});
                               append_dave();
                             },
                             [&] {
                               file_fault_set(FileFault{});
                               screen = whole_screen();
                               keys({kKeyEsc});
                             },
                             [&] {
                               // The failed index is no longer the table's order, so the session
                               // goes on in record order instead of through an index that lacks
                               // the new record.
                               EXPECT_EQ(table_area(current_area)->order, -1);
                               keys({F(10)});
                             }});
  EXPECT_NE(screen.find("Record written, index not updated"), std::string::npos) << screen;
  EXPECT_NE(screen.find("names.ntx could not be updated:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Input/output error"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Rebuild the index with F6"), std::string::npos) << screen;
  EXPECT_EQ(testing::read_file(table), with_record(before, testing::read_file(table),
                                                    {"Dave", "", "", ""}))
      << "the record stored once";
  int area = table_open(table);
  ASSERT_GE(area, 0);
  // Starting from the value for success means the check below passes only if ntx_open itself
  // reports the damage.
  NtxOpenProblem problem = kNtxOpened;
  EXPECT_LT(ntx_open(index, &problem), 0);
  EXPECT_EQ(problem, kNtxDamaged) << "the next run refuses the index until it is rebuilt";
  // This area was opened directly, outside the main screen's run, so the test has to release it
  // itself.
  engine_shutdown();
}

TEST_F(RecordFormTest, CodeDisplayOnTheBottomFrameLine) {
  std::string table = dir.file("code.dbf");
  ASSERT_EQ(make_table(table, people()), 0);
  std::string bottom;
  run_main_screen(table, 1, {[&] {
                               bottom = row_text(23);
                               keys({F(3), F(6)});
                             },
                             [&] {
                               // The cursor stands on the A of "Alice", code 65 or hex 41. The
                               // second F6 turns the display off again, and the frame line must
                               // then equal the copy taken before the form opened.
                               EXPECT_EQ(row_text(23, 62, 16), "Hex 0x41 Dec 065");
                               keys({F(6), kKeyEsc});
                             },
                             [&] {
                               EXPECT_EQ(row_text(23), bottom);
                               keys({F(10)});
                             }});
}

// Ctrl-D turns the calendar on for date inputs; the calendar shows its own key-bar row
// and gives the bar back; the day it gives is stored in the record.
TEST_F(RecordFormTest, EnhancedDateInputAndTheCalendar) {
  std::string table = dir.file("dates.dbf");
  ASSERT_EQ(make_table(table, people()), 0);
  std::vector<uint8_t> before = testing::read_file(table);
  std::string on, off;
  run_main_screen(table, 1, {[&] { keys({kKeyCtrlD}); },
                             [&] {
                               on = whole_screen();
                               keys({kKeyEsc});
                             },
                             [&] {
                               EXPECT_EQ(date_now_mode, 1);
                               // With the mode on, two Tabs onto BORN are enough to bring the
                               // calendar up, with no further key.
                               keys({F(3), kKeyTab, kKeyTab});
                             },
                             [&] {
                               EXPECT_EQ(key_label(1), "Year+ ") << "the calendar is up";
                               // Enter takes the day the calendar starts on. The expected file has
                               // today there, not the stored 5 January 1990.
                               keys({kKeyEnter});
                             },
                             [&] {
                               EXPECT_EQ(key_label(2), "Save  ") << "back to the form's row";
                               keys({F(2)});
                             },
                             [&] { keys({kKeyCtrlD}); },
                             [&] {
                               off = whole_screen();
                               keys({kKeyEsc});
                             },
                             [&] {
                               EXPECT_EQ(date_now_mode, 0);
                               // The mode is off by now, so this shows that Alt-F4 opens the
                               // calendar from the main screen without it.
                               keys({function_key(4, 3)});  // Alt-F4
                             },
                             [&] {
                               EXPECT_EQ(key_label(1), "Year+ ");
                               keys({kKeyEsc});
                             },
                             [&] {
                               EXPECT_EQ(key_label(1), "Info  ");
                               keys({F(10)});
                             }});
  EXPECT_NE(on.find("Enhanced DATE Input"), std::string::npos) << on;
  EXPECT_NE(on.find("Now is ON!"), std::string::npos) << on;
  EXPECT_NE(off.find("Now is OFF!"), std::string::npos) << off;
  std::time_t now = std::time(nullptr);
  char today[16];
  // Same eight digits as a date field in the file, taken from local time, the day the user's
  // calendar shows.
  std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
  std::vector<uint8_t> after = testing::read_file(table);
  std::vector<uint8_t> expected = with_field(before, after, 1, 2, today);
  EXPECT_TRUE(after == expected) << differences(after, expected);
}

TEST_F(RecordFormTest, SaveStructureFromTheMainScreen) {
  std::string table = dir.file("shape.dbf");
  ASSERT_EQ(make_table(table, people()), 0);
  std::string asked;
  run_main_screen(table, 1, {[&] { keys({function_key(2, 1)}); },
                             [&] {
                               asked = whole_screen();
                               // Enter accepts what is suggested; the two Enters after it, in
                               // steps of their own, answer what comes next, and F10 ends the run.
                               keys({kKeyEnter});
                             },
                             [&] { keys({kKeyEnter}); },
                             [&] { keys({kKeyEnter}); },
                             [&] { keys({F(10)}); }});
  EXPECT_NE(asked.find("Save structure as"), std::string::npos) << asked;
  // The structure of the table, as a text or a structure table, beside it.
  bool written = false;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    // The table's own header contains both field names, so without this skip the check would
    // succeed even if nothing had been saved.
    if (e.path().filename() == "shape.dbf") continue;
    std::vector<uint8_t> bytes = testing::read_file(e.path().string());
    std::string text(bytes.begin(), bytes.end());
    // The output is found by content because the test does not fix its name or format; the names
    // of two fields must occur in the same file.
    written = written || (text.find("NAME") != std::string::npos &&
                          text.find("BORN") != std::string::npos);
  }
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace kovu
