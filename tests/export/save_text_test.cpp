// Saving records to a text file, through the real command on the headless screen and
// checked byte by byte against the layout: the heading and record cells with and
// without a delimiter, [yes]/[not], dates in the display format, [memo], the filter
// line, the range, marked records, shown fields, appending a second heading; a file
// that cannot be opened and writes that fail part-way stop with a box naming the file
// and the records written, which are exactly the records in the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/filter_command.h"
#include "engine/table.h"
#include "export/record_walk.h"
#include "export/text_export.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/view_state.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field;
using testing::keys;
using testing::row_text;
using testing::run_main_screen;
using testing::TableSpec;
using testing::type_text;
using testing::Step;

constexpr uint16_t Ak(int n) { return function_key(n, 3); }
constexpr uint16_t Sk(int n) { return function_key(n, 1); }

std::string screen() {
  std::string s;
  for (int r = 0; r < 25; ++r) s += row_text(r) + "\n";
  return s;
}

std::string read_text(const std::string& path) {
  std::vector<uint8_t> b = testing::read_file(path);
  return std::string(b.begin(), b.end());
}

// NAME C5, QTY N6.2, BORN D, OK L, NOTE M.
const char* const kRows[][5] = {
    {"Alice", "  1.50", "19900105", "T", "         1"},
    {"Bob", "-12.00", "        ", "F", "          "},
    {"Carol", "100.25", "20000229", " ", "         2"},
    {"Dan", "  0.00", "19851231", "y", "          "},
};

TableSpec mixed(std::vector<int> deleted = {}) {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 5), field("QTY", 'N', 6, 2), field("BORN", 'D', 8),
                 field("OK", 'L', 1), field("NOTE", 'M', 10)};
  spec.records = 4;
  spec.value = [](int r, int f) { return std::string(kRows[r][f]); };
  spec.deleted = [deleted](int r) {
    for (int d : deleted)
      if (d == r + 1) return true;
    return false;
  };
  return spec;
}

// The lines the layout gives with the delimiter "|" and the display format MMM/DD/YY,
// written out cell by cell: NAME 1+5+3, QTY 1+6+3, BORN 1+9+3, OK 1+max(2,1)+3 in the
// heading and 1+max(2,5)+3 in a record, NOTE 1+max(4,10)+3 and 1+max(4,6)+3.
const char* const kHeading = "  RecNo  NAME     QTY       BORN         OK    NOTE          \r\n\r\n";
const char* const kLines[] = {
    "      1  Alice|     1.50|   Jan/05/90|   [yes]|   [memo]|   \r\n",
    "      2  Bob  |   -12.00|      /  /  |   [not]|   [memo]|   \r\n",
    "      3  Carol|   100.25|   Feb/29/00|   [not]|   [memo]|   \r\n",
    "      4  Dan  |     0.00|   Dec/31/85|   [yes]|   [memo]|   \r\n",
};

class SaveTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filter_expression.clear();
    export_set_block_bytes(0);
  }
  void TearDown() override {
    file_fault_set(FileFault{});
    export_set_block_bytes(0);
    engine_shutdown();
  }
  // Alt-F1 with the range, the answers to the questions asked (each an Enter after the
  // keys given), the name, the existing-file answer and the delimiter.
  void save(const std::string& table, std::vector<uint16_t> after_range,
            const std::string& delimiter, std::vector<Step> extra = {}) {
    std::vector<Step> steps;
    steps.push_back([] { keys({Ak(1)}); });
    steps.push_back([] { keys({kKeyEnter, kKeyEnter}); });  // start and end: the defaults
    steps.push_back([after_range] {
      for (uint16_t k : after_range) headless_push_key(k);
    });
    steps.push_back([delimiter] {
      headless_push_key(kKeySpace);
      type_text(delimiter);
      headless_push_key(kKeyEnter);
    });
    for (Step& s : extra) steps.push_back(s);
    steps.push_back([] { keys({function_key(10, 0)}); });
    run_main_screen(table, 1, steps);
  }
  testing::TempDir dir;
};

