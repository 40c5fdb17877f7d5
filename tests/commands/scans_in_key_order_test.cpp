// Search and filter with an index in charge of the order, which read the records in
// blocks and then take the hits in key order: for NTX indexes and CDX tags (duplicate
// keys, unique keys, descending, a FOR condition), deleted records, starts before and
// after the first positions tried one by one, and small blocks and walk checkpoints,
// every result is the one a visit of the positions one by one in key order gives; Esc
// during the scan is answered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/cdx.h"
#include "engine/expr.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/order_walk.h"
#include "engine/record_filter.h"
#include "engine/table.h"
#include "engine/table_order.h"
#include "engine/text_search.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "support/headless_screen.h"

namespace kovu::testing {
namespace {

constexpr int kRecords = 1200;
const char* const kCities[] = {"tallinn", "kazan", "riga", "oslo", "bern"};

TableSpec many_records() {
  TableSpec spec = numbered(kRecords);
  spec.value = [](int r, int f) -> std::string {
    char text[32];
    if (f == 0) {
      std::snprintf(text, sizeof text, "%6d", (r * 37) % 500);  // duplicates
    } else if (f == 1) {
      // Names in an order unlike the record numbers, many shared; a few hold an x.
      std::snprintf(text, sizeof text, "%sn%03d", r % 53 == 0 ? "x" : "", (r * 7919) % 300);
    } else {
      return r % 211 == 0 ? "xcity" : kCities[r % 5];
    }
    return text;
  };
  spec.deleted = [](int r) { return r % 13 == 0; };
  return spec;
}

struct Order {
  const char* name;
  // Opens the index on the current area and makes it the order; false when it cannot.
  bool (*open)(const std::string& dir);
};

bool open_ntx(const std::string& dir, const char* file, const char* key, bool unique) {
  int handle = ntx_create(dir + "/" + file, key, unique, false);
  if (handle < 0) ADD_FAILURE() << failure_reason();
  return handle >= 0 && ntx_select(handle) >= -1 && table_area(current_area)->order == handle;
}

bool open_tag(const std::string& dir, const char* tag) {
  std::vector<CdxTagSpec> specs = {{"NAME", "NAME", "", false, false},
                                   {"NAMEDOWN", "NAME", "", false, true},
                                   {"LIVE", "NAME", ".NOT. DELETED()", false, false},
                                   {"CITYONE", "CITY", "", true, true},
                                   {"NUMDOWN", "NUM", "", false, true}};
  int file = cdx_create(dir + "/orders.cdx", specs, false);
  if (file < 0) return false;
  order_select(order_of_cdx_tag(cdx_tag_by_name(file, tag)));
  return table_area(current_area)->order >= 0;
}

const Order kOrders[] = {
    {"NTX on NAME", [](const std::string& d) { return open_ntx(d, "name.ntx", "NAME", false); }},
    {"NTX on a number", [](const std::string& d) { return open_ntx(d, "num.ntx", "NUM", false); }},
    {"NTX on CITY + NAME", [](const std::string& d) { return open_ntx(d, "cn.ntx", "CITY + NAME", false); }},
    {"CDX tag on NAME", [](const std::string& d) { return open_tag(d, "NAME"); }},
    {"CDX descending tag", [](const std::string& d) { return open_tag(d, "NAMEDOWN"); }},
    {"CDX tag with a FOR condition", [](const std::string& d) { return open_tag(d, "LIVE"); }},
    {"CDX unique descending tag", [](const std::string& d) { return open_tag(d, "CITYONE"); }},
    {"CDX numeric descending tag", [](const std::string& d) { return open_tag(d, "NUMDOWN"); }},
};

// The current record against the text as the screen's search tests it: one field at a
// time, a to z upper-cased.
bool holds(int area, const std::string& text, int field) {
  const WorkArea* wa = table_area(area);
  for (int i = 0; i < wa->field_count; ++i) {
    if (field != kSearchAllFields && field != i) continue;
    std::string value(reinterpret_cast<const char*>(wa->record + wa->fields[i].offset),
                      wa->fields[i].length);
    search_upper_case(reinterpret_cast<unsigned char*>(value.data()), value.size());
    if (value.find(text) != std::string::npos) return true;
  }
  return false;
}

// The position a visit of the positions one by one from `start` finds, with its record.
std::pair<int32_t, int32_t> visit_for_text(int area, int32_t start, const std::string& text,
                                           int field) {
  int32_t count = visible_count(area);
  Move rc = table_top(area);
  if (rc == kMoved && start > 1) rc = table_skip(area, start - 1);
  for (int32_t p = start; p <= count; ++p) {
    if (p > start) rc = table_skip(area, 1);
    if (rc != kMoved) return {0, 0};
    if (holds(area, text, field)) return {p, table_recno(area)};
  }
  return {0, 0};
}

// The list and result a visit of every entry in key order gives.
int visit_for_filter(int area, const unsigned char* form, std::vector<int32_t>* list) {
  list->clear();
  bool first = true;
  for (Move rc = table_top(area); rc == kMoved; rc = table_skip(area, 1)) {
    const unsigned char* value = expr_evaluate(form);
    if (value && expr_type() != 'L') return kFilterNotLogical;
    if (!value && first) return kFilterNotLogical;
    first = false;
    int16_t truth = 0;
    if (value) std::memcpy(&truth, value, sizeof truth);
    if (truth) list->push_back(table_recno(area));
  }
  return kFilterBuilt;
}

class ScansInKeyOrderTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    path = table(many_records());
    fresh_headless_screen();
    current_area = static_cast<int16_t>(table_open(path));
    ASSERT_GE(current_area, 0);
  }
  void TearDown() override {
    engine_set_search_block_records(0);
    engine_set_filter_block_records(0);
    engine_set_order_walk_checkpoint(0);
    table_close(current_area);
    current_area = -1;
  }
  std::string path;
};

