// The walk of a controlling order's entries. See order_walk.h.
#include "engine/order_walk.h"

#include "engine/index_order.h"
#include "engine/table.h"

namespace kovu {

namespace {

constexpr int32_t kDefaultCheckpoint = 4096;
int32_t checkpoint_override = 0;

}  // namespace

void engine_set_order_walk_checkpoint(int32_t entries) { checkpoint_override = entries; }

int order_walk(int area, const OrderWalk& walk, const Progress* progress) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0 || !order_valid(wa->order)) return kWalkFailed;
  const int order = wa->order;
  const int32_t every = checkpoint_override > 0 ? checkpoint_override : kDefaultCheckpoint;
  Move top = order_top(order);
  if (top == kPastEnd) {
    order_flush(order);
    return kWalkDone;
  }
  if (top != kMoved) {
    order_flush(order);
    return kWalkFailed;
  }
  int result = kWalkDone;
  for (int32_t position = 1;; ++position) {
    int32_t recno = order_recno(order);
    if (recno <= 0) {
      result = kWalkFailed;
      break;
    }
    if (!walk.visit(walk.context, position, recno)) break;
    if (position % every == 0) {
      order_flush(order);
      if (walk.checkpoint) walk.checkpoint(walk.context, position);
      if (progress_stop_requested(progress)) {
        result = kWalkStopped;
        break;
      }
    }
    int32_t moved = order_skip(order, 1);
    if (moved == -1) {
      result = kWalkFailed;
      break;
    }
    if (moved == 0 || order_at_end(order)) break;
  }
  order_flush(order);
  return result;
}

}  // namespace kovu
