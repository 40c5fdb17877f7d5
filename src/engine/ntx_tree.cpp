// The NTX B-tree: searching, moving, adding and removing entries, over the page cache.
//
// Position: the current page is the index's path head and its `position` the current
// slot. Between calls the index rests on an entry (a slot below the page's count), on
// no page at all (path -1: moving starts at the top), or after the end (the root with
// its position at its count, as a seek above every key leaves it).
//
// Invariants kept by every change: keys run in ascending unsigned byte order through
// an in-order walk, equal keys in ascending record-number order (as a build writes
// them, so that an entry is found by one descent); the keys under the child of slot i
// are <= key i and those under the right-most child are >= the last key; every page
// but the root holds at least one key; a change raises the header version once, so
// other programs drop their cached pages; changed pages are marked dirty and reach the
// disk through the page cache.
//
// Pages come from disk through checks (ntx_format.h) and the path's depth and cycle
// limits (ntx_page_cache.h), so a damaged file ends an operation with -1, never with a
// read outside a page or an endless walk.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "base/dcheck.h"
#include "engine/entry_place.h"
#include "engine/ntx_change.h"
#include "engine/ntx_format.h"
#include "engine/ntx_page_cache.h"

namespace kovu {

namespace {

int16_t s16(int v) { return static_cast<int16_t>(v); }

PageBuffer* current(IndexHandle* ix) { return ix->path >= 0 ? page_buffer(ix->path) : nullptr; }

// The first change under the lock marks the update in flight (ntx_change.h).
int bump_version(IndexHandle* ix) {
  if (ntx_change_begin(ix) != 0) return -1;
  put_le16(ix->header + 2, static_cast<uint16_t>(ix->seen_version + 1));
  return 0;
}

// Left-most slot whose key, over the first k bytes, is >= the search key. 0 equal
// over the whole key, 1 equal over a shorter key, 2 greater, 3 past every key.
Seek search_page(IndexHandle* ix, PageBuffer* pb, const unsigned char* key, int k) {
  int n = page_count(pb->page);
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (std::memcmp(item_key(page_item(pb->page, mid)), key, k) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  pb->position = s16(lo);
  if (lo >= n) return kSeekPastEnd;
  if (std::memcmp(item_key(page_item(pb->page, lo)), key, k) != 0) return kSeekGreater;
  return k == hdr_key_size(ix) ? kSeekFound : kSeekPrefixFound;
}

bool entry_before(const unsigned char* item, const unsigned char* key, int32_t recno, int size) {
  int c = std::memcmp(item_key(item), key, size);
  return c < 0 || (c == 0 && static_cast<uint32_t>(item_recno(item)) < static_cast<uint32_t>(recno));
}

bool entry_equal(const unsigned char* item, const unsigned char* key, int32_t recno, int size) {
  return item_recno(item) == recno && std::memcmp(item_key(item), key, size) == 0;
}

// Left-most slot whose (key, record number) is >= the given pair: 0 that entry, 2 a
// greater one, 3 past every entry of the page.
Seek search_page_entry(IndexHandle* ix, PageBuffer* pb, const unsigned char* key, int32_t recno) {
  const int size = hdr_key_size(ix);
  int n = page_count(pb->page);
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (entry_before(page_item(pb->page, mid), key, recno, size))
      lo = mid + 1;
    else
      hi = mid;
  }
  pb->position = s16(lo);
  if (lo >= n) return kSeekPastEnd;
  return entry_equal(page_item(pb->page, lo), key, recno, size) ? kSeekFound : kSeekGreater;
}

// From the current page down to a leaf, each page's position set by `search` (which
// gives 0 for the very entry, 2 on a greater one, 3 past the page's last entry): the
// leaf's answer, or 0 on an interior page that holds the entry when `stop_when_found`;
// -1 when a page cannot be had.
template <class Search>
Seek descend_by(int handle, Search search, bool stop_when_found) {
  IndexHandle* ix = ntx_handle(handle);
  for (;;) {
    PageBuffer* pb = current(ix);
    Seek r = search(pb);
    if (page_is_leaf(pb) || (r == kSeekFound && stop_when_found)) return r;
    // The child starts at its first slot; the search sets the position anyway.
    if (cache_descend(handle, true) != 0) return kSeekFailed;
  }
}

// Puts the index on the first entry >= (key, record number), which is where equal
// keys keep their record numbers in ascending order: 0 on that very entry, 2 on a
// greater one, 3 after the end, -1 error. In an index whose equal keys stand in
// another order (written elsewhere) the place is still among the equal keys.
Seek seek_entry(int handle, const unsigned char* key, int32_t recno) {
  IndexHandle* ix = ntx_handle(handle);
  if (ntx_lock(handle, true) != kLockGranted) return kSeekFailed;
  ix->reposition = 0;
  if (cache_to_root(handle) != 0) return kSeekFailed;
  const int size = hdr_key_size(ix);
  Seek r = descend_by(
      handle, [&](PageBuffer* pb) { return search_page_entry(ix, pb, key, recno); }, true);
  if (r != kSeekPastEnd) return r;
  PageBuffer* pb = cache_ascend_to_entry(handle);
  if (!pb) return kSeekPastEnd;
  return entry_equal(page_item(pb->page, pb->position), key, recno, size) ? kSeekFound : kSeekGreater;
}

// Down to a leaf, leftmost or rightmost, from the current page.
int descend_to_leaf(int handle, bool leftward) {
  IndexHandle* ix = ntx_handle(handle);
  for (;;) {
    PageBuffer* pb = current(ix);
    if (page_is_leaf(pb)) return 0;
    int rc = cache_descend(handle, leftward);
    if (rc != 0) return -1;
  }
}

bool past_end(IndexHandle* ix) {
  PageBuffer* pb = current(ix);
  return pb && pb->position >= page_count(pb->page);
}

// Removes slot j from the page's slot table; the freed item slot goes to the end.
void remove_slot(unsigned char* page, int j, int max) {
  unsigned char saved[2] = {page[2 + 2 * j], page[3 + 2 * j]};
  std::memmove(page + 2 + 2 * j, page + 4 + 2 * j, 2 * (max - j));
  page[2 + 2 * max] = saved[0];
  page[3 + 2 * max] = saved[1];
}

// Opens slot p by shifting p..max-1 up; the item slot that was at max goes to p.
void open_slot(unsigned char* page, int p, int max) {
  unsigned char saved[2] = {page[2 + 2 * max], page[3 + 2 * max]};
  std::memmove(page + 4 + 2 * p, page + 2 + 2 * p, 2 * (max - p));
  page[2 + 2 * p] = saved[0];
  page[3 + 2 * p] = saved[1];
}

// Inserts the item (child, record number, key) at the current page's position,
// splitting full pages upwards and growing a new root when the old one splits.
int insert_item(int handle, unsigned char* item) {
  IndexHandle* ix = ntx_handle(handle);
  const int max = hdr_max_keys(ix), half = hdr_half(ix), item_size = hdr_item_size(ix);
  unsigned char median[8 + kNtxMaxKeySize];
  unsigned char pending[8 + kNtxMaxKeySize];
  std::memcpy(pending, item, item_size);
  for (;;) {
    int slot = ix->path;
    PageBuffer* pb = page_buffer(slot);
    int n = page_count(pb->page);
    int p = std::clamp<int>(pb->position, 0, n);
    if (n < max) {
      open_slot(pb->page, p, max);
      std::memcpy(page_item(pb->page, p), pending, item_size);
      page_set_count(pb->page, n + 1);
      pb->dirty = true;
      pb->position = s16(p);
      return 0;
    }
    // A full page: pick the median, leaving max keys with the new one among them.
    if (p == half) {
      std::memcpy(median, pending, item_size);
    } else {
      int m = p < half ? half - 1 : half;
      std::memcpy(median, page_item(pb->page, m), item_size);
      remove_slot(pb->page, m, max);
      page_set_count(pb->page, n - 1);
      int q = p < half ? p : p - 1;
      open_slot(pb->page, q, max);
      std::memcpy(page_item(pb->page, q), pending, item_size);
      page_set_count(pb->page, n);
    }
    uint32_t left_position = cache_new_position(handle);
    if (left_position == 0) return -1;
    int left = cache_get_buffer();
    if (left < 0) return -1;
    pb = page_buffer(slot);
    PageBuffer* lb = page_buffer(left);
    std::memcpy(lb->page, pb->page, kNtxPageSize);
    lb->file_offset = left_position;
    lb->dirty = true;
    lb->position = 0;
    page_set_count(lb->page, half);
    unsigned char* rightmost = page_item(lb->page, half);
    std::memcpy(rightmost, median, 4);  // the median's old child
    put_le32(median, left_position);
    // The old page keeps the upper half: its slot table rotated to start at `half`.
    unsigned char table[2 * (kNtxPageSize / 2)];
    std::memcpy(table, pb->page + 2, 2 * (max + 1));
    std::memcpy(pb->page + 2, table + 2 * half, 2 * (max + 1 - half));
    std::memcpy(pb->page + 2 + 2 * (max + 1 - half), table, 2 * half);
    page_set_count(pb->page, half);
    pb->dirty = true;
    // The new left page is kept cached (dirty) among the released pages.
    int parent = pb->links.prev;
    cache_release(handle, left);
    if (parent >= 0) {
      if (cache_ascend(handle) != 0) return -1;
      std::memcpy(pending, median, item_size);
      continue;
    }
    // The root split: a new root above it with the median and the old root.
    uint32_t root_position = cache_new_position(handle);
    if (root_position == 0) return -1;
    int root = cache_get_buffer();
    if (root < 0) return -1;
    PageBuffer* rb = page_buffer(root);
    page_setup(rb->page, max, item_size);
    rb->file_offset = root_position;
    rb->dirty = true;
    rb->position = 0;
    std::memcpy(page_item(rb->page, 0), median, item_size);
    put_le32(page_item(rb->page, 1), page_buffer(slot)->file_offset);
    page_set_count(rb->page, 1);
    cache_add_root(handle, root);
    put_le32(ix->header + 4, root_position);
    return 0;
  }
}

}  // namespace

Seek ntx_seek(int handle, const unsigned char* key, int length) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || length < 0) return kSeekFailed;
  if (ntx_lock(handle, true) != kLockGranted) return kSeekFailed;
  ix->reposition = 0;
  int k = std::min(length, hdr_key_size(ix));
  if (cache_to_root(handle) != 0) return kSeekFailed;
  Seek r = descend_by(handle, [&](PageBuffer* pb) { return search_page(ix, pb, key, k); }, false);
  if (r != kSeekPastEnd) return r;
  PageBuffer* pb = cache_ascend_to_entry(handle);
  if (!pb) return kSeekPastEnd;
  if (std::memcmp(item_key(page_item(pb->page, pb->position)), key, k) == 0)
    return k == hdr_key_size(ix) ? kSeekFound : kSeekPrefixFound;
  return kSeekGreater;
}

