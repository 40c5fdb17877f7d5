// Top, bottom and skip in natural or index order. See table_order.h.
//
// Natural order reads through table_go, one read of the file per move while the
// record lies within the count last taken. Moving out of the table always leaves
// `record` blank: it holds the current record or blanks, never a stale record.
#include "engine/table_order.h"

#include <cstring>

#include "engine/table.h"

namespace kovu {

namespace {

OrderHooks order_hooks;

bool ordered(const WorkArea* wa) { return wa->order >= 0; }

Move past_the_end(WorkArea* wa) {
  std::memset(wa->record, ' ', wa->record_length);
  wa->recno = -1;
  return kPastEnd;
}

// Reads the record an index entry named; a number outside the table means the index
// does not describe this table.
Move go_to_entry(int area, int32_t recno) {
  Move rc = table_go(area, recno);
  return rc == kNoRecord ? kMoveFailed : rc;
}

Move table_end(int area, bool last) {
  WorkArea* wa = table_area(area);
  if (!wa) return kMoveFailed;
  engine().selected_area = area;
  if (ordered(wa)) {
    if (!order_hooks.index_end) return kMoveFailed;
    int32_t recno = 0;
    Move rc = order_hooks.index_end(area, last, &recno);
    if (rc == kPastEnd) return past_the_end(wa);
    if (rc != kMoved) return kMoveFailed;
    return go_to_entry(area, recno);
  }
  int32_t count = table_record_count(area);
  if (count < 0) return kMoveFailed;
  if (count == 0) return past_the_end(wa);
  Move rc = table_go(area, last ? count : 1);
  // The table shrank under another program between the count and the read.
  return rc == kNoRecord ? past_the_end(wa) : rc;
}

}  // namespace

void engine_set_order_hooks(const OrderHooks& hooks) { order_hooks = hooks; }
const OrderHooks& engine_order_hooks() { return order_hooks; }

Move table_top(int area) { return table_end(area, false); }
Move table_bottom(int area) { return table_end(area, true); }

Move table_skip(int area, int32_t n) {
  WorkArea* wa = table_area(area);
  if (!wa) return kMoveFailed;
  engine().selected_area = area;
  int64_t steps = n;
  if (wa->recno == -1) {
    Move rc = table_bottom(area);
    if (rc != kMoved) return rc;
    steps += 1;
  } else if (wa->recno == 0) {
    Move rc = table_top(area);
    if (rc != kMoved) return rc;
  }
  if (steps == 0) return kMoved;

  bool ran_out;
  if (ordered(wa)) {
    if (!order_hooks.index_skip) return kMoveFailed;
    int32_t recno = wa->recno;
    // steps lies in n .. n + 1, so it fits unless n was INT32_MAX; one step short of
    // that still runs out of any table.
    int32_t count = steps > INT32_MAX ? INT32_MAX : static_cast<int32_t>(steps);
    Move rc = order_hooks.index_skip(area, count, &recno);
    if (rc == kMoved) return go_to_entry(area, recno);
    if (rc != kRanOut) return kMoveFailed;
    ran_out = true;
  } else {
    int64_t target = static_cast<int64_t>(wa->recno) + steps;
    // Inside the count last taken the read itself tells whether the record is there.
    if (target >= 1 && target <= wa->known_count) {
      Move rc = table_go(area, static_cast<int32_t>(target));
      if (rc != kNoRecord) return rc;
    }
    int32_t count = table_record_count(area);
    if (count < 0) return kMoveFailed;
    if (target >= 1 && target <= count) return table_go(area, static_cast<int32_t>(target));
    ran_out = true;
  }
  if (ran_out && steps < 0) {
    Move rc = table_top(area);
    return rc == kMoved ? kStoppedAtFirst : rc;
  }
  return past_the_end(wa);
}

}  // namespace kovu
