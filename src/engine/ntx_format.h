// The NTX file format, byte for byte, and the reading of it that trusts nothing.
//
// Header page (1024 bytes at offset 0), little-endian: signature 6 (0x106 unique) at
// 0, version at 2, root offset at 4, first free page at 8 (0 none), item size at 12
// (key size + 8), key size at 14 (1 to 338), key decimals at 16, maximum keys at 18
// (2 x half page), half page at 20 ((floor(1020 / (key size + 10)) - 1) / 2), key
// expression with its NUL at 22 (256 bytes), zero after 278.
//
// Key page (1024 bytes at a non-zero multiple of 1024): key count n at 0, then a
// slot table of max + 1 16-bit byte offsets of the item slots in key order (slot n
// holds only the right-most child), then the item slots. Item: child page offset (32
// bits, 0 in leaves), record number (32 bits), key. The keys under the child of slot i
// are <= key i; those under the right-most child follow the last key. A free page has
// the next free page's offset in its first 4 bytes.
//
// A page read from disk is accepted only when its count is at most the maximum and
// every slot offset of the table (all max + 1 of them) points at a whole item inside
// the page and no two slots share an item; everything later indexes a page through
// those offsets without further checks.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/byte_order.h"
#include "base/slot_buffers.h"
#include "engine/ntx.h"

namespace kovu {

constexpr uint16_t kNtxSignature = 6;
constexpr uint16_t kNtxUniqueSignature = 0x106;

// Header fields.
inline uint16_t hdr_signature(const IndexHandle* ix) { return get_le16(ix->header); }
inline uint16_t hdr_version(const IndexHandle* ix) { return get_le16(ix->header + 2); }
inline uint32_t hdr_root(const IndexHandle* ix) { return get_le32(ix->header + 4); }
inline uint32_t hdr_free(const IndexHandle* ix) { return get_le32(ix->header + 8); }
inline int hdr_item_size(const IndexHandle* ix) { return get_le16(ix->header + 12); }
inline int hdr_key_size(const IndexHandle* ix) { return get_le16(ix->header + 14); }
inline int hdr_decimals(const IndexHandle* ix) { return get_le16(ix->header + 16); }
inline int hdr_max_keys(const IndexHandle* ix) { return get_le16(ix->header + 18); }
inline int hdr_half(const IndexHandle* ix) { return get_le16(ix->header + 20); }
inline const char* hdr_expression(const IndexHandle* ix) {
  return reinterpret_cast<const char*>(ix->header + 22);
}

// The half page for a key size; below 1 means the key does not fit twice in a page.
inline int ntx_half_page(int key_size) { return (1020 / (key_size + 10) - 1) / 2; }

// Header checks shared by opening and by the fuzz target: nullptr when the first 278
// bytes describe a usable index, else what is wrong with them.
inline const char* ntx_header_problem(const unsigned char* h) {
  uint16_t sig = get_le16(h);
  int key_size = get_le16(h + 14);
  int max = get_le16(h + 18), half = get_le16(h + 20);
  if (sig != kNtxSignature && sig != kNtxUniqueSignature) return "its signature is unknown";
  if (key_size < 1 || key_size > kNtxMaxKeySize) return "its key size is out of range";
  if (half < 1 || max != 2 * half) return "its page geometry is impossible";
  if (get_le16(h + 12) != key_size + 8) return "its item size does not fit its key size";
  // Pages must hold the slot table and max + 1 items; a header claiming more keys per
  // page than fit would send every page check out of bounds.
  if (2 + 2 * (max + 1) + (max + 1) * (key_size + 8) > kNtxPageSize)
    return "its pages would not hold their keys";
  return nullptr;
}

inline int ntx_header_valid(const unsigned char* h) { return ntx_header_problem(h) ? -1 : 0; }

// Page access through the slot table.
inline int page_count(const unsigned char* page) { return get_le16(page); }
inline void page_set_count(unsigned char* page, int n) { put_le16(page, static_cast<uint32_t>(n)); }
inline unsigned char* page_item(unsigned char* page, int slot) {
  return page + get_le16(page + 2 + 2 * slot);
}
inline const unsigned char* page_item(const unsigned char* page, int slot) {
  return page + get_le16(page + 2 + 2 * slot);
}
inline uint32_t item_child(const unsigned char* item) { return get_le32(item); }
inline int32_t item_recno(const unsigned char* item) {
  return static_cast<int32_t>(get_le32(item + 4));
}
inline const unsigned char* item_key(const unsigned char* item) { return item + 8; }

// A fresh page: no keys, slot i at 2 x max + 4 + i x item size, all items zero.
inline void page_setup(unsigned char* page, int max, int item_size) {
  std::memset(page, 0, kNtxPageSize);
  for (int i = 0; i <= max; ++i)
    put_le16(page + 2 + 2 * i, static_cast<uint32_t>(2 * max + 4 + i * item_size));
}

// 0 when the page's count and slot table can be trusted (see the top of this file).
inline int page_valid(const unsigned char* page, int max, int item_size) {
  if (page_count(page) > max) return -1;
  int table_end = 2 + 2 * (max + 1);
  unsigned char used[kNtxPageSize / 8] = {};
  for (int i = 0; i <= max; ++i) {
    int off = get_le16(page + 2 + 2 * i);
    if (off < table_end || off + item_size > kNtxPageSize) return -1;
    if (used[off >> 3] & (1u << (off & 7))) return -1;
    used[off >> 3] = static_cast<unsigned char>(used[off >> 3] | (1u << (off & 7)));
  }
  return 0;
}

}  // namespace kovu

namespace kovu {
// The record of an index slot whether or not it holds an open index yet.
IndexHandle* ntx_handle_raw(int slot);
// The blocks the index records point at, owned per handle slot (base/slot_buffers.h).
SlotBuffers& ntx_handle_blocks();
enum NtxHandleBlock { kNtxNameBlock, kNtxSavedKeyBlock, kNtxDamageReasonBlock };
// Compiles the header's key expression and learns its type (IndexHandle.key_type)
// and the length of its value on a blank record, for a build that sets the key size.
int ntx_compile_key(IndexHandle* ix, int* blank_length);
}  // namespace kovu
