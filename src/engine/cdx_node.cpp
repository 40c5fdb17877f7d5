// Encoding and decoding of CDX nodes. See cdx_node.h and cdx_format.h.
#include "engine/cdx_node.h"

#include <algorithm>
#include <cstddef>

namespace kovu {

void CdxNode::insert(int at, const unsigned char* key, int key_length, uint32_t recno,
                     uint32_t child) {
  keys.insert(keys.begin() + static_cast<ptrdiff_t>(at) * key_length, key, key + key_length);
  recnos.insert(recnos.begin() + at, recno);
  if (!leaf()) children.insert(children.begin() + at, child);
  ++count;
}

void CdxNode::erase(int at, int key_length) {
  auto first = keys.begin() + static_cast<ptrdiff_t>(at) * key_length;
  keys.erase(first, first + key_length);
  recnos.erase(recnos.begin() + at);
  if (!leaf()) children.erase(children.begin() + at);
  --count;
}

void CdxNode::set(int at, const unsigned char* key, int key_length, uint32_t recno) {
  std::memmove(keys.data() + static_cast<size_t>(at) * key_length, key, key_length);
  recnos[at] = recno;
}

void CdxNode::keep(int from, int to, int key_length) {
  keys.erase(keys.begin() + static_cast<ptrdiff_t>(to) * key_length, keys.end());
  keys.erase(keys.begin(), keys.begin() + static_cast<ptrdiff_t>(from) * key_length);
  recnos.erase(recnos.begin() + to, recnos.end());
  recnos.erase(recnos.begin(), recnos.begin() + from);
  if (!leaf()) {
    children.erase(children.begin() + to, children.end());
    children.erase(children.begin(), children.begin() + from);
  }
  count = to - from;
}

int cdx_trailing(const unsigned char* key, int key_length, unsigned char pad) {
  int n = 0;
  while (n < key_length && key[key_length - 1 - n] == pad) ++n;
  return n;
}

int cdx_shared(const unsigned char* a, const unsigned char* b, int key_length) {
  int n = 0;
  while (n < key_length && a[n] == b[n]) ++n;
  return n;
}

CdxLeafLayout cdx_leaf_layout(int key_length, uint32_t max_recno) {
  CdxLeafLayout layout;
  layout.count_bits = cdx_count_bits(key_length);
  int need = cdx_recno_bits(max_recno) + 2 * layout.count_bits;
  layout.bytes = (need + 7) / 8;
  layout.recno_bits = std::min(32, layout.bytes * 8 - 2 * layout.count_bits);
  return layout;
}

namespace {

bool problem_is(std::string* problem, const char* text) {
  if (problem) *problem = text;
  return false;
}

// Stored key bytes of entry i given the previous key (nullptr for the first). The
// bytes shared with the previous key stop where its stored bytes stop: readers differ
// in what they put in a key's trailing place (blanks, or zero bytes), so no key is
// made of another's trailing bytes.
int stored_bytes(const unsigned char* previous, const unsigned char* key, int key_length,
                 unsigned char pad, int* dup, int* trail) {
  int t = cdx_trailing(key, key_length, pad);
  int d = previous ? std::min({cdx_shared(previous, key, key_length), key_length - t,
                               key_length - cdx_trailing(previous, key_length, pad)})
                   : 0;
  *dup = d;
  *trail = t;
  return key_length - d - t;
}

// The checks of a node's header: attributes and neighbour links.
bool header_sound(const unsigned char* page, uint32_t offset, std::string* problem) {
  if (get_le16(page) > (kCdxRootNode | kCdxLeafNode))
    return problem_is(problem, "node with unknown attributes");
  for (uint32_t link : {get_le32(page + 4), get_le32(page + 8)})
    if (link != kCdxNone && (link == 0 || link % kCdxPageSize != 0 || link == offset))
      return problem_is(problem, "node with an impossible neighbour offset");
  return true;
}

// A leaf's header fields, checked against each other and the page.
struct LeafFields {
  int free_bytes, recno_bits, dup_bits, bytes;
  uint32_t recno_mask;
  int dup_mask, trail_mask;
};
bool leaf_fields(const unsigned char* page, int count, LeafFields* f, std::string* problem) {
  f->free_bytes = get_le16(page + 12);
  f->recno_mask = get_le32(page + 14);
  f->dup_mask = page[18];
  f->trail_mask = page[19];
  f->recno_bits = page[20];
  f->dup_bits = page[21];
  int trail_bits = page[22];
  f->bytes = page[23];
  if (f->recno_bits < 1 || f->recno_bits > 32 || f->dup_bits < 1 || f->dup_bits > 8 ||
      trail_bits < 1 || trail_bits > 8)
    return problem_is(problem, "leaf node with impossible bit widths");
  if (f->bytes < 1 || f->bytes > 8 || f->recno_bits + f->dup_bits + trail_bits > f->bytes * 8)
    return problem_is(problem, "leaf node whose entries cannot hold their bit widths");
  uint32_t want_recno_mask = f->recno_bits == 32 ? 0xFFFFFFFFu : ((1u << f->recno_bits) - 1);
  if (f->recno_mask != want_recno_mask || f->dup_mask != (1 << f->dup_bits) - 1 ||
      f->trail_mask != (1 << trail_bits) - 1)
    return problem_is(problem, "leaf node whose masks disagree with its bit widths");
  if (count * f->bytes > kCdxLeafData || f->free_bytes > kCdxLeafData)
    return problem_is(problem, "leaf node with more entries than fit");
  return true;
}

bool decode_leaf(const unsigned char* page, int key_length, unsigned char pad, CdxNode* node,
                 std::string* problem) {
  int count = node->count;
  LeafFields f;
  if (!leaf_fields(page, count, &f, problem)) return false;
  const int free_bytes = f.free_bytes, recno_bits = f.recno_bits, dup_bits = f.dup_bits;
  const int bytes = f.bytes, dup_mask = f.dup_mask, trail_mask = f.trail_mask;
  const uint32_t recno_mask = f.recno_mask;
  node->keys.resize(static_cast<size_t>(count) * key_length);
  node->recnos.resize(count);
  int entries_end = kCdxLeafHeader + count * bytes;
  int pos = kCdxPageSize;
  for (int i = 0; i < count; ++i) {
    unsigned char entry[8] = {};
    std::memcpy(entry, page + kCdxLeafHeader + i * bytes, static_cast<size_t>(bytes));
    uint64_t v = get_le64(entry);
    uint32_t recno = static_cast<uint32_t>(v & recno_mask);
    int dup = static_cast<int>((v >> recno_bits) & static_cast<uint64_t>(dup_mask));
    int trail = static_cast<int>((v >> (recno_bits + dup_bits)) & static_cast<uint64_t>(trail_mask));
    if (recno == 0) return problem_is(problem, "leaf entry with record number 0");
    if (dup + trail > key_length || (i == 0 && dup != 0))
      return problem_is(problem, "leaf entry with impossible duplicate or trailing count");
    int stored = key_length - dup - trail;
    pos -= stored;
    if (pos < entries_end) return problem_is(problem, "leaf keys overlap the entries");
    unsigned char* key = node->keys.data() + static_cast<size_t>(i) * key_length;
    if (dup > 0) std::memcpy(key, key - key_length, dup);
    std::memcpy(key + dup, page + pos, stored);
    std::memset(key + dup + stored, pad, trail);
    node->recnos[i] = recno;
  }
  if (free_bytes != kCdxLeafData - count * bytes - (kCdxPageSize - pos))
    return problem_is(problem, "leaf node whose free space disagrees with its keys");
  return true;
}

bool decode_interior(const unsigned char* page, uint32_t offset, int key_length,
                     CdxNode* node, std::string* problem) {
  int count = node->count;
  if (count < 1) return problem_is(problem, "interior node without keys");
  if (count > cdx_interior_capacity(key_length))
    return problem_is(problem, "interior node with more keys than fit");
  node->keys.resize(static_cast<size_t>(count) * key_length);
  node->recnos.resize(count);
  node->children.resize(count);
  for (int i = 0; i < count; ++i) {
    const unsigned char* e = page + kCdxInteriorHeader + i * (key_length + 8);
    std::memcpy(node->keys.data() + static_cast<size_t>(i) * key_length, e, key_length);
    node->recnos[i] = get_be32(e + key_length);
    uint32_t child = get_be32(e + key_length + 4);
    if (child == 0 || child == kCdxNone || child % kCdxPageSize != 0 || child == offset)
      return problem_is(problem, "interior entry with an impossible child offset");
    node->children[i] = child;
  }
  return true;
}

}  // namespace

namespace {
int leaf_broken(std::string* problem, const char* text) {
  problem_is(problem, text);
  return kCdxLeafBroken;
}
}  // namespace

void cdx_key_run_set(CdxKeyRun* run, const unsigned char* key, int key_length, unsigned char pad,
                     uint32_t recno) {
  std::memcpy(run->key, key, static_cast<size_t>(key_length));
  run->end = key_length - cdx_trailing(key, key_length, pad);
  run->recno = recno;
  run->any = true;
}

void cdx_key_run_key(const CdxKeyRun& run, int key_length, unsigned char pad, unsigned char* out) {
  std::memcpy(out, run.key, static_cast<size_t>(run.end));
  std::memset(out + run.end, pad, static_cast<size_t>(key_length - run.end));
}

int cdx_leaf_recnos(const unsigned char* page, uint32_t offset, int key_length, unsigned char pad,
                    bool descending, CdxKeyRun* previous, unsigned char* first,
                    std::vector<int32_t>* recnos, CdxLeafHead* head, std::string* problem) {
  head->attributes = get_le16(page);
  head->count = get_le16(page + 2);
  head->left = get_le32(page + 4);
  head->right = get_le32(page + 8);
  recnos->clear();
  if (!header_sound(page, offset, problem)) return kCdxLeafBroken;
  if (!(head->attributes & kCdxLeafNode)) return kCdxLeafNotLeaf;
  const int count = head->count;
  LeafFields f;
  if (!leaf_fields(page, count, &f, problem)) return kCdxLeafBroken;
  recnos->resize(static_cast<size_t>(count));
  int32_t* out = recnos->data();
  const int rb = f.recno_bits, db = f.dup_bits, bytes = f.bytes;
  const uint64_t dup_mask = static_cast<uint64_t>(f.dup_mask);
  const uint64_t trail_mask = static_cast<uint64_t>(f.trail_mask);
  const int entries_end = kCdxLeafHeader + count * bytes;
  unsigned char* key = previous->key;
  int end = previous->end;
  uint32_t last_recno = previous->recno;
  bool any = previous->any;
  int result = kCdxLeafRead;
  int pos = kCdxPageSize;
  for (int i = 0; i < count; ++i) {
    // Eight bytes are read at once where the page has them, the entry's own masked out.
    const int at = kCdxLeafHeader + i * bytes;
    uint64_t v;
    if (at + 8 <= kCdxPageSize) {
      v = get_le64(page + at);
      if (bytes < 8) v &= (uint64_t{1} << (8 * bytes)) - 1;
    } else {
      unsigned char entry[8] = {};
      std::memcpy(entry, page + at, static_cast<size_t>(bytes));
      v = get_le64(entry);
    }
    uint32_t recno = static_cast<uint32_t>(v & f.recno_mask);
    int dup = static_cast<int>((v >> rb) & dup_mask);
    int trail = static_cast<int>((v >> (rb + db)) & trail_mask);
    if (recno == 0) return leaf_broken(problem, "leaf entry with record number 0");
    if (dup + trail > key_length || (i == 0 && dup != 0))
      return leaf_broken(problem, "leaf entry with impossible duplicate or trailing count");
    const int stored = key_length - dup - trail;
    pos -= stored;
    if (pos < entries_end)
      return leaf_broken(problem, "leaf keys overlap the entries");
    const unsigned char* bytes_here = page + pos;
    // This key against the one before: they agree on the first `dup` bytes, then this
    // one has its stored bytes and the pad, the one before its bytes up to `end`.
    int c = 0;
    if (any) {
      int j = dup;
      for (; j < dup + stored; ++j) {
        unsigned char a = bytes_here[j - dup], b = j < end ? key[j] : pad;
        if (a != b) {
          c = a < b ? -1 : 1;
          break;
        }
      }
      if (c == 0)
        for (; j < end; ++j)
          if (key[j] != pad) {
            c = pad < key[j] ? -1 : 1;
            break;
          }
      if (descending) c = -c;
      if (c < 0 || (c == 0 && recno <= last_recno)) {
        if (result == kCdxLeafRead) result = i == 0 ? kCdxLeafBelowPrevious : kCdxLeafOutOfOrder;
      }
    }
    if (dup > end) std::memset(key + end, pad, static_cast<size_t>(dup - end));
    std::memcpy(key + dup, bytes_here, static_cast<size_t>(stored));
    end = dup + stored;
    last_recno = recno;
    any = true;
    if (i == 0 && first) {
      std::memcpy(first, key, static_cast<size_t>(end));
      std::memset(first + end, pad, static_cast<size_t>(key_length - end));
    }
    out[i] = static_cast<int32_t>(recno);
  }
  if (f.free_bytes != kCdxLeafData - count * bytes - (kCdxPageSize - pos))
    return leaf_broken(problem, "leaf node whose free space disagrees with its keys");
  previous->end = end;
  previous->recno = last_recno;
  previous->any = any;
  return result;
}

int cdx_node_decode(const unsigned char* page, uint32_t offset, int key_length,
                    unsigned char pad, CdxNode* node, std::string* problem) {
  node->offset = offset;
  node->attributes = get_le16(page);
  node->count = get_le16(page + 2);
  node->left = get_le32(page + 4);
  node->right = get_le32(page + 8);
  node->keys.clear();
  node->recnos.clear();
  node->children.clear();
  if (!header_sound(page, offset, problem)) return -1;
  bool ok = node->leaf() ? decode_leaf(page, key_length, pad, node, problem)
                         : decode_interior(page, offset, key_length, node, problem);
  return ok ? 0 : -1;
}

int cdx_node_size(const CdxNode& node, int key_length, unsigned char pad) {
  if (!node.leaf()) return node.count * (key_length + 8);
  uint32_t max_recno = 1;
  for (uint32_t r : node.recnos) max_recno = std::max(max_recno, r);
  CdxLeafLayout layout = cdx_leaf_layout(key_length, max_recno);
  int total = node.count * layout.bytes;
  const unsigned char* previous = nullptr;
  for (int i = 0; i < node.count; ++i) {
    int dup, trail;
    const unsigned char* key = node.key(i, key_length);
    total += stored_bytes(previous, key, key_length, pad, &dup, &trail);
    previous = key;
  }
  return total;
}

bool cdx_node_fits(const CdxNode& node, int key_length, unsigned char pad) {
  return cdx_node_size(node, key_length, pad) <=
         (node.leaf() ? kCdxLeafData : kCdxInteriorData);
}

int cdx_node_encode(const CdxNode& node, int key_length, unsigned char pad,
                    unsigned char* page) {
  std::memset(page, 0, kCdxPageSize);
  put_le16(page, node.attributes);
  put_le16(page + 2, static_cast<uint32_t>(node.count));
  put_le32(page + 4, node.left);
  put_le32(page + 8, node.right);
  if (!node.leaf()) {
    if (node.count * (key_length + 8) > kCdxInteriorData) return -1;
    for (int i = 0; i < node.count; ++i) {
      unsigned char* e = page + kCdxInteriorHeader + i * (key_length + 8);
      std::memcpy(e, node.key(i, key_length), key_length);
      put_be32(e + key_length, node.recnos[i]);
      put_be32(e + key_length + 4, node.children[i]);
    }
    return 0;
  }
  uint32_t max_recno = 1;
  for (uint32_t r : node.recnos) max_recno = std::max(max_recno, r);
  CdxLeafLayout layout = cdx_leaf_layout(key_length, max_recno);
  const int cb = layout.count_bits, rb = layout.recno_bits;
  int pos = kCdxPageSize;
  const int entries_end = kCdxLeafHeader + node.count * layout.bytes;
  if (entries_end > kCdxPageSize) return -1;
  const unsigned char* previous = nullptr;
  for (int i = 0; i < node.count; ++i) {
    const unsigned char* key = node.key(i, key_length);
    int dup, trail;
    int stored = stored_bytes(previous, key, key_length, pad, &dup, &trail);
    pos -= stored;
    if (pos < entries_end) return -1;
    std::memcpy(page + pos, key + dup, stored);
    uint64_t v = static_cast<uint64_t>(node.recnos[i]) |
                 (static_cast<uint64_t>(dup) << rb) |
                 (static_cast<uint64_t>(trail) << (rb + cb));
    unsigned char entry[8];
    put_le64(entry, v);
    std::memcpy(page + kCdxLeafHeader + i * layout.bytes, entry, static_cast<size_t>(layout.bytes));
    previous = key;
  }
  put_le16(page + 12, static_cast<uint32_t>(kCdxLeafData - node.count * layout.bytes -
                                                (kCdxPageSize - pos)));
  put_le32(page + 14, rb == 32 ? 0xFFFFFFFFu : ((1u << rb) - 1));
  page[18] = static_cast<unsigned char>((1 << cb) - 1);
  page[19] = static_cast<unsigned char>((1 << cb) - 1);
  page[20] = static_cast<unsigned char>(rb);
  page[21] = static_cast<unsigned char>(cb);
  page[22] = static_cast<unsigned char>(cb);
  page[23] = static_cast<unsigned char>(layout.bytes);
  return 0;
}

}  // namespace kovu
