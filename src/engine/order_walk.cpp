// The walk of a controlling order's entries. See order_walk.h.
#include "engine/order_walk.h"

#include "engine/cdx.h"
#include "engine/cdx_internal.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int32_t kDefaultCheckpoint = 4096;
int32_t checkpoint_override = 0;

// The descriptor of the file that holds the order's entries, or -1.
int file_of_order(int order) {
  if (!order_is_cdx(order)) {
    IndexHandle* ix = ntx_handle(order);
    return ix ? ix->handle : -1;
  }
  CdxTag* t = cdx_tag_record(order_cdx_tag(order));
  CdxFile* f = t ? cdx_file(t->file) : nullptr;
  return f ? f->handle : -1;
}

// Read-ahead over the index file for the life of the walk: its leaves lie mostly in
// key order in the file.
struct ReadAheadScope {
  explicit ReadAheadScope(int fd) : fd(fd) { file_read_ahead(fd, true); }
  ~ReadAheadScope() { file_read_ahead(fd, false); }
  int fd;
};

// Visits up to `limit` entries from the order's current one (an EntriesEnd).
struct Visiting {
  const OrderWalk* walk;
  int32_t position;
};

int visit_entries(int order, int32_t limit, Visiting* v, int32_t* visited) {
  auto visit = [](void* context, int32_t recno) {
    auto* v = static_cast<Visiting*>(context);
    ++v->position;
    return v->walk->visit(v->walk->context, v->position, recno);
  };
  if (order_is_cdx(order)) return cdx_visit_entries(order_cdx_tag(order), limit, visit, v, visited);
  return ntx_visit_entries(order, limit, visit, v, visited);
}

}  // namespace

void engine_set_order_walk_checkpoint(int32_t entries) { checkpoint_override = entries; }

int order_walk(int area, const OrderWalk& walk, const Progress* progress) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0 || !order_valid(wa->order)) return kWalkFailed;
  const int order = wa->order;
  const int32_t every = checkpoint_override > 0 ? checkpoint_override : kDefaultCheckpoint;
  ReadAheadScope read_ahead(file_of_order(order));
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
  Visiting v{&walk, 0};
  for (;;) {
    // Up to the next checkpoint, read a leaf at a time.
    int32_t visited = 0;
    int end = visit_entries(order, every - v.position % every, &v, &visited);
    if (end == kEntriesFailed) {
      result = kWalkFailed;
      break;
    }
    if (end != kEntriesLimit) break;
    order_flush(order);
    if (walk.checkpoint) walk.checkpoint(walk.context, v.position);
    if (progress_stop_requested(progress)) {
      result = kWalkStopped;
      break;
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
