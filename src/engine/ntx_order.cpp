// Record order through the controlling NTX index: the hooks by which table_top,
// table_bottom and table_skip follow an index, and by which the removals and the
// insertion rebuild an area's indexes after moving its records (an index whose rebuild
// fails then is set aside: its file still names the old places).
//
// A skip starts from the index entry of the area's current record: when the index
// rests elsewhere (the record was reached by a go to or a search, or another program
// changed the index), it is first put on that record's entry by its key and number.
#include <string>
#include <vector>

#include "engine/index_hooks.h"
#include "engine/ntx.h"
#include "engine/ntx_change.h"
#include "engine/ntx_format.h"
#include "engine/table.h"
#include "engine/table_order.h"
#include "platform/failure_reason.h"

namespace kovu {

namespace {

Move index_end(int area, bool last, int32_t* recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0) return kMoveFailed;
  Move rc = last ? ntx_bottom(wa->order) : ntx_top(wa->order);
  if (rc == kPastEnd) return kPastEnd;
  if (rc != kMoved) return kMoveFailed;
  *recno = ntx_recno(wa->order);
  return *recno > 0 ? kMoved : kMoveFailed;
}

Move index_skip(int area, int32_t n, int32_t* recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0) return kMoveFailed;
  int handle = wa->order;
  if (ntx_at_end(handle) || ntx_recno(handle) != wa->recno) {
    if (ntx_position_on_record(handle, wa->recno) != kSeekFound) return kMoveFailed;
  }
  int32_t moved = ntx_skip(handle, n);
  if (moved == -n) return kMoveFailed;
  if (moved != n || ntx_at_end(handle)) return kRanOut;
  *recno = ntx_recno(handle);
  return *recno > 0 ? kMoved : kMoveFailed;
}

// After the records moved, an index that could not be rebuilt names the old places:
// it is set aside (and marked so for every run) rather than left to mislead.
int reindex_all(int area) {
  int previous = table_select(area);
  int rc = 0;
  WorkArea* wa = table_area(area);
  std::vector<int> handles;
  for (int s = wa ? wa->first_index : -1; s >= 0; s = ntx_handle_raw(s)->links.prev)
    handles.push_back(s);
  for (int handle : handles) {
    if (ntx_reindex(handle) == 0) continue;
    rc = -1;
    std::string why = failure_reason();
    IndexHandle* ix = ntx_handle(handle);
    if (ix)
      ntx_mark_damaged(handle, kNtxOutOfStep,
                       ntx_short_name(ix) + " could not be rebuilt after the records moved" +
                           (why.empty() ? "" : ": " + why));
  }
  table_select(previous);
  return rc;
}

}  // namespace

void ntx_install_order_hooks() {
  OrderHooks hooks;
  hooks.index_end = index_end;
  hooks.index_skip = index_skip;
  hooks.reindex_all = reindex_all;
  index_hooks_set_ntx_order(hooks);
}

}  // namespace kovu
