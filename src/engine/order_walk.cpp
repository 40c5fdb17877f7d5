// The walk of a controlling order's entries. See order_walk.h.
#include "engine/order_walk.h"

#include <vector>

#include "engine/cdx.h"
#include "engine/cdx_internal.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/ntx_format.h"
#include "engine/ntx_page_cache.h"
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

// The entries from the cursor's to the end of its leaf, taken at once from the page
// the index holds (a step through the index per entry costs far more than the
// entry): their record numbers in `run`, and in *first the cursor's slot in the leaf.
// An NTX cursor on an upper page's entry gives that entry alone (*first -1).
void leaf_run(int order, std::vector<int32_t>* run, int* first) {
  run->clear();
  *first = -1;
  if (!order_is_cdx(order)) {
    IndexHandle* ix = ntx_handle(order);
    PageBuffer* pb = ix && ix->path >= 0 ? page_buffer(ix->path) : nullptr;
    if (pb && page_is_leaf(pb) && pb->position >= 0) {
      int count = page_count(pb->page);
      for (int i = pb->position; i < count; ++i) run->push_back(item_recno(page_item(pb->page, i)));
      if (!run->empty()) *first = pb->position;
      return;
    }
  } else if (CdxTag* t = cdx_tag_record(order_cdx_tag(order))) {
    CdxCursor& c = *t->cursor;
    if (c.valid && !c.at_end && !c.path.empty() && c.path.back().node.leaf()) {
      const CdxPathNode& leaf = c.path.back();
      for (int i = leaf.pos; i < leaf.node.count; ++i)
        run->push_back(static_cast<int32_t>(leaf.node.recnos[static_cast<size_t>(i)]));
      if (!run->empty()) *first = leaf.pos;
      return;
    }
  }
  int32_t recno = order_recno(order);
  if (recno > 0) run->push_back(recno);
}

// Puts the cursor on slot `slot` of the leaf leaf_run read, as a step would have.
void rest_on(int order, int slot) {
  if (!order_is_cdx(order)) {
    IndexHandle* ix = ntx_handle(order);
    page_buffer(ix->path)->position = static_cast<int16_t>(slot);
    return;
  }
  CdxTag* t = cdx_tag_record(order_cdx_tag(order));
  t->cursor->path.back().pos = slot;
  order_skip(order, 0);  // the tag remembers the entry it rests on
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
  std::vector<int32_t> run;
  int32_t position = 0, next_checkpoint = every;
  for (;;) {
    int first = -1;
    leaf_run(order, &run, &first);
    if (run.empty()) {
      if (!order_at_end(order)) result = kWalkFailed;
      break;
    }
    bool stop = false;
    for (size_t k = 0; k < run.size() && !stop; ++k) {
      ++position;
      if (!walk.visit(walk.context, position, run[k])) {
        stop = true;
        if (first >= 0) rest_on(order, first + static_cast<int>(k));
      }
    }
    if (stop) break;
    if (first >= 0 && run.size() > 1) rest_on(order, first + static_cast<int>(run.size()) - 1);
    if (position >= next_checkpoint) {
      next_checkpoint = position - position % every + every;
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
