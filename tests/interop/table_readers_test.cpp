// Cross-checks of the table layer against independent readers: tables made and filled
// here read back the same in python3-dbfread, python3-dbf and Perl's XBase; tables
// python3-dbf writes, and the tables of the shared fixtures, open here with every
// field's bytes as dbfread reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/stat.h>

#include "engine/table.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::run_command;

std::string script(const std::string& name) {
  return std::string(KOVU_SOURCE_DIR) + "/tests/interop/" + name;
}

std::string run(const std::string& command) {
  std::string out;
  int rc = run_command(command + " 2>&1", &out);
  EXPECT_EQ(rc, 0) << command << "\n" << out;
  return out;
}

std::string hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The table as this engine reads it, in the raw form of dbfread_dump.py.
std::string raw_dump(int area) {
  WorkArea* wa = table_area(area);
  std::ostringstream out;
  for (int i = 0; i < wa->field_count; ++i) {
    const FieldDesc& f = wa->fields[i];
    out << "F " << f.name << ' ' << f.type << ' ' << f.length << ' ' << f.decimals << '\n';
  }
  std::string live, deleted;
  int32_t count = table_record_count(area);
  for (int32_t n = 1; n <= count; ++n) {
    EXPECT_EQ(table_go(area, n), 0);
    wa = table_area(area);
    std::string line;
    for (int i = 0; i < wa->field_count; ++i) {
      if (i) line += '|';
      line += hex(wa->record + wa->fields[i].offset, wa->fields[i].length);
    }
    if (wa->record[0] == '*')
      deleted += "D " + line + "\n";
    else
      live += "L " + line + "\n";
  }
  return out.str() + live + deleted;
}

class TableReadersTest : public testing::TableTest {};

// One record of the written table: its field texts and the values readers must see.
struct Row {
  bool deleted;
  std::string name, city;
  int qty;
  double price;
  std::string born;  // CCYYMMDD or blanks
  char ok;           // 'T', 'F' or '?'
};

std::string pad_left(const std::string& s, size_t n) { return std::string(n - s.size(), ' ') + s; }
std::string pad_right(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// Makes a table here with a character field of `city_width`, fills it by appends and
// rewrites, and compares what the readers given see with what was written.
void check_written_table(const std::string& file, int city_width, bool with_python_dbf) {
  std::vector<FieldSpec> specs{field_spec("NAME", 'C', 12),  field_spec("CITY", 'C', city_width),
                               field_spec("QTY", 'N', 5),    field_spec("PRICE", 'N', 10, 2),
                               field_spec("BORN", 'D', 8),   field_spec("OK", 'L', 1)};
  int area = table_create(file, static_cast<int>(specs.size()), specs.data(), true);
  ASSERT_GE(area, 0);
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) {
    char born[9];
    std::snprintf(born, sizeof born, "%04d%02d%02d", 1950 + i, 1 + i % 12, 1 + i % 28);
    rows.push_back({i % 9 == 4, "Name " + std::to_string(i),
                    std::string(i * 7 % (city_width - 10), 'x') + "City" + std::to_string(i), i * 113 - 2000,
                    i * 12.5 - 99.75, i % 6 == 0 ? "        " : born, "TF?"[i % 3]});
  }
  auto text_of = [city_width](const Row& r) {
    char qty[16], price[16];
    std::snprintf(qty, sizeof qty, "%d", r.qty);
    std::snprintf(price, sizeof price, "%.2f", r.price);
    return std::string(r.deleted ? "*" : " ") + pad_right(r.name, 12) + pad_right(r.city, city_width) +
           pad_left(qty, 5) + pad_left(price, 10) + r.born + r.ok;
  };
  // Appended with a blank record first, then rewritten: both paths must leave it right.
  for (size_t i = 0; i < rows.size(); ++i) {
    testing::set_record(area, " ");
    ASSERT_EQ(table_write_record(area, 0), 0);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(table_go(area, static_cast<int32_t>(i + 1)), 0);
    testing::set_record(area, text_of(rows[i]));
    ASSERT_EQ(table_write_record(area, static_cast<int32_t>(i + 1)), 0);
  }
  ASSERT_EQ(table_close(area), 0);

  std::string live, deleted;
  for (const Row& r : rows) {
    char line[512];
    std::string born = r.born == "        " ? "" : r.born;
    std::string ok = r.ok == '?' ? "" : std::string(1, r.ok);
    std::snprintf(line, sizeof line, "%s|%s|%d|%.2f|%s|%s\n", r.name.c_str(), r.city.c_str(),
                  r.qty, r.price, born.c_str(), ok.c_str());
    (r.deleted ? deleted : live) += std::string(r.deleted ? "D " : "L ") + line;
  }
  std::string want = live + deleted;
  std::string fields = "F NAME C 12 0\nF CITY C " + std::to_string(city_width) +
                       " 0\nF QTY N 5 0\nF PRICE N 10 2\nF BORN D 8 0\nF OK L 1 0\n";
  EXPECT_EQ(run("/usr/bin/python3 " + script("dbfread_dump.py") + " values " + file), fields + want);
  if (with_python_dbf) {
    EXPECT_EQ(run("/usr/bin/python3 " + script("dbf_dump.py") + " " + file), want);
  }
  EXPECT_EQ(run("/usr/bin/perl " + script("xbase_dump.pl") + " " + file), want);
}