Seek ntx_find_entry(int handle, const unsigned char* key, int length, int32_t recno) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return kSeekFailed;
  // Where record numbers ascend among equal keys the entry is found at once; the walk
  // through the equal keys below serves indexes kept in another order.
  if (length >= hdr_key_size(ix)) {
    Seek r = seek_entry(handle, key, recno);
    if (r != kSeekGreater && r != kSeekPastEnd) return r;
  }
  Seek r = ntx_seek(handle, key, length);
  if (r != kSeekFound && r != kSeekPrefixFound) return r;
  int k = r == kSeekPrefixFound ? std::min(length, hdr_key_size(ix)) : hdr_key_size(ix);
  for (;;) {
    NtxEntry e;
    if (!ntx_entry(handle, &e)) return kSeekEqualToEnd;
    if (std::memcmp(e.key, key, k) != 0) return kSeekOtherRecords;
    if (e.recno == recno) return kSeekFound;
    int32_t moved = ntx_skip(handle, 1);
    if (moved < 0) return kSeekFailed;
    if (moved == 0) return kSeekEqualToEnd;
  }
}

Move ntx_top(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return kMoveFailed;
  if (ntx_lock(handle, true) != kLockGranted) return kMoveFailed;
  ix->reposition = 0;
  if (cache_to_root(handle) != 0) return kMoveFailed;
  current(ix)->position = 0;
  if (descend_to_leaf(handle, true) != 0) return kMoveFailed;
  PageBuffer* pb = current(ix);
  pb->position = 0;
  return page_count(pb->page) == 0 ? kPastEnd : kMoved;
}

