// Memo files other programs wrote read here as python3-dbfread reads them: the dBASE
// III DBT of python3-dbf whole, and the FoxPro FPTs of python3-dbf and of another
// xBase engine up to the first 515 bytes that the memo view shows.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/field_access.h"
#include "engine/memo_file.h"
#include "engine/table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

std::string hex(const unsigned char* bytes, int n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::vector<std::string> dbfread_memos(const std::string& table) {
  std::string out;
  int status = testing::run_command("/usr/bin/python3 '" + std::string(KOVU_SOURCE_DIR) +
                                        "/tests/interop/memo_dump.py' '" + table + "'",
                                    &out);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

int memo_field(int area) {
  WorkArea* wa = table_area(area);
  for (int i = 0; i < wa->field_count; ++i)
    if (wa->fields[i].type == 'M') return i;
  return -1;
}

class MemoReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  }
  void TearDown() override { engine_shutdown(); }
};

TEST_F(MemoReadersTest, DbtMemosReadWhole) {
  std::string table = testing::fixture_path("staff3.dbf");
  std::vector<std::string> expected = dbfread_memos(table);
  int area = table_open(table);
  ASSERT_GE(area, 0);
  int field = memo_field(area);
  ASSERT_GE(field, 0);
  ASSERT_EQ(static_cast<int>(expected.size()), table_record_count(area));
  std::vector<char> buffer(1 << 16);
  int with_text = 0;
  for (int32_t r = 1; r <= table_record_count(area); ++r) {
    int n = memo_read(make_field_ref(area, field), r, buffer.data(), static_cast<int>(buffer.size()));
    ASSERT_GE(n, 0) << r;
    EXPECT_EQ(hex(reinterpret_cast<unsigned char*>(buffer.data()), n), expected[r - 1]) << r;
    if (n > 0) ++with_text;
  }
  EXPECT_GT(with_text, 0);
}

TEST_F(MemoReadersTest, FptMemosShowTheirFirstBytes) {
  for (const char* name : {"notes.dbf", "parts_fp.dbf"}) {
    SCOPED_TRACE(name);
    std::string table = testing::fixture_path(name);
    std::vector<std::string> expected = dbfread_memos(table);
    int area = table_open(table);
    ASSERT_GE(area, 0);
    int field = memo_field(area);
    ASSERT_GE(field, 0);
    unsigned char view[kFptViewBytes];
    int cut = 0;
    for (int32_t r = 1; r <= table_record_count(area); ++r) {
      ASSERT_EQ(table_go(area, r), 0);
      int n = memo_read_fpt(make_field_ref(area, field), view);
      ASSERT_GE(n, 0) << r;
      std::string want = expected[r - 1].substr(0, 2 * kFptViewBytes);
      EXPECT_EQ(hex(view, n), want) << r;
      if (expected[r - 1].size() > want.size()) ++cut;
    }
    if (std::string(name) == "parts_fp.dbf") {
      EXPECT_GT(cut, 0) << "long memos are cut at 515";
    }
    table_close(area);
  }
}

}  // namespace
}  // namespace kovu
