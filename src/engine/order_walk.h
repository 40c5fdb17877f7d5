// Walking the entries of an area's controlling order (an NTX index or a CDX tag) from
// the first, for the scans that read the records in blocks first and then need only
// the record numbers in key order: each leaf of the index is read for its record
// numbers alone (cdx_visit_entries, ntx_visit_entries: no key is rebuilt and no page
// joins the cache, yet every check a step makes is made), no record is read, and the
// area's current record is left as it was.
//
// The walk holds the index's lock only between checkpoints (every few thousand
// entries): there it lets the lock go, so that other programs can change the index
// and the user can be asked about Esc without holding them up; when the index changed
// meanwhile, the walk goes on from the entry it stood on, as every move does.
#pragma once

#include <cstdint>

#include "base/progress.h"

namespace kovu {

enum OrderWalkResult {
  kWalkDone = 0,       // every entry visited, or the visitor asked to stop
  kWalkFailed = -1,    // the index could not be read, or the area has no order
  kWalkStopped = -2,   // the user stopped it at a checkpoint
};

// Calls visit(context, position, recno) for each entry, position counting from 1,
// until it returns false or the entries end. `progress` is asked about Esc at each
// checkpoint and shown nothing: the caller shows what the walk is part of, through
// `checkpoint` (may be null), called with the entries visited so far.
struct OrderWalk {
  void* context = nullptr;
  bool (*visit)(void* context, int32_t position, int32_t recno) = nullptr;
  void (*checkpoint)(void* context, int32_t visited) = nullptr;
};
int order_walk(int area, const OrderWalk& walk, const Progress* progress);

// Entries between checkpoints (tests use small numbers to reach them).
void engine_set_order_walk_checkpoint(int32_t entries);

}  // namespace kovu