Move ntx_bottom(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return kMoveFailed;
  if (ntx_lock(handle, true) != kLockGranted) return kMoveFailed;
  ix->reposition = 0;
  if (cache_to_root(handle) != 0) return kMoveFailed;
  PageBuffer* pb = current(ix);
  pb->position = s16(page_count(pb->page));
  if (descend_to_leaf(handle, false) != 0) return kMoveFailed;
  pb = current(ix);
  int n = page_count(pb->page);
  pb->position = s16(n > 0 ? n - 1 : 0);
  return n == 0 ? kPastEnd : kMoved;
}

int32_t ntx_skip(int handle, int32_t n) {
  if (n == INT32_MIN) n = -INT32_MAX;  // so that -n stays a number
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -n;
  if (ntx_lock(handle, true) != kLockGranted) return -n;
  const int32_t d = n >= 0 ? 1 : -1;
  int32_t r = n;
  if (ix->reposition == 1) {
    // Back to the entry this index rested on before another program's change; when
    // that entry is gone, the index stands on its successor, one step forward.
    unsigned char key[kNtxMaxKeySize];
    std::memcpy(key, ix->saved_key, hdr_key_size(ix));
    Seek rc = ntx_find_entry(handle, key, hdr_key_size(ix), ix->saved_recno);
    if (rc < 0) return -n;
    if ((rc == kSeekOtherRecords || rc == kSeekGreater) && d > 0) {
      r -= 1;
      if (r == 0) return n;
    }
  } else if (ix->reposition == 2) {
    ix->reposition = 0;
    Move rc = ntx_bottom(handle);
    if (rc < 0) return -n;
    if (rc == kMoved) current(ix)->position = s16(page_count(current(ix)->page));
  }
  if (ix->path < 0 || current(ix)->position < 0) {
    Move rc = ntx_top(handle);
    if (rc == kPastEnd) return 0;
    if (rc != kMoved) return -n;
  } else if (past_end(ix)) {
    Move rc = ntx_bottom(handle);
    if (rc == kPastEnd) return 0;
    if (rc != kMoved) return -n;
    // From after the end, the last key is one step back.
    if (d < 0) r += 1;
    else return 0;
  }
  while (r != 0) {
    PageBuffer* pb = current(ix);
    int count = page_count(pb->page);
    if (page_is_leaf(pb)) {
      if (count == 0) return 0;
      if (d > 0) {
        int32_t can = std::max(0, count - 1 - pb->position);
        int32_t m = std::min(can, r);
        pb->position = s16(pb->position + m);
        r -= m;
      } else {
        int32_t can = std::max<int32_t>(0, pb->position);
        int32_t m = std::min(can, -r);
        pb->position = s16(pb->position - m);
        r += m;
      }
      if (r == 0) break;
      bool found = false;
      while (cache_ascend(handle) == 0) {
        pb = current(ix);
        if (d > 0 && pb->position < page_count(pb->page)) {
          found = true;
          r -= 1;
          break;
        }
        if (d < 0 && pb->position - 1 >= 0) {
          pb->position = s16(pb->position - 1);
          found = true;
          r += 1;
          break;
        }
      }
      if (!found) {
        // No entry beyond: forward rests after the end; backward on the first key.
        pb = current(ix);
        if (d > 0) {
          pb->position = s16(page_count(pb->page));
        } else {
          pb->position = 0;
          if (descend_to_leaf(handle, true) != 0) return -n;
          current(ix)->position = 0;
        }
        return n - r;
      }
      continue;
    }
    // An interior key: the neighbour is at the edge of the subtree beside it.
    if (d > 0) {
      if (pb->position + 1 > count) return n - r;
      pb->position = s16(pb->position + 1);
    }
    r -= d;
    if (descend_to_leaf(handle, d > 0) != 0) return -n;
  }
  return n;
}

