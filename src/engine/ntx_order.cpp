// Record order through the controlling NTX index: the hooks by which table_top,
// table_bottom and table_skip follow an index, and by which the removals and the
// insertion rebuild an area's indexes after moving its records.
//
// A skip starts from the index entry of the area's current record: when the index
// rests elsewhere (the record was reached by a go to or a search, or another program
// changed the index), it is first put on that record's entry by its key and number.
#include "engine/ntx.h"
#include "engine/table.h"
#include "engine/table_order.h"

namespace kovu {

namespace {

int index_end(int area, bool last, int32_t* recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0) return -1;
  int rc = last ? ntx_bottom(wa->order) : ntx_top(wa->order);
  if (rc == 3) return 3;
  if (rc != 0) return -1;
  *recno = ntx_recno(wa->order);
  return *recno > 0 ? 0 : -1;
}

int index_skip(int area, int32_t n, int32_t* recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0) return -1;
  int handle = wa->order;
  if (ntx_at_end(handle) || ntx_recno(handle) != wa->recno) {
    if (ntx_position_on_record(handle, wa->recno) != 0) return -1;
  }
  int32_t moved = ntx_skip(handle, n);
  if (moved == -n) return -1;
  if (moved != n || ntx_at_end(handle)) return 1;
  *recno = ntx_recno(handle);
  return *recno > 0 ? 0 : -1;
}

int reindex_all(int area) {
  int previous = table_select(area);
  int rc = ntx_reindex(-1);
  table_select(previous);
  return rc;
}

}  // namespace

void ntx_install_order_hooks() {
  OrderHooks hooks;
  hooks.index_end = index_end;
  hooks.index_skip = index_skip;
  hooks.reindex_all = reindex_all;
  engine_set_order_hooks(hooks);
}

}  // namespace kovu
