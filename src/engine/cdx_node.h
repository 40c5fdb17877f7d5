// One CDX node in memory, and its encoding to and from the 512-byte page (compact leaf
// entries packed by the node's masks and bit widths; interior entries of full keys).
//
// Invariants of a decoded node: `count` entries, each a full key of the tag's key
// length in `keys` (count * key_length bytes), a record number in `recnos`, and for an
// interior node a child offset in `children`. Decoding trusts nothing: every count,
// mask, width, free-space figure and key offset of the page is checked, so that a
// damaged page gives an error and never a read outside it. Ordering of the keys is the
// tag's business (it knows the direction), not the node's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cdx_format.h"

namespace kovu {

struct CdxNode {
  uint32_t offset = 0;
  uint16_t attributes = 0;
  uint32_t left = kCdxNone;
  uint32_t right = kCdxNone;
  int count = 0;
  std::vector<unsigned char> keys;
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior nodes only

  bool leaf() const { return (attributes & kCdxLeafNode) != 0; }
  bool root() const { return (attributes & kCdxRootNode) != 0; }
  const unsigned char* key(int i, int key_length) const {
    return keys.data() + static_cast<size_t>(i) * key_length;
  }
  void clear_entries() {
    count = 0;
    keys.clear();
    recnos.clear();
    children.clear();
  }
  void insert(int at, const unsigned char* key, int key_length, uint32_t recno, uint32_t child);
  void erase(int at, int key_length);
  void set(int at, const unsigned char* key, int key_length, uint32_t recno);
  // Keeps entries [from, to) only.
  void keep(int from, int to, int key_length);
};

// Decodes a page. 0, or -1 with *problem saying what is wrong with it.
int cdx_node_decode(const unsigned char* page, uint32_t offset, int key_length,
                    unsigned char pad, CdxNode* node, std::string* problem);
// A leaf read for its record numbers alone, for walks that need nothing else: the
// header and every entry get the checks cdx_node_decode makes (no count, mask, width or
// offset of the page is trusted), and the entries must ascend in the tag's order
// (`descending` tells its direction) from the entry before them. Keys are not kept: one
// is rebuilt at a time in `previous`, which holds on entry the key of the entry before
// the leaf (none when `previous.any` is false) and on return the leaf's last. *first
// receives the leaf's first key (key_length bytes) when not null.
struct CdxKeyRun {
  unsigned char key[kCdxMaxKey];
  int end = 0;  // the bytes from `end` on are the pad
  uint32_t recno = 0;
  bool any = false;
};
struct CdxLeafHead {
  uint16_t attributes = 0;
  uint32_t left = kCdxNone;
  uint32_t right = kCdxNone;
  int count = 0;
};
enum CdxLeafRead {
  kCdxLeafRead = 0,
  kCdxLeafBroken = -1,       // the page breaks the format (*problem says how)
  kCdxLeafNotLeaf = -2,      // a sound interior node: decode it instead
  kCdxLeafOutOfOrder = -3,   // two of its entries stand out of order
  kCdxLeafBelowPrevious = -4 // its first entry is not after `previous`
};
int cdx_leaf_recnos(const unsigned char* page, uint32_t offset, int key_length, unsigned char pad,
                    bool descending, CdxKeyRun* previous, unsigned char* first,
                    std::vector<int32_t>* recnos, CdxLeafHead* head, std::string* problem);
// Sets a run to a whole key and its record number.
void cdx_key_run_set(CdxKeyRun* run, const unsigned char* key, int key_length, unsigned char pad,
                     uint32_t recno);
// The run's key in full (key_length bytes).
void cdx_key_run_key(const CdxKeyRun& run, int key_length, unsigned char pad, unsigned char* out);

// Bytes a leaf of these entries needs after its header (entries and stored key
// bytes), or for an interior node count * (key length + 8).
int cdx_node_size(const CdxNode& node, int key_length, unsigned char pad);
bool cdx_node_fits(const CdxNode& node, int key_length, unsigned char pad);
// Encodes the node into a 512-byte page. 0, or -1 when it does not fit.
int cdx_node_encode(const CdxNode& node, int key_length, unsigned char pad,
                    unsigned char* page);

// The leaf layout for entries up to `max_recno`: bytes per entry and the record-number
// width (the bytes left by the two counts).
struct CdxLeafLayout {
  int bytes;
  int recno_bits;
  int count_bits;
};
CdxLeafLayout cdx_leaf_layout(int key_length, uint32_t max_recno);
// Trailing pad bytes of a key, and the bytes two keys share at their start.
int cdx_trailing(const unsigned char* key, int key_length, unsigned char pad);
int cdx_shared(const unsigned char* a, const unsigned char* b, int key_length);

}  // namespace kovu
