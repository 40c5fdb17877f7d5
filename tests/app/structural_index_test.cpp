// The main screen over FoxPro-family tables with a structural CDX (the fixture
// orders.dbf and its orders.cdx, written by another engine): the index opens with the
// table; a missing one is reported and the table opens writable; one with a tag this
// program cannot compute makes the table read-only, said once; Ctrl-F10 lists the
// tags and the chosen one orders the view, which an independent reader (Perl's
// XBase::Index) confirms entry for entry; Table Info names the tags.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/visible_positions.h"
#include "support/key_steps.h"
#include "support/main_screen_driver.h"
#include "support/ntx_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::keys;
using testing::run_main_screen;
using testing::screen_shows;

// Ctrl-F10 names an index relative to the current directory: the table's, here.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path) {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) saved_ = buffer;
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~InDirectory() {
    if (!saved_.empty()) {
      EXPECT_EQ(::chdir(saved_.c_str()), 0);
    }
  }

 private:
  std::string saved_;
};

class StructuralIndexScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
    table = dir.file("orders.dbf");
    index = dir.file("orders.cdx");
    testing::copy_file(testing::fixture_path("orders.dbf"), table);
    testing::copy_file(testing::fixture_path("orders.cdx"), index);
  }
  void TearDown() override { engine_shutdown(); }

  // The record numbers of a tag in its order, as Perl's XBase::Index reads them.
  std::vector<int32_t> perl_recnos(const std::string& tag, char type) {
    std::string out;
    EXPECT_EQ(testing::run_command("/usr/bin/perl " + std::string(KOVU_SOURCE_DIR) +
                                       "/tests/interop/cdx_dump.pl " + index + " " + tag + " " + type,
                                   &out),
              0)
        << out;
    std::vector<int32_t> recnos;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) recnos.push_back(std::stoi(line));
    return recnos;
  }

  // Replaces text of the index file in place (the same length), as a program whose
  // functions this one lacks might have written it.
  void patch_index(const std::string& from, const std::string& to) {
    std::vector<uint8_t> bytes = testing::read_file(index);
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), to);
    testing::write_file(index, text);
  }

  testing::TempDir dir;
  std::string table, index;
};

TEST_F(StructuralIndexScreen, OpensWithTheTableWritable) {
  bool quiet = false, writable = false, open = false;
  run_main_screen(table, 0, {[&] {
                    quiet = !screen_shows("read-only") && !screen_shows("missing");
                    writable = !table_read_only(current_area);
                    open = structural_cdx_file(current_area) >= 0;
                    keys({kKeyEsc});
                  }});
  EXPECT_TRUE(quiet);
  EXPECT_TRUE(writable);
  EXPECT_TRUE(open);
}

TEST_F(StructuralIndexScreen, MissingIndexIsReportedAndTheTableOpens) {
  std::remove(index.c_str());
  bool told = false, writable = false;
  run_main_screen(table, 0, {[&] {
                               told = screen_shows("orders.cdx is missing");
                               keys({kKeyEnter});
                             },
                             [&] {
                               writable = !table_read_only(current_area);
                               keys({kKeyEsc});
                             }});
  EXPECT_TRUE(told);
  EXPECT_TRUE(writable);
}

// A tag whose key names a function this program lacks cannot be kept right: the table
// is read-only, it is said once, and a key that would write changes nothing.
TEST_F(StructuralIndexScreen, UncomputableTagMakesTheTableReadOnly) {
  patch_index("UPPER( CUSTOMER )", "QQQQQ( CUSTOMER )");
  const std::vector<uint8_t> before = testing::read_file(table);
  const std::vector<uint8_t> index_before = testing::read_file(index);
  int told = 0;
  bool read_only = false, refused = false;
  run_main_screen(table, 0, {[&] {
                               if (screen_shows("the table is open read-only.")) ++told;
                               EXPECT_TRUE(screen_shows("The tag CUST of orders.cdx")) << testing::screen_dump();
                               keys({kKeyEnter});
                             },
                             [&] {
                               if (screen_shows("the table is open read-only.")) ++told;
                               read_only = table_read_only(current_area);
                               keys({kKeyDel});
                             },
                             [&] {
                               refused = screen_shows("READ-ONLY");
                               keys({kKeyEnter, kKeyEsc});
                             }});
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(read_only);
  EXPECT_TRUE(refused) ;
  EXPECT_EQ(testing::read_file(table), before);
  EXPECT_EQ(testing::read_file(index), index_before);
}