int ntx_visit_entries(int handle, int32_t limit, bool (*visit)(void* context, int32_t recno),
                      void* context, int32_t* visited) {
  *visited = 0;
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || ntx_lock(handle, true) != kLockGranted) return kEntriesFailed;
  KOVU_DCHECK(ix->reposition == 0 && current(ix) && !past_end(ix));
  if (ix->reposition != 0 || !current(ix) || past_end(ix)) return kEntriesFailed;
  int32_t n = 0;
  // 0 to go on, else where the walk ends.
  auto give = [&](int32_t recno) {
    bool go_on = visit(context, recno);
    ++n;
    *visited = n;
    if (!go_on) return static_cast<int>(kEntriesStopped);
    return n >= limit ? static_cast<int>(kEntriesLimit) : 0;
  };
  auto ended = [&]() {
    PageBuffer* root = current(ix);
    root->position = s16(page_count(root->page));
    return static_cast<int>(kEntriesEnded);
  };
  unsigned char scratch[kNtxPageSize];
  for (;;) {
    PageBuffer* pb = current(ix);
    if (page_is_leaf(pb)) {
      for (int i = pb->position, count = page_count(pb->page); i < count; ++i) {
        pb->position = s16(i);
        if (int end = give(item_recno(page_item(pb->page, i)))) return end;
      }
      if (!cache_ascend_to_entry(handle)) return ended();
      continue;
    }
    // An interior entry, then the subtree after it.
    if (int end = give(item_recno(page_item(pb->page, pb->position)))) return end;
    pb->position = s16(pb->position + 1);
    int rc = 0;
    const unsigned char* child = cache_peek_child(handle, scratch, &rc);
    if (!child) return kEntriesFailed;
    if (item_child(page_item(child, 0)) != 0) {
      if (descend_to_leaf(handle, true) != 0) return kEntriesFailed;
      continue;
    }
    // A leaf is read where it lies; only a walk that stops in it takes it into the path.
    for (int i = 0, count = page_count(child); i < count; ++i) {
      if (int end = give(item_recno(page_item(child, i)))) {
        if (cache_descend(handle, true) != 0) return kEntriesFailed;
        current(ix)->position = s16(i);
        return end;
      }
    }
    pb = current(ix);
    if (pb->position < page_count(pb->page)) continue;
    if (!cache_ascend_to_entry(handle)) return ended();
  }
}