TEST_F(ScansInKeyOrderTest, SearchFindsWhatAVisitInKeyOrderFinds) {
  struct Search {
    const char* text;
    int field;
  } searches[] = {{"X", kSearchAllFields}, {"N29", kSearchAllFields}, {"KAZAN", kSearchAllFields},
                  {"NOWHERE", kSearchAllFields}, {"1", 1}, {"XCITY", 2}};
  const int32_t starts[] = {1, 2, 256, 257, 700, 1199};
  for (const Order& order : kOrders) {
    ASSERT_TRUE(order.open(dir.path())) << order.name;
    for (int32_t per_block : {0, 7}) {
      engine_set_search_block_records(per_block);
      engine_set_order_walk_checkpoint(per_block == 0 ? 0 : 5);
      for (const Search& s : searches) {
        for (int32_t start : starts) {
          SCOPED_TRACE(std::string(order.name) + ", " + s.text + " from " + std::to_string(start) +
                       " in blocks of " + std::to_string(per_block));
          auto [position, recno] = visit_for_text(current_area, start, s.text, s.field);
          search_text = s.text;
          search_field = s.field;
          if (position == 0) headless_push_key(kKeyEnter);  // the "not found" box
          EXPECT_EQ(search_scan(9, 15, start), position);
          if (position > 0) {
            EXPECT_EQ(table_recno(current_area), recno);
          }
          EXPECT_EQ(headless_pending(), 0u);
        }
      }
    }
    ntx_close_all(current_area);
    cdx_close_all(current_area);
  }
}

TEST_F(ScansInKeyOrderTest, FilterListsWhatAVisitInKeyOrderLists) {
  const char* expressions[] = {"'X' $ NAME", "DELETED()", "RECNO() > 900 .OR. NUM < 5",
                               "CITY = 'kazan' .AND. .NOT. DELETED()", "NUM", "NAME"};
  for (const Order& order : kOrders) {
    ASSERT_TRUE(order.open(dir.path())) << order.name;
    for (int32_t per_block : {0, 7}) {
      engine_set_filter_block_records(per_block);
      engine_set_order_walk_checkpoint(per_block == 0 ? 0 : 5);
      for (const char* text : expressions) {
        SCOPED_TRACE(std::string(order.name) + ", " + text + " in blocks of " +
                     std::to_string(per_block));
        unsigned char* form = nullptr;
        ASSERT_GT(expr_compile(text, &form), 0);
        std::vector<int32_t> expected, list;
        int expected_rc = visit_for_filter(current_area, form, &expected);
        ASSERT_EQ(table_go(current_area, 5), kMoved);
        EXPECT_EQ(filter_build(current_area, form, &list, nullptr), expected_rc);
        if (expected_rc == kFilterBuilt) {
          EXPECT_EQ(list, expected);
        }
        EXPECT_EQ(table_recno(current_area), 5) << "the current record is given back";
        expr_free(form);
      }
    }
    ntx_close_all(current_area);
    cdx_close_all(current_area);
  }
}