TEST_F(SaveTextTest, CellsFollowTheLayout) {
  std::string table = dir.file("t.dbf");
  ASSERT_EQ(testing::make_table(table, mixed()), 0);
  // Name as offered ("t.txt"), Ok to create it.
  save(table, {kKeyEnter, kKeyEnter}, "|");
  std::string expected = kHeading;
  for (const char* l : kLines) expected += l;
  EXPECT_EQ(read_text(dir.file("t.txt")), expected);
}

TEST_F(SaveTextTest, WithoutDelimiterAndWithTheLayoutsEdgeCases) {
  std::string table = dir.file("plain.dbf");
  ASSERT_EQ(testing::make_table(table, mixed()), 0);
  WorkArea* wa;
  int area = table_open(table);
  ASSERT_GE(area, 0);
  wa = table_area(area);
  TextLayout layout = text_layout(area, {0, 3}, "", "MMM/DD/YY");
  std::string out;
  append_heading(layout, &out);
  // NAME C5 without delimiter: 0 + 5 + 3 = 8; OK: 0 + 2 + 3.
  EXPECT_EQ(out, "  RecNo  NAME    OK   \r\n\r\n");
  out.clear();
  table_go(area, 3);
  append_record_line(layout, 12345678, table_area(area)->record, &out);
  EXPECT_EQ(out, "12345678  Carol   [not]   \r\n") << "a wide record number pushes the line";
  layout = text_layout(area, {0}, "|", "MMM/DD/YY");
  out.clear();
  append_heading(layout, &out);
  EXPECT_EQ(out, "  RecNo  NAME     \r\n\r\n") << "NAME and five blanks";
  out.clear();
  table_go(area, 1);
  append_record_line(layout, 1, table_area(area)->record, &out);
  EXPECT_EQ(out, "      1  Alice|   \r\n");
  (void)wa;
  table_close(area);
}

TEST_F(SaveTextTest, TheFilterLineMarkedRecordsShownFieldsAndAppending) {
  std::string table = dir.file("f.dbf");
  ASSERT_EQ(testing::make_table(table, mixed({2, 4})), 0);
  // Marked records are asked for (Enter takes the second choice, Marked records); the
  // file is new.
  save(table, {kKeyEnter, kKeyEnter, kKeyEnter}, "|");
  EXPECT_EQ(read_text(dir.file("f.txt")), std::string(kHeading) + kLines[1] + kLines[3]);

  // Appending: the file exists, Enter would take Overwrite; Left first takes Append. All
  // records this time (Left Enter on the marked question).
  save(table, {kKeyLeft, kKeyEnter, kKeyEnter, kKeyLeft, kKeyEnter}, "");
  std::string text = read_text(dir.file("f.txt"));
  EXPECT_EQ(text.find("  RecNo  "), 0u);
  size_t second = text.find("  RecNo  ", 1);
  ASSERT_NE(second, std::string::npos) << "a second heading after the text";
  EXPECT_EQ(text.substr(second), "  RecNo  NAME    QTY      BORN        OK   NOTE         \r\n\r\n"
                                 "      1  Alice     1.50   Jan/05/90   [yes]   [memo]   \r\n"
                                 "      2  Bob     -12.00      /  /     [not]   [memo]   \r\n"
                                 "      3  Carol   100.25   Feb/29/00   [not]   [memo]   \r\n"
                                 "      4  Dan       0.00   Dec/31/85   [yes]   [memo]   \r\n");

  // A filter that no record passes still asks; Filtered records writes the filter line
  // and the heading alone. Overwrite (Enter) replaces the file.
  run_main_screen(table, 1,
                  {[] {
                     keys({Sk(10)});
                     type_text("QTY > 5000");
                     keys({kKeyEnter});
                   },
                   [] { keys({Ak(1)}); },
                   [] { keys({kKeyEnter, kKeyEnter}); },
                   [] { keys({kKeyLeft, kKeyEnter, kKeyLeft, kKeyEnter, kKeyEnter, kKeyEnter}); },
                   [] { keys({kKeyEnter}); },
                   [] { keys({function_key(10, 0)}); }});
  EXPECT_EQ(read_text(dir.file("f.txt")), "  Filter expression: [QTY > 5000]\r\n\r\n" +
                                              std::string("  RecNo  NAME    QTY      BORN        OK   NOTE         \r\n\r\n"));
}

