// The sum of a field over a table: totals checked against python3-dbfread (every
// record, the deleted ones too) on a generated table and on a table another program
// wrote, texts that are not plain fixed-point numbers, the progress the scan reports
// record by record, and stopping it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/field_access.h"
#include "engine/field_sum.h"
#include "engine/table.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu::testing {
namespace {

std::map<std::string, std::string> python_totals(const std::string& path) {
  std::string script = std::string(KOVU_SOURCE_DIR) + "/tests/tools/dbf_sums.py";
  std::string out;
  EXPECT_EQ(run_command("/usr/bin/python3 '" + script + "' '" + path + "'", &out), 0) << out;
  std::map<std::string, std::string> totals;
  std::istringstream lines(out);
  std::string name, total;
  while (lines >> name >> total) totals[name] = total;
  return totals;
}

std::string our_total(int area, int field) {
  FieldSum sum;
  EXPECT_EQ(table_sum_field(area, field, nullptr, &sum), kSumDone);
  return field_sum_text(sum);
}

class FieldSumTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine_set_sum_block_records(0);
    engine_shutdown();
  }
  TempDir dir;
};

TEST_F(FieldSumTest, TotalsAgreeWithDbfreadOnAGeneratedTable) {
  // AMOUNT N14.2 up to a billion, so a double's 16 digits would lose the cents of the
  // total; COUNT N9 and RATE F10.3, blanks and negative values among them; every 7th
  // record deleted. Blocks of 333 records put block edges inside the table.
  std::mt19937 rng(20240601);
  std::string path = dir.file("amounts.dbf");
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 6), field("AMOUNT", 'N', 14, 2), field("COUNT", 'N', 9),
                 field("RATE", 'F', 10, 3)};
  spec.records = 20000;
  std::vector<std::vector<std::string>> values(static_cast<size_t>(spec.records));
  for (auto& row : values) {
    auto pick = [&](int width, int decimals, long long range) {
      if (rng() % 25 == 0) return std::string(static_cast<size_t>(width), ' ');
      long long units = static_cast<long long>(rng() % static_cast<unsigned long long>(range));
      if (rng() % 3 == 0) units = -units;
      double scale = std::pow(10.0, decimals);
      char text[32];
      std::snprintf(text, sizeof text, "%*.*f", width, decimals,
                    static_cast<double>(units) / scale);
      return std::string(text);
    };
    row = {"x", pick(14, 2, 100000000000LL), pick(9, 0, 10000000), pick(10, 3, 99999999)};
  }
  spec.value = [&](int r, int f) { return values[static_cast<size_t>(r)][static_cast<size_t>(f)]; };
  spec.deleted = [](int r) { return r % 7 == 3; };
  ASSERT_EQ(make_table(path, spec), 0);

  std::map<std::string, std::string> expected = python_totals(path);
  ASSERT_EQ(expected.size(), 3u);
  engine_set_sum_block_records(333);
  int area = table_open(path);
  ASSERT_GE(area, 0);
  EXPECT_EQ(our_total(area, 1), expected["AMOUNT"]);
  EXPECT_EQ(our_total(area, 2), expected["COUNT"]);
  EXPECT_EQ(our_total(area, 3), expected["RATE"]);
}

