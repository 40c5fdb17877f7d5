// The NTX page cache. See ntx_page_cache.h for the invariants.
//
// Eviction: when the page pool has no free slot, an index holding at least its
// `released_limit` released pages gives up its oldest one, the indexes taken round
// robin by slot; when none is over its limit the pool grows, and only when it cannot
// grow does any index with a released page give one up. So every open index keeps
// its recent pages while memory allows, and a busy index cannot starve the others.
#include "engine/ntx_page_cache.h"

#include <cstring>

#include "engine/ntx_format.h"
#include "engine/work_area.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

int victim = -1;  // index slot the round robin looked at last

SlotPool& pages() { return engine().page_buffers; }

int16_t s16(int v) { return static_cast<int16_t>(v); }

// The released list's oldest buffer leaves the list; its slot, or -1.
int take_oldest_released(IndexHandle* ix) {
  int slot = ix->released_oldest;
  if (slot < 0) return -1;
  PageBuffer* pb = page_buffer(slot);
  ix->released_oldest = pb->links.next;
  if (ix->released_oldest >= 0)
    page_buffer(ix->released_oldest)->links.prev = -1;
  else
    ix->released_newest = -1;
  ix->released_count = s16(ix->released_count - 1);
  pb->links.next = pb->links.prev = -1;
  return slot;
}

void unlink_released(IndexHandle* ix, int slot) {
  PageBuffer* pb = page_buffer(slot);
  if (pb->links.prev >= 0)
    page_buffer(pb->links.prev)->links.next = pb->links.next;
  else
    ix->released_oldest = pb->links.next;
  if (pb->links.next >= 0)
    page_buffer(pb->links.next)->links.prev = pb->links.prev;
  else
    ix->released_newest = pb->links.prev;
  ix->released_count = s16(ix->released_count - 1);
  pb->links.next = pb->links.prev = -1;
}

void append_released(IndexHandle* ix, int slot) {
  PageBuffer* pb = page_buffer(slot);
  pb->links.next = -1;
  pb->links.prev = ix->released_newest;
  if (ix->released_newest >= 0)
    page_buffer(ix->released_newest)->links.next = s16(slot);
  else
    ix->released_oldest = s16(slot);
  ix->released_newest = s16(slot);
  ix->released_count = s16(ix->released_count + 1);
}

int find_released(const IndexHandle* ix, uint32_t offset) {
  for (int s = ix->released_oldest; s >= 0; s = page_buffer(s)->links.next)
    if (page_buffer(s)->file_offset == offset) return s;
  return -1;
}

// Evicts the oldest released page of the next index (after the victim pointer) that
// holds at least `minimum` released pages. 0 done, 1 no such index, -1 write failure.
int evict(int minimum) {
  int capacity = pool_capacity(engine().index_handles);
  for (int step = 1; step <= capacity; ++step) {
    int h = (victim + step) % capacity;
    if (h < 0) h += capacity;
    IndexHandle* ix = ntx_handle(h);
    if (!ix || ix->released_count < 1 || ix->released_count < minimum) continue;
    victim = h;
    int slot = take_oldest_released(ix);
    int rc = page_buffer(slot)->dirty ? cache_write(ix, slot) : 0;
    cache_free_buffer(slot);
    // An index that still holds its full share stays the victim for the next round.
    if (ix->released_count < ix->released_limit) victim = h;
    else victim = h - 1;
    return rc;
  }
  return 1;
}

}  // namespace

PageBuffer* page_buffer(int slot) { return pool_get<PageBuffer>(pages(), slot); }

bool page_is_leaf(const PageBuffer* pb) { return item_child(page_item(pb->page, 0)) == 0; }

int cache_get_buffer() {
  SlotPool& pool = pages();
  if (pool_free_head(pool) >= pool_capacity(pool)) {
    int rc = evict(kNtxReleasedLimit);
    if (rc < 0) return -1;
    if (rc == 1) {
      int slot = pool_alloc(pool, -1);
      if (slot >= 0) return slot;
      if (evict(1) != 0) return -1;
    }
  }
  int slot = pool_alloc(pool, -1);
  if (slot < 0) return -1;
  return slot;
}

void cache_free_buffer(int slot) {
  PageBuffer* pb = page_buffer(slot);
  if (!pb) return;
  pb->links.next = pb->links.prev = -1;
  pool_free(pages(), slot);
}

int cache_write(IndexHandle* ix, int slot) {
  PageBuffer* pb = page_buffer(slot);
  pb->dirty = 0;
  // The right-most slot carries only a child; its record number and key are cleared
  // because some readers take a non-zero record number there for an entry.
  int n = page_count(pb->page);
  if (n <= hdr_max_keys(ix)) {
    int at = get16(pb->page + 2 + 2 * n);
    if (at >= 4 && at + hdr_item_size(ix) <= kNtxPageSize)
      std::memset(pb->page + at + 4, 0, 4 + hdr_key_size(ix));
  }
  if (file_write_at(ix->handle, pb->file_offset, pb->page, kNtxPageSize) != kNtxPageSize)
    return -1;
  return 0;
}