bool ntx_entry(int handle, NtxEntry* entry) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || ix->path < 0) return false;
  PageBuffer* pb = current(ix);
  if (pb->position < 0 || pb->position >= page_count(pb->page)) return false;
  const unsigned char* item = page_item(pb->page, pb->position);
  if (entry) {
    entry->child = item_child(item);
    entry->recno = item_recno(item);
    entry->key = item_key(item);
  }
  return true;
}

int32_t ntx_recno(int handle) {
  NtxEntry e;
  return ntx_entry(handle, &e) ? e.recno : 0;
}

bool ntx_at_end(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  return ix && ix->path >= 0 && past_end(ix);
}

bool ntx_place(int handle, EntryPlace* place) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || ix->reposition != 0 || !ntx_entry(handle, nullptr)) return false;
  // The path from the current page up; a page's position names the child it leads to.
  int slots[kNtxMaxDepth];
  int depth = 0;
  for (int s = ix->path; s >= 0; s = page_buffer(s)->links.prev) {
    if (depth == kNtxMaxDepth) return false;
    slots[depth++] = s;
  }
  EntryPlaceWalk walk;
  for (int i = depth - 1; i >= 1; --i) {
    const PageBuffer* pb = page_buffer(slots[i]);
    walk.through_child(pb->position, page_count(pb->page) + 1);
  }
  const PageBuffer* pb = page_buffer(slots[0]);
  const int count = page_count(pb->page);
  // An interior key stands between its own child and the next one.
  if (page_is_leaf(pb)) walk.on_leaf_entry(pb->position, count);
  else walk.between_children(pb->position + 1, count + 1);
  *place = walk.place;
  return true;
}

Seek ntx_position_on_record(int handle, int32_t recno) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return kSeekFailed;
  const unsigned char* key = ntx_current_key(handle);
  if (!key) return kSeekFailed;
  unsigned char copy[kNtxMaxKeySize];
  std::memcpy(copy, key, hdr_key_size(ix));
  Seek rc = ntx_find_entry(handle, copy, hdr_key_size(ix), recno);
  if (rc < 0) return kSeekFailed;
  return rc == kSeekFound ? kSeekFound : kSeekNoEntry;
}

