// The browse view in index order: after Ctrl-PgDn, Ctrl-PgUp, PgUp, PgDn, the arrows and
// Go to, over every kind of order and with a filter on, the screen shows what the same
// keys show over a copy of the table whose records stand in the order worked out by
// sorting them, in record order: the same rows, deletion markers, highlighted row and
// scroll-bar thumb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/ntx.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/filter_list.h"
#include "session/session.h"
#include "support/main_screen_driver.h"
#include "support/ordered_tables.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::keys;
using testing::OrderedCase;
using testing::OrderKind;
using testing::row_text;

constexpr uint16_t kF5 = function_key(5, 0);
constexpr uint16_t kShiftF10 = function_key(10, 1);

struct ViewCase {
  OrderedCase order;
  const char* filter;  // empty for none
  // The filter worked out here: whether the row of record NUM with key K shows.
  bool (*passes)(int num, const std::string& key) = nullptr;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.order.name << (*c.filter ? "Filtered" : ""); }

// One look at the screen: the header, the data rows with their markers and the
// scroll bar, and the bottom frame; the title line names the table and its record
// number, which differ between the two tables.
struct Look {
  std::vector<std::string> rows;
  int highlighted = 0;
  int current = 0;  // NUM of the highlighted row
  bool operator==(const Look&) const = default;
};

Look look() {
  Look l;
  for (int r = 2; r <= 23; ++r) l.rows.push_back(row_text(r, 0, 80));
  for (int k = 1; k <= 20; ++k)
    if (scr_attr(2 + k, 1) == 0x30) l.highlighted = k;
  if (l.highlighted) l.current = std::atoi(row_text(2 + l.highlighted, 1, 6).c_str());
  return l;
}

class OrderedView : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    const OrderedCase& c = GetParam().order;
    table = dir.file("t.dbf");
    sorted = dir.file("s.dbf");
    ASSERT_EQ(testing::make_table(table, testing::ordered_table(c.records, c.distinct)), 0);
    index = testing::make_order_index(table, c);
    ASSERT_FALSE(index.empty());
    expected = expected_order(c);
    ASSERT_EQ(testing::make_table(sorted, testing::sorted_copy(expected, c.records, c.distinct)), 0);
  }
  void TearDown() override { filter_off(); }

  // The looks after each key of the script, over the table in index order or the
  // sorted copy in record order.
  std::vector<Look> run(bool indexed) {
    const int32_t n = static_cast<int32_t>(expected.size());
    const std::string filter = GetParam().filter;
    std::vector<Look> looks;
    std::vector<std::vector<uint16_t>> script = {
        {kKeyCtrlPgDn}, {kKeyPgUp}, {kKeyPgUp}, {kKeyUp}, {kKeyCtrlPgUp}, {kKeyPgDn},
        {kKeyPgDn},     {kKeyDown}, {kKeyCtrlPgDn}, {kKeyDown}, {kKeyUp}, {kKeyPgDn}};
    auto go_to = [&](int32_t position) {
      std::vector<uint16_t> k = {kF5};
      for (char d : std::to_string(position)) k.push_back(static_cast<uint16_t>(d));
      k.push_back(kKeyEnter);
      script.push_back(k);
    };
    go_to(n / 2 > 0 ? n / 2 : 1);
    script.push_back({kKeyPgDn});
    script.push_back({kKeyPgUp});
    go_to(n > 3 ? n - 3 : 1);
    script.push_back({kKeyUp});
    go_to(2);
    script.push_back({kKeyCtrlPgDn});
    std::vector<testing::Step> steps;
    steps.push_back([&, indexed] {
      if (indexed) {
        ASSERT_EQ(testing::open_order_index(current_area, GetParam().order, index), 0);
      }
      keys({kKeyCtrlPgUp});
      if (!filter.empty()) {
        keys({kShiftF10, kKeySpace});
        testing::type_text(filter);
        keys({kKeyEnter});
      }
    });
    for (size_t i = 0; i <= script.size(); ++i) {
      steps.push_back([&, i] {
        looks.push_back(look());
        if (i == script.size()) {
          keys({function_key(10, 0)});
          return;
        }
        for (uint16_t k : script[i]) headless_push_key(k);
      });
    }
    auto result = testing::run_main_screen(indexed ? table : sorted, 0, steps);
    EXPECT_EQ(result.starved, 0) << (indexed ? "index order" : "sorted copy");
    filter_off();
    return looks;
  }

  testing::TempDir dir;
  std::string table, sorted, index;
  std::vector<int32_t> expected;
};

TEST_P(OrderedView, KeysShowWhatTheSortedCopyShows) {
  std::vector<Look> in_order = run(true);
  std::vector<Look> copy = run(false);
  ASSERT_EQ(in_order.size(), copy.size());
  for (size_t i = 0; i < copy.size(); ++i) {
    EXPECT_EQ(in_order[i].highlighted, copy[i].highlighted) << "after key " << i;
    EXPECT_EQ(in_order[i].current, copy[i].current) << "after key " << i;
    for (size_t r = 0; r < copy[i].rows.size(); ++r)
      EXPECT_EQ(in_order[i].rows[r], copy[i].rows[r]) << "after key " << i << ", screen row " << r + 2;
    if (HasFailure()) break;
  }
  // The scripted keys went where they were meant to: Go to the middle lands on the
  // middle record of the order, Ctrl-PgDn at the end on the last one; with a filter on,
  // every row shown passes it.
  const int32_t n = static_cast<int32_t>(expected.size());
  if (n > 0 && !*GetParam().filter) {
    EXPECT_EQ(copy[13].current, expected[static_cast<size_t>((n / 2 > 0 ? n / 2 : 1) - 1)]);
    EXPECT_EQ(copy.back().current, expected.back());
  }
  if (GetParam().passes) {
    int shown = 0;
    for (const Look& l : in_order)
      for (size_t r = 1; r <= 20; ++r) {
        const std::string& row = l.rows[r];
        int num = std::atoi(row.substr(1, 6).c_str());
        if (num == 0) continue;
        ++shown;
        EXPECT_TRUE(GetParam().passes(num, row.substr(9, 4))) << row;
      }
    EXPECT_GT(shown, 0);
  }
}

const ViewCase kViewCases[] = {
    {{"Ntx", OrderKind::kNtx, 3000, 45}, ""},
    {{"NtxUnique", OrderKind::kNtxUnique, 997, 997}, ""},
    {{"Cdx", OrderKind::kCdx, 3000, 45}, ""},
    {{"CdxDescending", OrderKind::kCdxDescending, 3000, 45}, ""},
    {{"CdxWithoutDeleted", OrderKind::kCdxNotDeleted, 3000, 45}, ""},
    {{"CdxUnique", OrderKind::kCdxUnique, 3000, 997}, ""},
    {{"NtxFiltered", OrderKind::kNtx, 3000, 45}, "NUM < 2000 .AND. K <> 'K007'",
     [](int num, const std::string& key) { return num < 2000 && key != "K007"; }},
    {{"CdxDescendingFiltered", OrderKind::kCdxDescending, 3000, 45}, "NUM > 700",
     [](int num, const std::string&) { return num > 700; }},
    {{"NtxOneRecord", OrderKind::kNtx, 1, 1}, ""},
    {{"CdxTwentyOneRecords", OrderKind::kCdx, 21, 5}, ""},
    {{"CdxEmpty", OrderKind::kCdx, 0, 1}, ""},
};

INSTANTIATE_TEST_SUITE_P(Orders, OrderedView, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                           return std::string(info.param.order.name);
                         });

}  // namespace
}  // namespace kovu