TEST_F(FieldSumTest, TotalsAgreeWithDbfreadOnATableAnotherProgramWrote) {
  if (!fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  std::string path = fixture_path("orders.dbf");
  std::map<std::string, std::string> expected = python_totals(path);
  int area = table_open(path);
  ASSERT_GE(area, 0);
  EXPECT_EQ(our_total(area, 3), expected["AMOUNT"]);
  EXPECT_EQ(our_total(area, 4), expected["QTY"]);
  EXPECT_EQ(our_total(area, 0), expected["ID"]);
}

// Texts other programs may leave: an exponent, more decimals than the field declares,
// a number followed by other characters. Each is added as field_number reads it, and
// a total with such values shows fifteen significant digits.
TEST_F(FieldSumTest, TextsThatAreNotPlainAreAddedAsTheirNumber) {
  const struct {
    std::vector<std::string> texts;  // N(8,2) values
    std::string total;
  } cases[] = {
      {{"   12.50", "    0.25", "        "}, "12.75"},
      {{"  1.5E+2", "   10.00"}, "160"},
      {{"   1.234", "    1.00"}, "2.234"},
      {{"  12abc ", "   -2.5 "}, "9.50"},
      {{"   -    ", "    .   ", "   -0.00"}, "0.00"},
      {{"99999.99", "99999.99", "-0.01   "}, "199999.97"},
  };
  for (const auto& c : cases) {
    std::string path = dir.file("odd.dbf");
    TableSpec spec;
    spec.fields = {field("V", 'N', 8, 2)};
    spec.records = static_cast<int>(c.texts.size());
    spec.value = [&](int r, int) { return c.texts[static_cast<size_t>(r)]; };
    ASSERT_EQ(make_table(path, spec), 0);
    int area = table_open(path);
    ASSERT_GE(area, 0);
    double by_field_number = 0;
    for (int32_t r = 1; r <= table_record_count(area); ++r) {
      ASSERT_EQ(table_go(area, r), 0);
      by_field_number += field_number(make_field_ref(area, 0));
    }
    std::string total = our_total(area, 0);
    EXPECT_EQ(total, c.total) << c.texts[0];
    EXPECT_NEAR(std::stod(total), by_field_number, 1e-9) << c.texts[0];
    table_close(area);
  }
}

// Over many blocks the sum is spread over threads: the total, to the last bit of the
// values that are not plain (whose sum depends on the order they are added in), is the
// one a single block read in one go gives, and so is what Esc leaves.
TEST_F(FieldSumTest, ATotalOverManyBlocksIsTheOneOfASingleBlock) {
  std::string path = dir.file("many.dbf");
  TableSpec spec;
  spec.fields = {field("V", 'N', 12, 2)};
  spec.records = 3000;
  spec.value = [](int r, int) -> std::string {
    static const char* const odd[] = {"  1.5E+16   ", "   0.1E0    ", "   1.005    ", "  -3.3E-3   "};
    if (r % 7 == 3) return odd[(r / 7) % 4];
    char text[16];
    std::snprintf(text, sizeof text, "%12.2f", (r % 1000) * 1.25 - 300);
    return text;
  };
  ASSERT_EQ(make_table(path, spec), 0);
  int area = table_open(path);
  ASSERT_GE(area, 0);
  engine_set_sum_block_records(1000000);
  FieldSum whole;
  ASSERT_EQ(table_sum_field(area, 0, nullptr, &whole), kSumDone);
  ASSERT_TRUE(whole.any_inexact);
  for (int32_t per_block : {7, 64, 999}) {
    SCOPED_TRACE(per_block);
    engine_set_sum_block_records(per_block);
    FieldSum parts;
    ASSERT_EQ(table_sum_field(area, 0, nullptr, &parts), kSumDone);
    EXPECT_TRUE(parts.exact == whole.exact);
    EXPECT_EQ(parts.inexact, whole.inexact);
    EXPECT_EQ(parts.records, 3000);
    EXPECT_EQ(field_sum_text(parts), field_sum_text(whole));
  }
  // Stopped at the third question: the first three blocks added, as one thread would.
  engine_set_sum_block_records(7);
  struct Asked {
    int times = 0;
    int64_t last_shown = 0;
  } asked;
  Progress progress;
  progress.context = &asked;
  progress.show = [](void* c, int64_t done, int64_t) {
    auto* a = static_cast<Asked*>(c);
    EXPECT_GE(done, a->last_shown);
    a->last_shown = done;
  };
  progress.stop_requested = [](void* c) { return ++static_cast<Asked*>(c)->times == 3; };
  FieldSum stopped;
  EXPECT_EQ(table_sum_field(area, 0, &progress, &stopped), kSumStopped);
  EXPECT_EQ(stopped.records, 21);
  EXPECT_EQ(asked.last_shown, 21);
  table_close(area);
}

struct Recorder {
  std::vector<int64_t> shown;
  int asked = 0;
  int stop_at = -1;  // the question that answers "stop"
};

TEST_F(FieldSumTest, ProgressGoesRecordByRecordAndTheScanCanBeStopped) {
  std::string path = dir.file("five.dbf");
  TableSpec spec;
  spec.fields = {field("N", 'N', 3)};
  spec.records = 5;
  spec.value = [](int r, int) { return std::to_string(r + 1); };
  ASSERT_EQ(make_table(path, spec), 0);
  int area = table_open(path);
  ASSERT_GE(area, 0);
  engine_set_sum_block_records(1);
  for (int stop_at : {-1, 2}) {
    Recorder rec;
    rec.stop_at = stop_at;
    Progress progress;
    progress.context = &rec;
    progress.show = [](void* c, int64_t done, int64_t total) {
      EXPECT_EQ(total, 5);
      static_cast<Recorder*>(c)->shown.push_back(done);
    };
    progress.stop_requested = [](void* c) {
      auto* r = static_cast<Recorder*>(c);
      return ++r->asked == r->stop_at;
    };
    FieldSum sum;
    int rc = table_sum_field(area, 0, &progress, &sum);
    if (stop_at < 0) {
      EXPECT_EQ(rc, kSumDone);
      EXPECT_EQ(field_sum_text(sum), "15");
      EXPECT_EQ(rec.shown, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
      EXPECT_EQ(rec.asked, 4) << "between records, not after the last";
    } else {
      EXPECT_EQ(rc, kSumStopped);
      EXPECT_EQ(rec.shown, (std::vector<int64_t>{0, 1, 2}));
    }
  }
}

}  // namespace
}  // namespace kovu::testing
