// Slot pools. See slot_pool.h for the layout and its invariants.
#include "base/slot_pool.h"

#include <cstdlib>
#include <cstring>

#include "base/dcheck.h"

namespace kovu {

namespace {

struct PoolHeader {
  uint16_t free_head;
  uint16_t capacity;     // read in place by pool_record (slot_pool.h)
  uint16_t record_size;  // likewise
  uint16_t growth;
};
static_assert(sizeof(PoolHeader) == kPoolHeaderBytes);

PoolHeader* header_of(const SlotPool& pool) {
  return reinterpret_cast<PoolHeader*>(pool.block);
}

unsigned char* records_of(const SlotPool& pool) { return pool.block + kPoolHeaderBytes; }

PoolLinks* links_at(const SlotPool& pool, int slot) {
  return reinterpret_cast<PoolLinks*>(records_of(pool) +
                                      static_cast<size_t>(slot) * header_of(pool)->record_size);
}

bool in_pool(const SlotPool& pool, int slot) {
  return pool.block && slot >= 0 && slot < header_of(pool)->capacity;
}

// Whether the slot is on the free list; the list is walked no further than the pool's
// capacity, so that a list broken into a circle ends the walk too.
bool on_free_list(const SlotPool& pool, int slot) {
  const PoolHeader* h = header_of(pool);
  int steps = 0;
  for (int s = h->free_head; s < h->capacity; s = links_at(pool, s)->next) {
    if (s == slot) return true;
    if (++steps > h->capacity || s < 0) return false;
  }
  return false;
}

// The free list ends at the capacity, within `capacity` steps, and holds only records
// that no list of an owner links to (prev -1).
bool free_list_sound(const SlotPool& pool) {
  const PoolHeader* h = header_of(pool);
  int steps = 0;
  int s = h->free_head;
  for (; s >= 0 && s < h->capacity; s = links_at(pool, s)->next) {
    if (links_at(pool, s)->prev != -1 || ++steps > h->capacity) return false;
  }
  return s == h->capacity;
}

void chain_free(const SlotPool& pool, int from, int to) {
  for (int i = from; i < to; ++i) {
    PoolLinks* l = links_at(pool, i);
    l->next = static_cast<int16_t>(i + 1);
    l->prev = -1;
  }
}

bool grow(SlotPool& pool) {
  PoolHeader* h = header_of(pool);
  size_t new_capacity = static_cast<size_t>(h->capacity) + h->growth;
  size_t new_bytes = new_capacity * h->record_size + kPoolHeaderBytes;
  if (new_bytes > pool.max_bytes || new_capacity > 32767) return false;
  auto* block = static_cast<unsigned char*>(std::calloc(1, new_bytes));
  if (!block) return false;
  int old_capacity = h->capacity;
  std::memcpy(block, pool.block,
              kPoolHeaderBytes + static_cast<size_t>(old_capacity) * h->record_size);
  std::free(pool.block);
  pool.block = block;
  h = header_of(pool);
  h->capacity = static_cast<uint16_t>(new_capacity);
  chain_free(pool, old_capacity, static_cast<int>(new_capacity));
  // The old free list ended at the old capacity, which is now the first new record.
  return true;
}

void link_after(const SlotPool& pool, int a, int d) {
  PoolLinks* nd = links_at(pool, d);
  PoolLinks* na = links_at(pool, a);
  nd->prev = static_cast<int16_t>(a);
  nd->next = na->next;
  na->next = static_cast<int16_t>(d);
  if (nd->next >= 0) links_at(pool, nd->next)->prev = static_cast<int16_t>(d);
}

int detach(const SlotPool& pool, int a) {
  PoolLinks* la = links_at(pool, a);
  int prev = la->prev, next = la->next;
  if (prev >= 0) links_at(pool, prev)->next = static_cast<int16_t>(next);
  if (next >= 0) links_at(pool, next)->prev = static_cast<int16_t>(prev);
  la->next = la->prev = -1;
  return prev >= 0 ? prev : next;
}

}  // namespace

int pool_create(SlotPool& pool, int capacity, int record_size, int growth) {
  if (capacity < 1) capacity = 1;
  if (record_size < 1) record_size = 1;
  if (growth < 1) growth = 1;
  if (record_size < static_cast<int>(sizeof(PoolLinks))) record_size = sizeof(PoolLinks);
  if (capacity > 32767 || record_size > 65535 || growth > 32767) return -1;
  size_t bytes = static_cast<size_t>(capacity) * record_size + kPoolHeaderBytes;
  auto* block = static_cast<unsigned char*>(std::calloc(1, bytes));
  if (!block) return -1;
  pool_destroy(pool);
  pool.block = block;
  PoolHeader* h = header_of(pool);
  h->free_head = 0;
  h->capacity = static_cast<uint16_t>(capacity);
  h->record_size = static_cast<uint16_t>(record_size);
  h->growth = static_cast<uint16_t>(growth);
  chain_free(pool, 0, capacity);
  return 0;
}

void pool_destroy(SlotPool& pool) {
  std::free(pool.block);
  pool.block = nullptr;
}

int pool_alloc(SlotPool& pool, int after) {
  if (!pool.block) return -1;
  if (header_of(pool)->free_head >= header_of(pool)->capacity && !grow(pool)) return -1;
  PoolHeader* h = header_of(pool);
  int d = h->free_head;
  KOVU_DCHECK(links_at(pool, d)->prev == -1);
  h->free_head = static_cast<uint16_t>(links_at(pool, d)->next);
  PoolLinks* nd = links_at(pool, d);
  nd->next = nd->prev = -1;
  if (in_pool(pool, after)) link_after(pool, after, d);
  std::memset(reinterpret_cast<unsigned char*>(nd) + sizeof(PoolLinks), 0,
              h->record_size - sizeof(PoolLinks));
  return d;
}

int pool_free(SlotPool& pool, int slot) {
  if (!in_pool(pool, slot)) return -2;
  // A slot freed twice would put the free list in a circle.
  KOVU_DCHECK(!on_free_list(pool, slot));
  int neighbour = detach(pool, slot);
  PoolHeader* h = header_of(pool);
  links_at(pool, slot)->next = static_cast<int16_t>(h->free_head);
  h->free_head = static_cast<uint16_t>(slot);
  KOVU_DCHECK(free_list_sound(pool));
  return neighbour;
}

void pool_free_chain(SlotPool& pool, int slot) {
  while (slot >= 0) slot = pool_free(pool, slot);
}

int pool_link_after(SlotPool& pool, int a, int b, bool before) {
  if (a == b || !in_pool(pool, b)) return b;
  if (before && in_pool(pool, a)) {
    detach(pool, b);
    link_after(pool, a, b);
    detach(pool, a);
    link_after(pool, b, a);
    return b;
  }
  detach(pool, b);
  if (in_pool(pool, a)) link_after(pool, a, b);
  return b;
}

int pool_unlink(SlotPool& pool, int slot) {
  if (!in_pool(pool, slot)) return -1;
  return detach(pool, slot);
}

int pool_capacity(const SlotPool& pool) { return pool.block ? header_of(pool)->capacity : 0; }
int pool_record_size(const SlotPool& pool) {
  return pool.block ? header_of(pool)->record_size : 0;
}
int pool_free_head(const SlotPool& pool) { return pool.block ? header_of(pool)->free_head : 0; }

PoolLinks* pool_links(const SlotPool& pool, int slot) {
  return in_pool(pool, slot) ? links_at(pool, slot) : nullptr;
}

}  // namespace kovu
