// The NTX page cache. See ntx_page_cache.h for the invariants.
//
// Eviction: when the page pool has no free slot, an index holding at least its
// `released_limit` released pages gives up its oldest clean one, the indexes taken round
// robin by slot; when none is over its limit the pool grows, and only when it cannot
// grow does any index with a released page give one up (a dirty one last, written
// first). So every open index keeps its recent pages while memory allows, a busy index
// cannot starve the others, and the pages of a change in flight reach the disk in the
// change's own order (ntx_change.h) unless memory runs out.
//
// The released list may hold many pages: a table finds one by its offset (released_at)
// and the flush finds the dirty ones from a list of its own (dirty_released), so
// neither walks it.
//
// A page read from disk that breaks the format's rules (ntx_format.h), lies beyond the
// file's end, is empty below the root, or leads back up the path marks the index
// damaged (ntx_change.h): the walk fails and the index is set aside.
#include "engine/ntx_page_cache.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/ntx_change.h"
#include "engine/ntx_format.h"
#include "engine/work_area.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

int victim = -1;  // index slot the round robin looked at last

// The released buffers by index and file offset, so that a descent finds a cached page
// at once however many an index keeps. Holds exactly the buffers of the released lists.
std::unordered_map<uint64_t, int16_t> released_at;

uint64_t released_key(int handle, uint32_t offset) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(handle)) << 32) | offset;
}

// Per index, the released buffers that were dirty when they joined the list. A page is
// changed only while it is on the path (or made new beside it), so these are all the
// dirty released buffers: a flush writes them and the path without walking the list.
// An entry may be stale (written since, or the buffer gone); it is checked on use.
std::vector<std::vector<int16_t>> dirty_released;

std::vector<int16_t>& dirty_list(int handle) {
  if (handle >= static_cast<int>(dirty_released.size()))
    dirty_released.resize(static_cast<size_t>(handle) + 1);
  return dirty_released[static_cast<size_t>(handle)];
}

SlotPool& pages() { return engine().page_buffers; }

int16_t s16(int v) { return static_cast<int16_t>(v); }

// The oldest clean buffer of the released list (the oldest of all when `dirty_too`),
// or -1.
int oldest_released(const IndexHandle* ix, bool dirty_too) {
  for (int s = ix->released_oldest; s >= 0; s = page_buffer(s)->links.next)
    if (dirty_too || !page_buffer(s)->dirty) return s;
  return -1;
}

// The released list's oldest buffer leaves the list; its slot, or -1.
int take_oldest_released(int handle, IndexHandle* ix) {
  int slot = ix->released_oldest;
  if (slot < 0) return -1;
  PageBuffer* pb = page_buffer(slot);
  released_at.erase(released_key(handle, pb->file_offset));
  ix->released_oldest = pb->links.next;
  if (ix->released_oldest >= 0)
    page_buffer(ix->released_oldest)->links.prev = -1;
  else
    ix->released_newest = -1;
  ix->released_count = s16(ix->released_count - 1);
  pb->links.next = pb->links.prev = -1;
  return slot;
}

