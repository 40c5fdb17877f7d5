// Moving an area's current record through its table: to the first or last record and
// by a signed number of records, in natural (record number) order or, when the area
// has a controlling index (`order` >= 0), in that index's order.
//
// Results (Move, engine/results.h): table_top and table_bottom give kMoved, kPastEnd
// for an empty table (record blanked, recno -1) or kMoveFailed. table_skip gives
// kMoved, kStoppedAtFirst (a negative count ran out), kPastEnd (ran past the last
// record: recno -1, record blanked) or kMoveFailed. From past the end (recno -1) a skip
// starts at the last record and counts that step; before the first read (recno 0) it
// starts at the first record.
//
// The index layer supplies index order through OrderHooks; without them an area with a
// controlling index cannot move and every call fails with -1.
#pragma once

#include <cstdint>

#include "engine/results.h"

namespace kovu {

Move table_top(int area);
Move table_bottom(int area);
Move table_skip(int area, int32_t n);

struct OrderHooks {
  // The record number carried by the first (or, when `last`, the last) entry of the
  // area's controlling index: kMoved, kPastEnd (the index is empty), kMoveFailed.
  Move (*index_end)(int area, bool last, int32_t* recno) = nullptr;
  // Moves n entries (n != 0) through the controlling index from the entry of the
  // area's current record `recno`; when the index's current entry belongs to another
  // record it first finds the current record's entry again by its key and record
  // number. kMoved all n moved (*recno the new entry's record), kRanOut fewer than n
  // entries were left, kMoveFailed (an index error, or the current record's key is
  // missing).
  Move (*index_skip)(int area, int32_t n, int32_t* recno) = nullptr;
  // Rebuilds every open index of the area after its records moved: 0 or -1.
  int (*reindex_all)(int area) = nullptr;
};
void engine_set_order_hooks(const OrderHooks& hooks);
const OrderHooks& engine_order_hooks();

}  // namespace kovu
