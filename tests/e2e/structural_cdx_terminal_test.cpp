// The real program in a terminal over orders.dbf, whose structural orders.cdx another
// engine wrote: a record marked and the table packed (every later record moves, so
// every key of every tag names another record number afterwards), then each tag as
// Perl's XBase::Index reads it holds exactly the keys the records give.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/table.h"
#include "support/cdx_check.h"
#include "support/cdx_tables.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu::testing {
namespace {

class StructuralCdxTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (!fixtures_present()) GTEST_SKIP() << "fixtures not found";
    copy_file(fixture_path("orders.dbf"), dir.file("orders.dbf"));
    copy_file(fixture_path("orders.cdx"), dir.file("orders.cdx"));
  }
  void TearDown() override { engine_shutdown(); }
  std::string start_command(const std::string& table) {
    return "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " sh -c 'exec " + kovu_binary() +
           " " + table + "'; echo EXIT=$? > " + dir.file("after") + "; sleep 30";
  }
  TempDir dir;
};

TEST_F(StructuralCdxTerminal, PackKeepsEveryTagRight) {
  TmuxSession tmux(start_command("orders.dbf"), "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("1/20000")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("read-only"), std::string::npos) << tmux.capture();
  // Record 2 marked (records 23, 46, ... are marked already), then F9 with Ok.
  tmux.send_keys("Down DC");
  ASSERT_TRUE(tmux.wait_for_text("Deleted       2/20000")) << tmux.capture();
  tmux.send_keys("F9");
  ASSERT_TRUE(tmux.wait_for_text("PACK")) << tmux.capture();
  tmux.send_keys("Left Enter");
  ASSERT_TRUE(tmux.wait_for_text("/19130")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();

  int area = table_open(dir.file("orders.dbf"));
  ASSERT_GE(area, 0);
  ASSERT_EQ(table_record_count(area), 19130);
  int file = cdx_open(dir.file("orders.cdx"));
  ASSERT_GE(file, 0);
  ASSERT_EQ(cdx_tag_count(file), 4);
  for (int i = 0; i < cdx_tag_count(file); ++i) {
    int tag = cdx_tag(file, i);
    CdxTagSpec spec = cdx_tag_spec(tag);
    char type = cdx_key_type(tag);
    // What the records give: (recno, key) in the tag's order.
    std::vector<CdxEntryCopy> want;
    std::set<std::string> seen;
    for (int32_t r = 1; r <= table_record_count(area); ++r) {
      std::string key;
      bool in = false;
      ASSERT_TRUE(cdx_expected_key(area, r, spec.expression, spec.filter, type, cdx_key_length(tag), &key, &in));
      if (in && (!spec.unique || seen.insert(key).second)) want.push_back({key, static_cast<uint32_t>(r)});
    }
    std::sort(want.begin(), want.end(), [&](const CdxEntryCopy& a, const CdxEntryCopy& b) {
      int c = a.key.compare(b.key);
      if (spec.descending) c = -c;
      return c != 0 ? c < 0 : a.recno < b.recno;
    });
    std::string out;
    ASSERT_EQ(run_command("/usr/bin/perl " + std::string(KOVU_SOURCE_DIR) + "/tests/interop/cdx_dump.pl " +
                              dir.file("orders.cdx") + " " + spec.name + " " + (type == 'N' || type == 'D' ? type : 'C'),
                          &out),
              0)
        << out;
    std::vector<uint32_t> theirs;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) theirs.push_back(static_cast<uint32_t>(std::stoul(line)));
    ASSERT_EQ(theirs.size(), want.size()) << spec.name;
    for (size_t j = 0; j < want.size(); ++j) ASSERT_EQ(theirs[j], want[j].recno) << spec.name << " entry " << j;
  }
}

}  // namespace
}  // namespace kovu::testing