void unlink_released(int handle, IndexHandle* ix, int slot) {
  PageBuffer* pb = page_buffer(slot);
  released_at.erase(released_key(handle, pb->file_offset));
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

void append_released(int handle, IndexHandle* ix, int slot) {
  PageBuffer* pb = page_buffer(slot);
  released_at[released_key(handle, pb->file_offset)] = s16(slot);
  if (pb->dirty) dirty_list(handle).push_back(s16(slot));
  pb->links.next = -1;
  pb->links.prev = ix->released_newest;
  if (ix->released_newest >= 0)
    page_buffer(ix->released_newest)->links.next = s16(slot);
  else
    ix->released_oldest = s16(slot);
  ix->released_newest = s16(slot);
  ix->released_count = s16(ix->released_count + 1);
}

int find_released(int handle, uint32_t offset) {
  auto it = released_at.find(released_key(handle, offset));
  return it == released_at.end() ? -1 : it->second;
}

// The dirty buffers of the index: the path's, then the released ones (each once).
std::vector<int> dirty_buffers(int handle, const IndexHandle* ix) {
  std::vector<int> slots;
  for (int s = ix->path; s >= 0; s = page_buffer(s)->links.prev)
    if (page_buffer(s)->dirty) slots.push_back(s);
  std::vector<int16_t>& listed = dirty_list(handle);
  std::vector<int16_t> kept;
  for (int16_t s : listed) {
    PageBuffer* pb = page_buffer(s);
    if (!pb || !pb->dirty || find_released(handle, pb->file_offset) != s) continue;
    if (std::find(kept.begin(), kept.end(), s) != kept.end()) continue;
    kept.push_back(s);
    slots.push_back(s);
  }
  listed.swap(kept);
  return slots;
}

// Evicts the oldest clean released page (any released page when `dirty_too`) of the
// next index (after the victim pointer) that holds at least `minimum` released pages.
// 0 done, 1 no such index, -1 write failure.
int evict(int minimum, bool dirty_too) {
  int capacity = pool_capacity(engine().index_handles);
  for (int step = 1; step <= capacity; ++step) {
    int h = (victim + step) % capacity;
    if (h < 0) h += capacity;
    IndexHandle* ix = ntx_handle(h);
    if (!ix || ix->released_count < 1 || ix->released_count < minimum) continue;
    int slot = oldest_released(ix, dirty_too);
    if (slot < 0) continue;
    victim = h;
    unlink_released(h, ix, slot);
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
    int rc = evict(kNtxReleasedLimit, false);
    if (rc < 0) return -1;
    if (rc == 1) {
      int slot = pool_alloc(pool, -1);
      if (slot >= 0) {
        page_buffer(slot)->dirty = false;
        page_buffer(slot)->freed = false;
        return slot;
      }
      rc = evict(1, false);
      if (rc == 1) rc = evict(1, true);
      if (rc != 0) return -1;
    }
  }
  int slot = pool_alloc(pool, -1);
  if (slot < 0) return -1;
  page_buffer(slot)->dirty = false;
  page_buffer(slot)->freed = false;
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
  pb->dirty = false;
  if (ix->changing && pb->file_offset < ix->change_start) ix->wrote_existing = true;
  // The right-most slot carries only a child; its record number and key are cleared
  // because some readers take a non-zero record number there for an entry.
  int n = page_count(pb->page);
  if (!pb->freed && n <= hdr_max_keys(ix)) {
    int at = get_le16(pb->page + 2 + 2 * n);
    if (at >= 4 && at + hdr_item_size(ix) <= kNtxPageSize)
      std::memset(pb->page + at + 4, 0, 4 + hdr_key_size(ix));
  }
  if (file_write_at(ix->handle, pb->file_offset, pb->page, kNtxPageSize) != kNtxPageSize)
    return -1;
  return 0;
}

namespace {

// The checks of a step from the current page (none: the root) down to the page at
// `offset`: 0, or -2 with the index marked damaged.
int check_step(int handle, IndexHandle* ix, uint32_t offset) {
  if (offset == 0 || offset % kNtxPageSize != 0) {
    ntx_mark_damaged(handle, kNtxBroken,
                     "the index is damaged: a page points at offset " + std::to_string(offset));
    return -2;
  }
  if (ix->depth >= kNtxMaxDepth) {
    ntx_mark_damaged(handle, kNtxBroken, "the index is damaged: its tree is too deep");
    return -2;
  }
  for (int s = ix->path; s >= 0; s = page_buffer(s)->links.prev)
    if (page_buffer(s)->file_offset == offset) {
      ntx_mark_damaged(handle, kNtxBroken, "the index is damaged: its pages point in a circle");
      return -2;
    }
  return 0;
}

// Reads the page at `offset` from the file and checks it; nullptr when it is read fine,
// else what is wrong with it.
const char* read_checked(IndexHandle* ix, uint32_t offset, bool root, unsigned char* page) {
  int64_t got = file_read_at(ix->handle, offset, page, kNtxPageSize);
  if (got < 0) return "a page cannot be read";
  if (got != kNtxPageSize) return "a page lies beyond the end of the file";
  if (page_valid(page, hdr_max_keys(ix), hdr_item_size(ix)) != 0) return "a page breaks the format";
  if (page_count(page) == 0 && (!root || item_child(page_item(page, 0)) != 0))
    return "a page holds no key";
  return nullptr;
}

}  // namespace

const unsigned char* cache_peek_child(int handle, unsigned char* scratch, int* rc) {
  IndexHandle* ix = ntx_handle(handle);
  *rc = -1;
  if (!ix || ix->path < 0) return nullptr;
  PageBuffer* cur = page_buffer(ix->path);
  if (page_is_leaf(cur)) return nullptr;
  uint32_t offset = item_child(page_item(cur->page, cur->position));
  if ((*rc = check_step(handle, ix, offset)) != 0) return nullptr;
  int slot = find_released(handle, offset);
  if (slot >= 0 && page_buffer(slot)->freed) {
    ntx_mark_damaged(handle, kNtxBroken, "the index is damaged: a page in use is on its free list");
    *rc = -2;
    return nullptr;
  }
  if (slot >= 0) return page_buffer(slot)->page;
  if (const char* fault = read_checked(ix, offset, false, scratch)) {
    ntx_mark_damaged(handle, kNtxBroken, std::string("the index is damaged: ") + fault);
    *rc = -2;
    return nullptr;
  }
  return scratch;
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
  const bool root = ix->path < 0;
  if (int rc = check_step(handle, ix, offset); rc != 0) return rc;

  int slot = find_released(handle, offset);
  if (slot >= 0 && page_buffer(slot)->freed) {
    ntx_mark_damaged(handle, kNtxBroken, "the index is damaged: a page in use is on its free list");
    return -2;
  }
  if (slot >= 0) {
    unlink_released(handle, ix, slot);
  } else {
    slot = cache_get_buffer();
    if (slot < 0) return -1;
    PageBuffer* pb = page_buffer(slot);
    pb->dirty = false;
    pb->freed = false;
    pb->file_offset = offset;
    if (const char* fault = read_checked(ix, offset, root, pb->page)) {
      cache_free_buffer(slot);
      ntx_mark_damaged(handle, kNtxBroken, std::string("the index is damaged: ") + fault);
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
  append_released(handle, ix, slot);
  return 0;
}

void cache_release(int handle, int slot) {
  IndexHandle* ix = ntx_handle(handle);
  if (ix) append_released(handle, ix, slot);
}

void cache_add_root(int handle, int slot) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || ix->path < 0) return;
  PageBuffer* root = page_buffer(slot);
  root->links.next = root->links.prev = -1;
  int top = ix->path;
  while (page_buffer(top)->links.prev >= 0) top = page_buffer(top)->links.prev;
  page_buffer(top)->links.prev = s16(slot);
  ix->depth = s16(ix->depth + 1);
}

PageBuffer* cache_ascend_to_entry(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  while (cache_ascend(handle) == 0) {
    PageBuffer* pb = page_buffer(ix->path);
    if (pb->position < page_count(pb->page)) return pb;
  }
  return nullptr;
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
  for (int s : dirty_buffers(handle, ix))
    if (cache_write(ix, s) != 0) rc = -1;
  return rc;
}

int cache_write_dirty_ordered(int handle, uint32_t boundary, bool added_only) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  std::vector<int> added, held;
  for (int s : dirty_buffers(handle, ix))
    (page_buffer(s)->file_offset >= boundary ? added : held).push_back(s);
  auto by_offset = [](int a, int b) { return page_buffer(a)->file_offset < page_buffer(b)->file_offset; };
  std::sort(added.begin(), added.end(), by_offset);
  for (int s : added)
    if (cache_write(ix, s) != 0) return -1;
  if (added_only) return 0;
  std::sort(held.begin(), held.end(), by_offset);
  for (int s : held)
    if (cache_write(ix, s) != 0) return -1;
  return 0;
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
  while ((s = take_oldest_released(handle, ix)) >= 0) cache_free_buffer(s);
  ix->released_count = 0;
  dirty_list(handle).clear();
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
    // A page freed by the change in flight holds its free-list image only in the cache.
    int cached = find_released(handle, head);
    bool usable = cached >= 0 && page_buffer(cached)->freed;
    if (usable) {
      std::memcpy(next, page_buffer(cached)->page, 4);
    } else {
      // A free-list head that cannot be a page (damaged file) is forgotten rather than
      // followed: the page then comes from the end of the file.
      usable = head % kNtxPageSize == 0 && head + static_cast<int64_t>(kNtxPageSize) <= length &&
               file_read_at(ix->handle, head, next, 4) == 4;
    }
    for (int s = ix->path; usable && s >= 0; s = page_buffer(s)->links.prev)
      if (page_buffer(s)->file_offset == head) usable = false;
    if (usable) {
      if (cached >= 0) {
        unlink_released(handle, ix, cached);
        cache_free_buffer(cached);
      }
      put_le32(ix->header + 8, get_le32(next));
      return head;
    }
    put_le32(ix->header + 8, 0);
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
  put_le32(pb->page, hdr_free(ix));
  put_le32(ix->header + 8, pb->file_offset);
  // Written with the rest of the change; until then only the cache knows it is free.
  pb->dirty = true;
  pb->freed = true;
  pb->links.next = pb->links.prev = -1;
  append_released(handle, ix, slot);
  return 0;
}

