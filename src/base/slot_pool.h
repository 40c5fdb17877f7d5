// Slot pools: growable arrays of fixed-size records addressed by 16-bit slot numbers.
//
// A pool is one block: an 8-byte header (free_head, capacity, record_size, growth, 16
// bits each) followed by `capacity` records. Every record begins with two 16-bit links,
// `next` and `prev` (-1 for none). Free records form a list through `next` (record i
// points to i + 1, the last to `capacity`; free_head == capacity means none is free).
// Used records are threaded into any number of doubly linked lists by their owners,
// who remember one end of each list.
//
// Invariants: slot numbers stay valid while the pool grows and its block moves, so
// records refer to each other by number, never by address; a record pointer is good
// only until the next pool_alloc. A pool never grows past `max_bytes` (the 16-bit
// block limit of 65,504 bytes unless the owner raises it) nor past 32,767 records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kovu {

struct PoolLinks {
  int16_t next;
  int16_t prev;
};

struct SlotPool {
  unsigned char* block = nullptr;  // header, then the records
  size_t max_bytes = 65504;
};

constexpr size_t kPoolHeaderBytes = 8;

int pool_create(SlotPool& pool, int capacity, int record_size, int growth);
void pool_destroy(SlotPool& pool);
int pool_alloc(SlotPool& pool, int after);
int pool_free(SlotPool& pool, int slot);
void pool_free_chain(SlotPool& pool, int slot);
int pool_link_after(SlotPool& pool, int a, int b, bool before);
int pool_unlink(SlotPool& pool, int slot);

int pool_capacity(const SlotPool& pool);
int pool_record_size(const SlotPool& pool);
int pool_free_head(const SlotPool& pool);
// The record of a slot, or nullptr for a slot outside the pool. Inline: every index
// step looks records up here several times.
inline void* pool_record(const SlotPool& pool, int slot) {
  if (!pool.block || slot < 0) return nullptr;
  const auto* header = reinterpret_cast<const uint16_t*>(pool.block);  // the 8-byte header
  if (slot >= header[1]) return nullptr;
  return pool.block + kPoolHeaderBytes + static_cast<size_t>(slot) * header[2];
}
PoolLinks* pool_links(const SlotPool& pool, int slot);

// Typed access to records that begin with their PoolLinks.
template <class Record>
Record* pool_get(const SlotPool& pool, int slot) {
  static_assert(std::is_trivially_copyable_v<Record>, "pool records are moved as bytes");
  static_assert(alignof(Record) <= 8, "pool records are 8-byte aligned");
  return static_cast<Record*>(pool_record(pool, slot));
}

}  // namespace kovu
