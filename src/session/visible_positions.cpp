// Visible positions. See visible_positions.h.
#include "session/visible_positions.h"

#include "base/dcheck.h"
#include "engine/index_order.h"
#include "engine/table.h"
#include "engine/work_area.h"

namespace kovu {

int32_t visible_count(int area) {
  if (filter_count >= 0) return filter_count;
  // A tag that leaves records out (a FOR condition, a unique key) shows its entries.
  if (WorkArea* wa = table_area(area); wa && wa->order >= 0) {
    int32_t entries = order_entry_count(wa->order);
    if (entries >= 0) return entries;
  }
  int32_t count = table_record_count(area);
  return count < 0 ? 0 : count;
}

int32_t position_record(int area, int32_t n) {
  if (n < 1) return 0;
  if (filter_count >= 0) {
    if (n > filter_count || static_cast<size_t>(n) >= filter_list.size()) return 0;
    return filter_list[static_cast<size_t>(n)];
  }
  (void)area;
  return n;
}

Move go_to_position(int area, int32_t n) {
  KOVU_DCHECK(n >= 0);
  WorkArea* wa = table_area(area);
  if (!wa) return kMoveFailed;
  if (filter_count >= 0) return table_go(area, position_record(area, n));
  if (wa->order >= 0) return go_to_ordered_position(area, n);
  return table_go(area, n);
}

Move read_for_display(int area, int32_t n) { return go_to_position(area, n); }

int32_t position_of_record(int area, int32_t recno) {
  WorkArea* wa = table_area(area);
  if (!wa || recno < 1) return 0;
  if (filter_count >= 0) {
    for (int32_t k = 1; k <= filter_count && static_cast<size_t>(k) < filter_list.size(); ++k)
      if (filter_list[static_cast<size_t>(k)] == recno) return k;
    return 0;
  }
  if (wa->order < 0) return recno <= table_record_count(area) ? recno : 0;
  return ordered_position_of_record(area, recno);
}

}  // namespace kovu
