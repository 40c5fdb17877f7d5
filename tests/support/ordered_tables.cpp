// See ordered_tables.h.
#include "support/ordered_tables.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "session/ordered_positions.h"

namespace kovu::testing {

namespace {

// With fewer records than keys (and `distinct` prime) every record has its own key.
std::string key_of(int r, int distinct, int records) {
  int64_t k = static_cast<int64_t>(r) * 7919 + (records > distinct ? r / 3 : 0);
  char text[16];
  std::snprintf(text, sizeof text, "K%03d", static_cast<int>(k % distinct));
  return text;
}

bool deleted(int r) { return r % 7 == 3; }

bool is_cdx(OrderKind kind) {
  return kind != OrderKind::kNtx && kind != OrderKind::kNtxUnique;
}

std::string value_of(int r, int f, int distinct, int records) {
  if (f == 0) return std::to_string(r + 1);
  if (f == 1) return key_of(r, distinct, records);
  return "name" + std::to_string(r + 1);
}

TableSpec fields_only() {
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 6), field("K", 'C', 4), field("NAME", 'C', 10)};
  return spec;
}

}  // namespace

TableSpec ordered_table(int records, int distinct) {
  TableSpec spec = fields_only();
  spec.records = records;
  spec.value = [distinct, records](int r, int f) {
    std::string text = value_of(r, f, distinct, records);
    return f == 0 ? std::string(6 - text.size(), ' ') + text : text;
  };
  spec.deleted = deleted;
  return spec;
}

std::vector<int32_t> expected_order(const OrderedCase& c) {
  std::vector<int> records;
  for (int r = 0; r < c.records; ++r)
    if (c.kind != OrderKind::kCdxNotDeleted || !deleted(r)) records.push_back(r);
  const bool descending = c.kind == OrderKind::kCdxDescending;
  // Equal keys by record number in either direction of the keys.
  std::stable_sort(records.begin(), records.end(), [&](int a, int b) {
    std::string ka = key_of(a, c.distinct, c.records), kb = key_of(b, c.distinct, c.records);
    return descending ? ka > kb : ka < kb;
  });
  std::vector<int32_t> order;
  std::set<std::string> seen;
  for (int r : records) {
    // A unique index keeps the first record of each key.
    if ((c.kind == OrderKind::kNtxUnique || c.kind == OrderKind::kCdxUnique) &&
        !seen.insert(key_of(r, c.distinct, c.records)).second)
      continue;
    order.push_back(r + 1);
  }
  return order;
}

TableSpec sorted_copy(const std::vector<int32_t>& order, int records, int distinct) {
  TableSpec spec = ordered_table(static_cast<int>(order.size()), distinct);
  auto from = ordered_table(records, distinct).value;
  spec.value = [order, from](int r, int f) { return from(order[static_cast<size_t>(r)] - 1, f); };
  spec.deleted = [order](int r) { return deleted(order[static_cast<size_t>(r)] - 1); };
  return spec;
}

std::string make_order_index(const std::string& table, const OrderedCase& c) {
  int area = table_open(table);
  if (area < 0) return "";
  table_select(area);
  std::string index = table.substr(0, table.size() - 4) + (is_cdx(c.kind) ? "-order.cdx" : ".ntx");
  bool made = false;
  if (!is_cdx(c.kind)) {
    made = ntx_create(index, "K", c.kind == OrderKind::kNtxUnique, false) >= 0;
  } else {
    CdxTagSpec tag{"K", "K", c.kind == OrderKind::kCdxNotDeleted ? ".NOT. DELETED()" : "",
                   c.kind == OrderKind::kCdxUnique, c.kind == OrderKind::kCdxDescending};
    made = cdx_create(index, {tag}, true) >= 0;
  }
  ntx_close_all(area);
  cdx_close_all(area);
  table_close(area);
  return made ? index : "";
}

int open_order_index(int area, const OrderedCase& c, const std::string& index) {
  table_select(area);
  if (!is_cdx(c.kind)) {
    int handle = ntx_open(index);
    if (handle < 0) return -1;
    ntx_select(handle);
  } else {
    int file = cdx_open(index);
    if (file < 0) return -1;
    order_select(order_of_cdx_tag(cdx_tag_by_name(file, "K")));
  }
  table_unlock(area, -1);
  ordered_positions_forget();
  return table_area(area)->order >= 0 ? 0 : -1;
}

}  // namespace kovu::testing