int ntx_add_key(int handle, const unsigned char* key, int32_t recno) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  const int size = hdr_key_size(ix);
  if (ix->unique) {
    Seek r = ntx_seek(handle, key, size);
    if (r < 0) return -1;
    if (r == kSeekFound) return ntx_recno(handle) == recno ? 2 : 1;
  }
  // Equal keys are kept in record-number order: the new entry goes before the first
  // entry greater than it (after every equal key when its record is the newest).
  Seek r = seek_entry(handle, key, recno);
  if (r < 0) return -1;
  if (r == kSeekFound) return 2;
  if (r == kSeekPastEnd) {
    if (!page_is_leaf(current(ix)) && ntx_bottom(handle) < 0) return -1;
    PageBuffer* pb = current(ix);
    pb->position = s16(page_count(pb->page));
  } else if (!page_is_leaf(current(ix))) {
    if (ntx_skip(handle, -1) != -1) return -1;
    PageBuffer* pb = current(ix);
    pb->position = s16(page_count(pb->page));
  }
  if (bump_version(ix) != 0) return -1;
  unsigned char item[8 + kNtxMaxKeySize];
  put_le32(item, 0);
  put_le32(item + 4, static_cast<uint32_t>(recno));
  std::memcpy(item + 8, key, size);
  if (insert_item(handle, item) != 0) return -1;
  // Rest on the new entry, so that moving on continues from it.
  return seek_entry(handle, key, recno) == kSeekFound ? 0 : -1;
}

int ntx_remove_key(int handle, const unsigned char* key, int32_t recno) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  if (ntx_lock(handle, true) != kLockGranted) return -1;
  const int max = hdr_max_keys(ix), key_size = hdr_key_size(ix);
  Seek r = ntx_find_entry(handle, key, key_size, recno);
  if (r < 0) return -1;
  if (r != kSeekFound) return 1;
  if (bump_version(ix) != 0) return -1;
  PageBuffer* pb = current(ix);
  if (!page_is_leaf(pb)) {
    int interior = ix->path;
    if (ntx_skip(handle, -1) != -1) return -1;
    PageBuffer* leaf = current(ix);
    const unsigned char* from = page_item(leaf->page, leaf->position);
    PageBuffer* ib = page_buffer(interior);
    std::memcpy(page_item(ib->page, ib->position) + 4, from + 4, 4 + key_size);
    ib->dirty = true;
    pb = leaf;
  }
  int n = page_count(pb->page);
  remove_slot(pb->page, pb->position, max);
  page_set_count(pb->page, n - 1);
  pb->dirty = true;
  if (n - 1 > 0 || pb->links.prev < 0) {
    if (pb->position >= n - 1 && pb->links.prev >= 0) {
      // The removed key was the leaf's last: rest on its successor, if any.
      pb->position = s16(n - 2);
      ntx_skip(handle, 1);
    }
    return 0;
  }
  // An emptied leaf below the root goes to the free list.
  int leaf = ix->path;
  ix->path = pb->links.prev;
  ix->depth = s16(ix->depth - 1);
  if (cache_free_page(handle, leaf) != 0) return -1;
  PageBuffer* parent = current(ix);
  int pc = page_count(parent->page);
  int p = parent->position;
  unsigned char taken[8 + kNtxMaxKeySize];
  if (p >= pc) {
    std::memcpy(taken, page_item(parent->page, pc - 1), 8 + key_size);
    page_set_count(parent->page, pc - 1);
  } else {
    std::memcpy(taken, page_item(parent->page, p), 8 + key_size);
    remove_slot(parent->page, p, max);
    page_set_count(parent->page, pc - 1);
  }
  parent->dirty = true;
  if (pc - 1 == 0) {
    uint32_t only_child = item_child(page_item(parent->page, 0));
    int parent_slot = ix->path;
    int grand = parent->links.prev;
    ix->path = s16(grand);
    ix->depth = s16(ix->depth - 1);
    if (grand < 0) put_le32(ix->header + 4, only_child);
    if (cache_free_page(handle, parent_slot) != 0) return -1;
    if (grand >= 0) {
      PageBuffer* gb = page_buffer(grand);
      put_le32(page_item(gb->page, gb->position), only_child);
      gb->dirty = true;
    }
  }
  int rc = ntx_add_key(handle, taken + 8, item_recno(taken));
  return rc == 0 ? 0 : -1;
}

}  // namespace kovu