TEST_F(TableReadersTest, TablesWrittenHereReadTheSameElsewhere) {
  check_written_table(path("made.dbf"), 200, true);
}

// python3-dbf reads only the low byte of a character field's length in these tables;
// the other two readers take both bytes, as this engine writes them.
TEST_F(TableReadersTest, ACharacterFieldWiderThan255ReadsTheSameElsewhere) {
  check_written_table(path("wide.dbf"), 300, false);
}

TEST_F(TableReadersTest, AnEmptyTableMadeHereIsEmptyElsewhere) {
  std::vector<FieldSpec> specs{field_spec("A", 'C', 3), field_spec("N", 'N', 4, 1)};
  std::string file = path("empty.dbf");
  int area = table_create(file, 2, specs.data(), true);
  ASSERT_EQ(table_close(area), 0);
  EXPECT_EQ(run("/usr/bin/python3 " + script("dbfread_dump.py") + " values " + file),
            "F A C 3 0\nF N N 4 1\n");
  EXPECT_EQ(run("/usr/bin/perl " + script("xbase_dump.pl") + " " + file), "");
}

TEST_F(TableReadersTest, TablesPythonDbfWritesOpenHere) {
  for (const char* kind : {"db3", "fp"}) {
    SCOPED_TRACE(kind);
    std::string file = path(std::string("by_dbf_") + kind + ".dbf");
    run("/usr/bin/python3 " + script("dbf_write.py") + " " + kind + " " + file);
    int area = table_open(file);
    ASSERT_GE(area, 0);
    EXPECT_EQ(table_record_count(area), 50);
    EXPECT_EQ(raw_dump(area), run("/usr/bin/python3 " + script("dbfread_dump.py") + " raw " + file));
    // A record read back by value, from what the writer was given.
    ASSERT_EQ(table_go(area, 2), 0);
    WorkArea* wa = table_area(area);
    EXPECT_EQ(wa->fields[5].type, 'M');
    std::string r = testing::record_text(area);
    EXPECT_EQ(r.substr(wa->fields[0].offset, 20), pad_right("name 1", 20));
    EXPECT_EQ(r.substr(wa->fields[1].offset, 6), "  -363");
    EXPECT_EQ(r.substr(wa->fields[2].offset, 9), "   -18.75");
    EXPECT_EQ(r.substr(wa->fields[3].offset, 8), "19910202");
    EXPECT_EQ(r.substr(wa->fields[4].offset, 1), "F");
    ASSERT_EQ(table_go(area, 4), 0);
    EXPECT_EQ(table_area(area)->record[0], '*');
    ASSERT_EQ(table_close(area), 0);
  }
}

TEST_F(TableReadersTest, FixturesOpenWithEveryFieldAsDbfreadReadsIt) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  for (const char* name : {"orders.dbf", "notes.dbf", "staff3.dbf", "parts_fp.dbf", "vfp_types.dbf"}) {
    SCOPED_TRACE(name);
    std::string file = testing::fixture_path(name);
    int area = table_open(file);
    ASSERT_GE(area, 0);
    EXPECT_EQ(raw_dump(area), run("/usr/bin/python3 " + script("dbfread_dump.py") + " raw " + file));
    ASSERT_EQ(table_close(area), 0);
  }
}

TEST_F(TableReadersTest, AFixtureCopiedAndAppendedToStillReadsElsewhere) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  std::string file = path("staff3.dbf");
  testing::copy_file(testing::fixture_path("staff3.dbf"), file);
  testing::copy_file(testing::fixture_path("staff3.dbt"), path("staff3.dbt"));
  int area = table_open(file);
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_go(area, 1), 0);
  ASSERT_EQ(table_write_record(area, 0), 0);  // record 1 again, as record 121
  ASSERT_EQ(table_close(area), 0);
  std::string dump = run("/usr/bin/python3 " + script("dbfread_dump.py") + " raw " + file);
  std::istringstream lines(dump);
  std::string line, first, last;
  int records = 0;
  while (std::getline(lines, line)) {
    if (line[0] == 'F') continue;
    if (first.empty()) first = line;
    last = line;
    ++records;
  }
  EXPECT_EQ(records, 121);
  EXPECT_EQ(testing::get_u32(testing::read_file(file), 4), 121u);
  (void)first;
}

}  // namespace
}  // namespace kovu
