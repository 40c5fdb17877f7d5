// Indexes another engine wrote whose keys this program cannot compute as the file holds
// them: refused when opened, with a reason that names the key expression, and never
// changed (not even rebuilt). And where this program computes the other engine's keys
// (STR with a width and no decimals), its index opens and checks out.
//
// Indexes whose expression names a function this program does not have, or evaluates
// otherwise here (DTOC in another date format, STR without a width of a field), are made
// from the fixture table: built on an expression that gives the other engine's keys,
// then given the expression the other engine would have written in the header. (The
// other engine's own LEFT() and TRIM() indexes open: ntx_xbase_test.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "support/ntx_check.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

class NtxForeign : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
    testing::copy_file(testing::fixture_path("orders.dbf"), dir.file("orders.dbf"));
    area = table_open(dir.file("orders.dbf"));
    ASSERT_GE(area, 0);
  }
  void TearDown() override { engine_shutdown(); }

  // The files of the directory other than the table and the indexes (update markers,
  // work files).
  std::vector<std::string> other_files() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      if (name != "orders.dbf" && e.path().extension() != ".ntx") out.push_back(name);
    }
    return out;
  }

  // Builds an index here on `built_on`, then writes `claimed` as its expression, as the
  // program that computes `claimed` that way would have.
  std::string index_claiming(const std::string& file, const std::string& built_on,
                             const std::string& claimed) {
    table_select(area);
    int h = ntx_create(dir.file(file), built_on, false, true);
    EXPECT_GE(h, 0) << failure_reason();
    table_unlock(area, -1);
    EXPECT_EQ(ntx_close(h), 0);
    std::filesystem::remove(dir.file(file + ".upd"));
    auto bytes = testing::read_file(dir.file(file));
    std::memset(bytes.data() + 22, 0, 256);
    std::memcpy(bytes.data() + 22, claimed.data(), claimed.size());
    testing::write_file(dir.file(file), bytes);
    return dir.file(file);
  }

  // Every way of opening (for use, for the rebuild of a damaged file, for F6's rebuild
  // that reads only samples) refuses the file as foreign, with `reason`, and leaves it
  // as it was with nothing beside it.
  void expect_refused(const std::string& file, const std::string& reason) {
    SCOPED_TRACE(file);
    std::string path = dir.file(file);
    auto before = testing::read_file(path);
    using Open = int (*)(const std::string&, NtxOpenProblem*);
    for (Open open : {Open(ntx_open), Open(ntx_open_for_rebuild), Open(ntx_open_to_rebuild)}) {
      table_select(area);
      failure_clear();
      NtxOpenProblem problem = kNtxOpened;
      int h = open(path, &problem);
      EXPECT_LT(h, 0);
      EXPECT_EQ(problem, kNtxForeign);
      EXPECT_EQ(failure_reason(), reason);
    }
    EXPECT_EQ(table_area(area)->order, -1);
    EXPECT_EQ(testing::read_file(path), before) << "the other program's file is left as it is";
    EXPECT_TRUE(other_files().empty()) << other_files().front();
  }

  testing::TempDir dir;
  int area = -1;
};

TEST_F(NtxForeign, FunctionsThisProgramLacksAreRefusedNamingTheExpression) {
  struct Case {
    const char* file;
    const char* built_on;
    const char* claimed;
  } cases[] = {{"lower.ntx", "CODE", "LOWER( CODE )"},
               {"descend.ntx", "DTOS(ODATE)", "DESCEND( DTOS( ODATE ) )"},
               {"padc.ntx", "LEFT(CUSTOMER, 5) + ' '", "PADC( LEFT( CUSTOMER, 5 ), 6 )"}};
  for (const Case& c : cases) {
    index_claiming(c.file, c.built_on, c.claimed);
    expect_refused(c.file, std::string("this index's key expression ") + c.claimed +
                               " cannot be evaluated here");
  }
}

TEST_F(NtxForeign, TheOtherEnginesLeftAndTrimIndexesOpenAndCheckOut) {
  for (const char* file : {"ord_left.ntx", "ord_trim.ntx"}) {
    SCOPED_TRACE(file);
    testing::copy_file(testing::fixture_path(file), dir.file(file));
    auto before = testing::read_file(dir.file(file));
    table_select(area);
    failure_clear();
    NtxOpenProblem problem = kNtxForeign;
    int h = ntx_open(dir.file(file), &problem);
    ASSERT_GE(h, 0) << failure_reason();
    EXPECT_EQ(problem, kNtxOpened);
    ASSERT_EQ(ntx_close(h), 0);
    EXPECT_EQ(testing::read_file(dir.file(file)), before) << "opening and checking changes nothing";
  }
}

TEST_F(NtxForeign, StrWithAWidthGivesTheOtherEnginesKeys) {
  // The other engine's LEFT( CUSTOMER, 5 ) + STR( QTY, 5 ), under the same expression in
  // this program's functions: every sampled key and the count must match.
  testing::copy_file(testing::fixture_path("ord_left.ntx"), dir.file("left.ntx"));
  auto bytes = testing::read_file(dir.file("left.ntx"));
  const std::string same = "SUBSTR( CUSTOMER, 1, 5 ) + STR( QTY, 5 )";
  std::memset(bytes.data() + 22, 0, 256);
  std::memcpy(bytes.data() + 22, same.data(), same.size());
  testing::write_file(dir.file("left.ntx"), bytes);
  table_select(area);
  failure_clear();
  int h = ntx_open(dir.file("left.ntx"));
  ASSERT_GE(h, 0) << failure_reason();
  // Every entry holds the key of its record as computed here.
  ASSERT_EQ(ntx_top(h), 0);
  int32_t entries = 0;
  do {
    NtxEntry e;
    ASSERT_TRUE(ntx_entry(h, &e));
    std::string key(reinterpret_cast<const char*>(e.key), 10);
    int32_t recno = e.recno;
    ntx_flush(h);
    ASSERT_EQ(table_go(area, recno), 0);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(ntx_current_key(h)), 10), key) << recno;
    ASSERT_EQ(ntx_position_on_record(h, recno), 0);
    ++entries;
  } while (ntx_skip(h, 1) == 1);
  ntx_flush(h);
  EXPECT_EQ(entries, table_record_count(area));
}

TEST_F(NtxForeign, KeysThisProgramComputesOtherwiseAreRefused) {
  struct Case {
    const char* file;
    const char* built_on;  // gives the keys the other program computes
    const char* claimed;   // what that program would have in the header
  } cases[] = {
      // Another date format: MM/DD/YY.
      {"dtoc.ntx",
       "SUBSTR(DTOS(ODATE),5,2)+'/'+SUBSTR(DTOS(ODATE),7,2)+'/'+SUBSTR(DTOS(ODATE),3,2)",
       "DTOC( ODATE )"},
      // STR of a field without a width, in the field's width.
      {"strqty.ntx", "STR(QTY,5)", "STR( QTY )"},
      // STR with a width but with the field's decimals.
      {"stramt.ntx", "STR(AMOUNT,12,2)", "STR( AMOUNT, 12 )"},
  };
  for (const Case& c : cases) {
    index_claiming(c.file, c.built_on, c.claimed);
    expect_refused(c.file, std::string("this index's keys differ from what this program "
                                       "computes for its key expression ") +
                               c.claimed);
  }
}

}  // namespace
}  // namespace kovu