TEST_F(SaveTextTest, ShownFieldsAndTheRange) {
  std::string table = dir.file("s.dbf");
  ASSERT_EQ(testing::make_table(table, mixed()), 0);
  int area = table_open(table);
  ASSERT_GE(area, 0);
  const std::vector<int> fields = {1, 3};
  RecordChoice choice;
  choice.start = 2;
  choice.end = 3;
  TextExport target;
  target.path = dir.file("s.txt");
  target.delimiter = ";";
  target.date_format = "MMM/DD/YY";
  target.fields = fields;
  int32_t written = 0;
  ASSERT_EQ(export_text(area, choice, target, nullptr, &written), kExportDone);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(read_text(target.path), "  RecNo  QTY       OK    \r\n\r\n"
                                    "      2  -12.00;   [not];   \r\n"
                                    "      3  100.25;   [not];   \r\n");
  table_close(area);
}

TEST_F(SaveTextTest, AFileThatCannotBeOpenedStopsWithABox) {
  std::string table = dir.file("d.dbf");
  ASSERT_EQ(testing::make_table(table, mixed()), 0);
  ASSERT_EQ(mkdir(dir.file("d.txt").c_str(), 0755), 0);
  std::string box;
  save(table, {kKeyEnter, kKeyEnter}, "|", {[&] {
         box = screen();
         keys({kKeyEnter});
       }});
  EXPECT_NE(box.find("d.txt cannot be opened"), std::string::npos) << box;
  EXPECT_NE(box.find("no records written"), std::string::npos) << box;
  EXPECT_NE(box.find("directory"), std::string::npos) << "the system's reason: " << box;
}

// A write fails at every point of a long export in turn: the box names the file and the
// count written, which is exactly the number of record lines the file holds whole.
TEST_F(SaveTextTest, AWriteFailingPartWayTellsWhatWasWritten) {
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 6), field("NAME", 'C', 12)};
  spec.records = 300;
  spec.value = [](int r, int f) {
    char text[16];
    std::snprintf(text, sizeof text, f == 0 ? "%6d" : "rec%d", r + 1);
    return std::string(text);
  };
  std::string table = dir.file("w.dbf");
  ASSERT_EQ(testing::make_table(table, spec), 0);
  export_set_block_bytes(512);
  int area = table_open(table);
  ASSERT_GE(area, 0);
  RecordChoice choice;
  choice.start = 1;
  choice.end = 300;
  TextExport target;
  target.delimiter = "|";
  target.date_format = "MMM/DD/YY";
  target.fields = {0, 1};
  bool finished = false;
  for (int64_t n = 1; n < 200 && !finished; ++n) {
    target.path = dir.file("w" + std::to_string(n) + ".txt");
    FileFault fault;
    fault.first = n;
    fault.count = 0;
    fault.error_number = ENOSPC;
    fault.torn = n % 2 == 0;
    file_fault_set(fault);
    failure_clear();
    int32_t written = 0;
    int rc = export_text(area, choice, target, nullptr, &written);
    finished = file_fault_calls() < n;
    file_fault_set(FileFault{});
    std::string text = read_text(target.path);
    int whole = 0;
    for (int r = 1; r <= 300; ++r) {
      char line[64];
      std::snprintf(line, sizeof line, "%7d  %6d|   rec%-9d|   \r\n", r, r, r);
      if (text.find(line) != std::string::npos) ++whole;
    }
    if (finished) {
      EXPECT_EQ(rc, kExportDone);
      EXPECT_EQ(written, 300);
    } else {
      EXPECT_EQ(rc, kExportWriteFailed) << n;
      EXPECT_EQ(failure_reason(), "No space left on device") << n;
    }
    EXPECT_EQ(whole, written) << "write " << n;
  }
  EXPECT_TRUE(finished);
  table_close(area);
}

}  // namespace
}  // namespace kovu