int cache_descend(int handle, bool leftward) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  uint32_t offset;
  if (ix->path < 0) {
    offset = hdr_root(ix);
  } else {
    PageBuffer* cur = page_buffer(ix->path);
    if (page_is_leaf(cur)) return -1;
    offset = item_child(page_item(cur->page, cur->position));
  }
  if (offset == 0 || offset % kNtxPageSize != 0) return -1;
  if (ix->depth >= kNtxMaxDepth) return -2;
  for (int s = ix->path; s >= 0; s = page_buffer(s)->links.prev)
    if (page_buffer(s)->file_offset == offset) return -2;  // points back up

  int slot = find_released(ix, offset);
  if (slot >= 0) {
    unlink_released(ix, slot);
  } else {
    slot = cache_get_buffer();
    if (slot < 0) return -1;
    PageBuffer* pb = page_buffer(slot);
    pb->dirty = 0;
    pb->file_offset = offset;
    if (file_read_at(ix->handle, offset, pb->page, kNtxPageSize) != kNtxPageSize ||
        page_valid(pb->page, hdr_max_keys(ix), hdr_item_size(ix)) != 0) {
      cache_free_buffer(slot);
      return -2;
    }
  }
  PageBuffer* pb = page_buffer(slot);
  pb->links.prev = ix->path;
  pb->links.next = -1;
  ix->path = s16(slot);
  ix->depth = s16(ix->depth + 1);
  int n = page_count(pb->page);
  if (leftward)
    pb->position = 0;
  else
    pb->position = s16(page_is_leaf(pb) && n > 0 ? n - 1 : n);
  return 0;
}

int cache_ascend(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || ix->path < 0) return -1;
  PageBuffer* cur = page_buffer(ix->path);
  int parent = cur->links.prev;
  if (parent < 0) return -1;
  int slot = ix->path;
  ix->path = s16(parent);
  ix->depth = s16(ix->depth - 1);
  append_released(ix, slot);
  return 0;
}

int cache_to_root(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  if (ix->path < 0) return cache_descend(handle, true);
  while (cache_ascend(handle) == 0) {
  }
  return 0;
}

int cache_write_dirty(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  int rc = 0;
  for (int s = ix->path; s >= 0; s = page_buffer(s)->links.prev)
    if (page_buffer(s)->dirty && cache_write(ix, s) != 0) rc = -1;
  for (int s = ix->released_oldest; s >= 0; s = page_buffer(s)->links.next)
    if (page_buffer(s)->dirty && cache_write(ix, s) != 0) rc = -1;
  return rc;
}

int cache_drop(int handle, bool write) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  int rc = write ? cache_write_dirty(handle) : 0;
  while (ix->path >= 0) {
    int s = ix->path;
    ix->path = page_buffer(s)->links.prev;
    cache_free_buffer(s);
  }
  ix->depth = 0;
  int s;
  while ((s = take_oldest_released(ix)) >= 0) cache_free_buffer(s);
  ix->released_count = 0;
  return rc;
}

uint32_t cache_new_position(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return 0;
  int64_t length = file_length(ix->handle);
  if (length < 0) return 0;
  uint32_t head = hdr_free(ix);
  if (head != 0) {
    unsigned char next[4];
    // A free-list head that cannot be a page (damaged file) is forgotten rather than
    // followed: the page then comes from the end of the file.
    bool usable = head % kNtxPageSize == 0 && head + static_cast<int64_t>(kNtxPageSize) <= length &&
                  file_read_at(ix->handle, head, next, 4) == 4;
    for (int s = ix->path; usable && s >= 0; s = page_buffer(s)->links.prev)
      if (page_buffer(s)->file_offset == head) usable = false;
    if (usable) {
      int stale = find_released(ix, head);
      if (stale >= 0) {
        unlink_released(ix, stale);
        cache_free_buffer(stale);
      }
      put32(ix->header + 8, get32(next));
      return head;
    }
    put32(ix->header + 8, 0);
  }
  if (ix->file_end == 0) {
    int64_t end = (length + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize;
    if (end < kNtxPageSize) end = kNtxPageSize;
    if (end > 0xFFFFF000LL) return 0;
    ix->file_end = static_cast<uint32_t>(end);
  }
  if (ix->file_end > 0xFFFFF000u) return 0;
  uint32_t position = ix->file_end;
  ix->file_end += kNtxPageSize;
  return position;
}

int cache_free_page(int handle, int slot) {
  IndexHandle* ix = ntx_handle(handle);
  PageBuffer* pb = page_buffer(slot);
  if (!ix || !pb) return -1;
  put32(pb->page, hdr_free(ix));
  put32(ix->header + 8, pb->file_offset);
  pb->dirty = 0;
  int rc = file_write_at(ix->handle, pb->file_offset, pb->page, kNtxPageSize) == kNtxPageSize
               ? 0
               : -1;
  cache_free_buffer(slot);
  return rc;
}

void cache_forget_index(int handle) {
  if (victim == handle) victim = -1;
}

}  // namespace kovu
