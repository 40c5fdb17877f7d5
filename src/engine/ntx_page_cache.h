// The page cache under the NTX tree: page buffers from the engine's shared page pool,
// the path from the root down to an index's current page, and the pages an index has
// released but keeps cached.
//
// Invariants:
// - A buffer is in exactly one place: the path of one index (linked to its parent by
//   `prev`, the current page is IndexHandle.path), the released list of one index
//   (oldest to newest by `next`), or the pool's free list.
// - No two buffers of one index hold the same file offset, so a dirty page has one
//   image; a page on the file's free list is held by no buffer but, until it is written,
//   the released one (`freed`) that holds its free-list image.
// - The path never holds the same page twice and is never deeper than kNtxMaxDepth:
//   a damaged file whose child pointers lead back up fails the descent instead of
//   walking for ever.
// - Dirty pages reach the disk when they are evicted, flushed or dropped.
#pragma once

#include <cstdint>

#include "engine/ntx.h"

namespace kovu {

PageBuffer* page_buffer(int slot);

// A free buffer, evicting another index's oldest released page when the pool is full.
// The returned buffer is on no list. -1 when none can be had.
int cache_get_buffer();
// Back to the pool, without writing.
void cache_free_buffer(int slot);
int cache_write(IndexHandle* ix, int slot);

// Loads the root (no current page) or the child of the current slot and makes it the
// current page; position 0 when leftward, else the last key of a leaf or the
// right-most child of an interior page. 0 done; -1 the current page is a leaf or
// no buffer can be had; -2 the page cannot be read, breaks the format or is reached
// twice (the index is then marked damaged).
int cache_descend(int handle, bool leftward);
// The child of the current slot of the current (interior) page, for a look that keeps
// nothing: the checks of cache_descend, the page the index's released list holds or
// else the file's copy read into `scratch` (1024 bytes) and checked as a descent
// checks it. The path does not change. nullptr with *rc -1 (no such child, no page
// read) or -2 (the index marked damaged).
const unsigned char* cache_peek_child(int handle, unsigned char* scratch, int* rc);
// The current page goes to the released list and its parent becomes current; -1 at
// the root (nothing changes) or with no current page.
int cache_ascend(int handle);
// Ascends to the root (loading it when no page is current). 0, or the descent's error.
int cache_to_root(int handle);
// A buffer on no list (a page just made beside the path) goes to the index's released
// list, kept cached as a page the path left.
void cache_release(int handle, int slot);
// A buffer on no list (a new root) goes to the top of the path, above the old root.
void cache_add_root(int handle, int slot);
// After the current leaf's last entry: ascends to the first page of the path whose
// position holds an entry (the next in order). That page, or nullptr at the end.
PageBuffer* cache_ascend_to_entry(int handle);

// Writes every dirty buffer of the index (path and released); they stay cached.
int cache_write_dirty(int handle);
// Writes the dirty buffers at or beyond `boundary` in ascending order of offset, then,
// unless `added_only`, the others in ascending order. 0, or -1 at the first failure.
int cache_write_dirty_ordered(int handle, uint32_t boundary, bool added_only);
// Writes the dirty buffers when `write`, then frees the path and the released list.
int cache_drop(int handle, bool write);

// A page position for a new page: the head of the free list (taken off it) or the end
// of the file. 0 when none can be found.
uint32_t cache_new_position(int handle);
// Puts the buffer's page at the head of the file's free list; the buffer goes to the
// released list, dirty, and its image reaches the disk with the rest of the change.
int cache_free_page(int handle, int slot);

// Called when an index closes, so the eviction round robin never points at it.
void cache_forget_index(int handle);
// Called when the engine starts: no buffer of an earlier pool is known.
void cache_forget_all();

// The invariants above over the whole pool, between operations (no buffer is then on
// its way from one place to another): every buffer is in exactly one path, one
// released list or the free list; the lists are linked both ways and counted right;
// no path is deeper than kNtxMaxDepth; no two buffers of one index hold one page. True
// when they hold. Run by KOVU_DCHECK (base/dcheck.h).
bool cache_sound();

// Whether the buffer is a leaf page (child of its first slot is 0).
bool page_is_leaf(const PageBuffer* pb);

}  // namespace kovu