// A search through a filter list in key order looks the records up in the marks too.
TEST_F(ScansInKeyOrderTest, SearchThroughAFilterListInKeyOrder) {
  ASSERT_TRUE(kOrders[0].open(dir.path()));
  ASSERT_EQ(filter_list_build(".NOT. DELETED()", nullptr), 0);
  ASSERT_GT(filter_count, 1000);
  for (int32_t start : {1, 300, 900}) {
    SCOPED_TRACE(start);
    int32_t expected = 0;
    for (int32_t p = start; p <= filter_count && expected == 0; ++p) {
      ASSERT_EQ(go_to_position(current_area, p), kMoved);
      if (holds(current_area, "X", kSearchAllFields)) expected = p;
    }
    search_text = "X";
    search_field = kSearchAllFields;
    if (expected == 0) headless_push_key(kKeyEnter);
    EXPECT_EQ(search_scan(9, 15, start), expected);
    if (expected > 0) {
      EXPECT_EQ(table_recno(current_area), filter_list[static_cast<size_t>(expected)]);
    }
  }
  filter_off();
}

// Esc while the blocks are read: Cancel ends the search with nothing found and the
// filter build with nothing built; Resume goes on to the hit.
TEST_F(ScansInKeyOrderTest, EscDuringTheBlocksIsAnswered) {
  ASSERT_TRUE(kOrders[3].open(dir.path()));
  engine_set_search_block_records(10);
  search_text = "NOWHERE";
  search_field = kSearchAllFields;
  for (uint16_t k : {kKeyEsc, kKeyLeft, kKeyEnter}) headless_push_key(k);  // Esc, Cancel
  EXPECT_EQ(search_scan(9, 15, 1), -1);
  EXPECT_EQ(headless_pending(), 0u);

  // The names that hold an x come last in key order, past the positions tried one by one.
  auto [position, recno] = visit_for_text(current_area, 1, "X", 1);
  ASSERT_GT(position, 1000);
  search_text = "X";
  search_field = 1;
  for (uint16_t k : {kKeyEsc, kKeyEnter}) headless_push_key(k);  // Esc, Resume
  EXPECT_EQ(search_scan(9, 15, 1), position);
  EXPECT_EQ(table_recno(current_area), recno);
  EXPECT_EQ(headless_pending(), 0u);

  engine_set_filter_block_records(10);
  unsigned char* form = nullptr;
  ASSERT_GT(expr_compile("'X' $ NAME", &form), 0);
  Progress stop_at_once;
  stop_at_once.stop_requested = [](void*) { return true; };
  std::vector<int32_t> list{1};
  EXPECT_EQ(filter_build(current_area, form, &list, &stop_at_once), kFilterStopped);
  EXPECT_TRUE(list.empty());
  // Stopped in the walk of the entries, after the blocks.
  engine_set_filter_block_records(0);
  engine_set_order_walk_checkpoint(100);
  struct Asked {
    int times = 0;
  } asked;
  Progress stop_in_walk;
  stop_in_walk.context = &asked;
  stop_in_walk.stop_requested = [](void* c) { return ++static_cast<Asked*>(c)->times > 1; };
  EXPECT_EQ(filter_build(current_area, form, &list, &stop_in_walk), kFilterStopped);
  EXPECT_EQ(asked.times, 2) << "asked at each checkpoint of the walk until it said stop";
  expr_free(form);
}

}  // namespace
}  // namespace kovu::testing
