// The one set of IndexHooks and OrderHooks the table layer calls (engine/table.h,
// engine/table_order.h), over both kinds of index an area may have open: the NTX
// indexes and the CDX files. Each hook calls the NTX layer's own hook when the area
// has an NTX index, then does the same for every CDX file of the area.
//
// A record write with CDX files open: the unique check takes each file's lock and
// keeps it; before the record is stored each file's update marker says '1'; after
// it, every tag takes the record's keys, the marker says '0' and the locks go. A tag
// change that fails after the record was stored sets the file aside and makes the
// table read-only: the write is reported as one whose index is stale, and no later
// write can make the index more wrong.
#pragma once

#include "engine/table.h"
#include "engine/table_order.h"

namespace kovu {

// The NTX layer hands its hooks over here (ntx_install_hooks); each call installs the
// combined hooks into the table layer.
void index_hooks_set_ntx(const IndexHooks& hooks);
void index_hooks_set_ntx_order(const OrderHooks& order);
void index_hooks_install();

// Rebuilds every CDX file of the area from its records (after they moved): 0, or -1
// when one could not be rebuilt (it is then set aside and the table made read-only).
int cdx_reindex_area(int area);

}  // namespace kovu
