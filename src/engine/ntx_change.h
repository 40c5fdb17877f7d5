// A change of an NTX index in flight, from its first changed page to its header, and
// the index's damage state.
//
// Order of the writes of one change (a record write's key updates, a direct add or
// remove):
//   1. the update marker says '1' (before any page of the change is touched);
//   2. the pages the change added at the end of the file, in ascending order (the only
//      writes that need new room on the disk, so a full disk is met here, while the file
//      still holds its old tree unchanged);
//   3. the pages the file held before, changed in place;
//   4. the header (root, free list, version);
//   5. the marker says '0'.
// A record write stores its record between 2 and 3 (table_records.cpp): a failure up to
// then puts everything back (ntx_change_discard) and nothing was written; a failure
// after it leaves the index damaged, and the marker says so to every later run.
//
// Until step 3 the cache holds the change's pages dirty and never writes one early: an
// eviction takes clean pages (ntx_page_cache.cpp), and a freed page keeps its free-list
// image in the cache until the flush.
#pragma once

#include <string>

#include "engine/ntx.h"

namespace kovu {

// Called before the first page or header change under the index lock. 0, or -1 when
// the change cannot be marked in flight (nothing changed then).
int ntx_change_begin(IndexHandle* ix);
// Step 2. 0, or -1 with the reason noted (the change can still be discarded cleanly).
int ntx_change_write_added(int handle);
// Steps 2 to 5 (called by ntx_flush). 0, or -1: the index is damaged.
int ntx_change_commit(int handle);
// Puts the index back as it was before the change: cached pages dropped, header
// restored, added pages cut off, marker '0'. When a page the file held was already
// written, that cannot be done and the index is marked damaged instead.
void ntx_change_discard(int handle);

// Sets the index aside: no order, no keys, cached pages dropped without writing, the
// marker left saying '1' so that other runs see it too. `reason` is noted.
void ntx_mark_damaged(int handle, NtxDamage kind, const std::string& reason);

// After a rebuild: the handle is sound again.
void ntx_mark_sound(int handle);

// The update marker's path for an index.
std::string ntx_marker_path(const IndexHandle* ix);
// Opens the index's marker when it has none (a writable index). 0, or -1.
int ntx_marker_hold(IndexHandle* ix);
void ntx_marker_release(IndexHandle* ix);
// 1 when the index's marker (held, or found beside it) says an update is in flight
// that this handle did not begin; 0 otherwise.
int ntx_update_cut_short(const IndexHandle* ix);
// After a rebuild: the marker says '0' again.
void ntx_marker_clear(IndexHandle* ix);

// The last component of the index's path, for reasons.
std::string ntx_short_name(const IndexHandle* ix);

}  // namespace kovu