void cache_forget_index(int handle) {
  if (victim == handle) victim = -1;
  if (handle >= 0) dirty_list(handle).clear();
}

void cache_forget_all() {
  victim = -1;
  released_at.clear();
  dirty_released.clear();
}

bool cache_sound() {
  const SlotPool& pool = pages();
  const int capacity = pool_capacity(pool);
  std::vector<char> places(static_cast<size_t>(capacity), 0);
  // Counts the buffer's place; false for a slot outside the pool or one counted before.
  auto place = [&](int slot) {
    if (slot < 0 || slot >= capacity || places[static_cast<size_t>(slot)]) return false;
    places[static_cast<size_t>(slot)] = 1;
    return true;
  };
  const SlotPool& handles = engine().index_handles;
  for (int h = 0; h < pool_capacity(handles); ++h) {
    const IndexHandle* ix = ntx_handle(h);
    if (!ix) continue;
    std::vector<uint32_t> offsets;
    int depth = 0;
    for (int s = ix->path; s >= 0; s = page_buffer(s)->links.prev) {
      if (!place(s) || ++depth > kNtxMaxDepth) return false;
      offsets.push_back(page_buffer(s)->file_offset);
    }
    if (depth != ix->depth) return false;
    int released = 0, before = -1;
    for (int s = ix->released_oldest; s >= 0; s = page_buffer(s)->links.next) {
      if (!place(s) || page_buffer(s)->links.prev != before) return false;
      if (find_released(h, page_buffer(s)->file_offset) != s) return false;
      // A dirty released buffer is one the flush will find.
      if (page_buffer(s)->dirty) {
        const std::vector<int16_t>& listed = dirty_list(h);
        if (std::find(listed.begin(), listed.end(), s) == listed.end()) return false;
      }
      offsets.push_back(page_buffer(s)->file_offset);
      before = s;
      ++released;
    }
    if (before != ix->released_newest || released != ix->released_count) return false;
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end()) return false;
  }
  for (int s = pool_free_head(pool); s < capacity; s = pool_links(pool, s)->next)
    if (!place(s)) return false;
  size_t released_total = 0;
  for (int h = 0; h < pool_capacity(handles); ++h)
    if (const IndexHandle* ix = ntx_handle(h)) released_total += static_cast<size_t>(ix->released_count);
  if (released_total != released_at.size()) return false;
  return std::all_of(places.begin(), places.end(), [](char c) { return c != 0; });
}

}  // namespace kovu