// Ctrl-F10 on the structural index: its four tags are listed; ODATE (FOR PAID) chosen
// orders the view: the view holds the tag's entries only, first to last in its order.
TEST_F(StructuralIndexScreen, CtrlF10ChoosesATagThatOrdersTheView) {
  const std::vector<int32_t> want = perl_recnos("ODATE", 'C');
  InDirectory in_table_directory(dir.path());
  ASSERT_GT(want.size(), 100u);
  bool listed = false, opened = false;
  int32_t visible = 0, first = 0, second = 0, last = 0;
  std::string info;
  run_main_screen(table, 0,
                  {[&] {
                     keys({function_key(10, 2)});
                     testing::type_text("orders.cdx");
                     keys({kKeyEnter});
                   },
                   [&] {
                     listed = screen_shows("Tags of orders.cdx") && screen_shows("CUST") &&
                              screen_shows("AMOUNT") && screen_shows("FOR PAID") &&
                              screen_shows("UNIQUE");
                     keys({kKeyDown, kKeyDown, kKeyEnter});
                   },
                   [&] {
                     opened = screen_shows("Index file sucessesfuly opened!");
                     keys({kKeyEnter});
                   },
                   [&] {
                     visible = visible_count(current_area);
                     if (go_to_position(current_area, 1) == kMoved) first = table_recno(current_area);
                     if (go_to_position(current_area, 2) == kMoved) second = table_recno(current_area);
                     if (go_to_position(current_area, visible) == kMoved) last = table_recno(current_area);
                     keys({kKeyF1});
                   },
                   [&] {
                     info = testing::screen_dump();
                     keys({kKeyEsc, kKeyEsc});
                   }});
  EXPECT_TRUE(listed);
  EXPECT_TRUE(opened);
  EXPECT_EQ(visible, static_cast<int32_t>(want.size()));
  EXPECT_EQ(first, want.front());
  EXPECT_EQ(second, want[1]);
  EXPECT_EQ(last, want.back());
  EXPECT_NE(info.find("Index: orders.cdx (4 tags, structural)"), std::string::npos) << info;
  EXPECT_NE(info.find("Tags: CUST AMOUNT ODATE* CODE"), std::string::npos) << info;
  EXPECT_NE(info.find("Order: ODATE"), std::string::npos) << info;
}

// Index Info (Ctrl-F) lists the compound index with each tag's key, its condition and
// its flags; the tag in charge of the order is marked.
TEST_F(StructuralIndexScreen, IndexInfoListsTheTagsOfTheCompoundIndex) {
  std::string panel;
  run_main_screen(table, 0, {[&] { keys({6}); },
                             [&] {
                               panel = testing::screen_dump();
                               keys({kKeyEsc, kKeyEsc});
                             }});
  EXPECT_EQ(panel.find("No index opened"), std::string::npos) << panel;
  EXPECT_NE(panel.find("Name of Index File: "), std::string::npos) << panel;
  EXPECT_NE(panel.find("orders.cdx"), std::string::npos) << panel;
  for (const char* tag : {"Tag CUST: ", "Tag AMOUNT: ", "Tag ODATE: ", "Tag CODE: "})
    EXPECT_NE(panel.find(tag), std::string::npos) << tag << "\n" << panel;
  EXPECT_NE(panel.find("FOR PAID"), std::string::npos) << panel;
  EXPECT_NE(panel.find("UNIQUE"), std::string::npos) << panel;
}

// Ctrl-F10 again gives the order up; the structural index stays open and kept.
TEST_F(StructuralIndexScreen, CtrlF10AgainClosesTheOrderButNotTheIndex) {
  InDirectory in_table_directory(dir.path());
  int order_after = 0;
  bool closed = false, still_open = false;
  run_main_screen(table, 0,
                  {[&] {
                     keys({function_key(10, 2)});
                     testing::type_text("orders");
                     keys({kKeyEnter});
                   },
                   [&] { keys({kKeyEnter}); },
                   [&] { keys({kKeyEnter, function_key(10, 2)}); },
                   [&] {
                     closed = screen_shows("All index closed");
                     keys({kKeyEnter});
                   },
                   [&] {
                     order_after = table_area(current_area)->order;
                     still_open = structural_cdx_file(current_area) >= 0;
                     keys({kKeyEsc});
                   }});
  EXPECT_TRUE(closed);
  EXPECT_EQ(order_after, -1);
  EXPECT_TRUE(still_open);
}

}  // namespace
}  // namespace kovu
