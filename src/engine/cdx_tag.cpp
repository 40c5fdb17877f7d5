// One tag's B+ tree: descending to a key, walking leaf to leaf, seeking, and adding
// and removing entries with the splits, removals of emptied nodes and root changes
// they bring; and the count of its entries, walked once and then moved by each entry
// this program adds or removes.
//
// Invariants kept by every change (and checked by every read):
// - Entries ascend in the tag's order (keys in its direction, equal keys by record
//   number) within a node and from leaf to leaf; no entry is there twice.
// - Each interior entry carries the key and record number of the last entry under its
//   child; readers accept a separator above that last entry (what a removal that
//   stopped short leaves) but never one below it, nor a child whose first entry is not
//   above the previous separator.
// - Nodes of one level are chained left and right in key order; only the root has the
//   root attribute, no neighbours, and may be empty (then it is a leaf).
// - Write order (so that a kill leaves the tree right or visibly broken): a split writes
//   the new right half, then the old right neighbour's back link, then the shortened
//   node, then the parent; a new root is written before the old root loses its
//   attribute and the tag header (the root pointer) comes last. A removal writes the
//   parent first, then the neighbours' links past the removed node, then frees it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "base/dcheck.h"
#include "engine/cdx_internal.h"
#include "platform/failure_reason.h"

namespace kovu {

namespace {

enum class Aim { kEntry, kPrefix, kFirst, kLast };

struct Target {
  Aim aim;
  const unsigned char* key = nullptr;
  int length = 0;
  uint32_t recno = 0;
};

// The first position of a node whose entry is at or after the target (count when
// none); the last entry for kLast.
int position_in(const CdxTag* t, const CdxNode& n, const Target& target) {
  const int length = t->key_length;
  switch (target.aim) {
    case Aim::kFirst:
      return 0;
    case Aim::kLast:
      return n.count > 0 ? n.count - 1 : 0;
    case Aim::kEntry: {
      int lo = 0, hi = n.count;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cdx_compare_entries(t, n.key(mid, length), n.recnos[mid], target.key, target.recno) < 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      return lo;
    }
    case Aim::kPrefix: {
      int lo = 0, hi = n.count;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cdx_compare_keys(t, n.key(mid, length), target.key, target.length) < 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      return lo;
    }
  }
  return 0;
}

bool in_path(const CdxCursor& c, uint32_t offset) {
  for (const CdxPathNode& p : c.path)
    if (p.node.offset == offset) return true;
  return false;
}

// Loads child i of the parent, checking that it agrees with the parent's separators.
int load_child(CdxTag* t, const CdxNode& parent, int i, CdxNode* child) {
  CdxCursor& c = *t->cursor;
  if (static_cast<int>(c.path.size()) >= kCdxMaxDepth)
    return cdx_damaged(t, "the tree is deeper than any real one");
  uint32_t offset = parent.children[i];
  if (in_path(c, offset)) return cdx_damaged(t, "a child pointer leads back up the tree");
  if (cdx_load_node(t, offset, child) != 0) return -1;
  if (child->root()) return cdx_damaged(t, "a node below the root has the root attribute");
  if (child->count == 0) return cdx_damaged(t, "an empty node below the root");
  const int length = t->key_length;
  int last = child->count - 1;
  if (cdx_compare_entries(t, child->key(last, length), child->recnos[last], parent.key(i, length),
                          parent.recnos[i]) > 0)
    return cdx_damaged(t, "a node holds keys above its separator");
  if (i > 0 && cdx_compare_entries(t, child->key(0, length), child->recnos[0],
                                   parent.key(i - 1, length), parent.recnos[i - 1]) <= 0)
    return cdx_damaged(t, "a node holds keys below the previous separator");
  return 0;
}

int load_root(CdxTag* t, CdxNode* node) {
  uint32_t root = cdx_tag_root(t);
  if (cdx_load_node(t, root, node) != 0) return -1;
  if (!node->root()) return cdx_damaged(t, "the root lacks the root attribute");
  if (node->left != kCdxNone || node->right != kCdxNone)
    return cdx_damaged(t, "the root has neighbours");
  return 0;
}

// Builds the path from the root to a leaf following the target.
int descend(CdxTag* t, const Target& target) {
  CdxCursor& c = *t->cursor;
  c.valid = false;
  c.at_end = false;
  c.path.clear();
  c.path.emplace_back();
  if (load_root(t, &c.path.back().node) != 0) {
    c.path.clear();
    return -1;
  }
  for (;;) {
    CdxPathNode& here = c.path.back();
    int p = position_in(t, here.node, target);
    if (here.node.leaf()) {
      here.pos = p;
      break;
    }
    if (p >= here.node.count) p = here.node.count - 1;
    here.pos = p;
    CdxNode child;
    if (load_child(t, here.node, p, &child) != 0) {
      c.path.clear();
      return -1;
    }
    c.path.emplace_back();
    c.path.back().node = std::move(child);
  }
  c.valid = true;
  return 0;
}

// Moves the path to the next (or previous) leaf: 0 done, positioned on its first (or
// last) entry; 1 there is none (nothing changes); -1 damage.
int next_leaf(CdxTag* t, bool forward) {
  CdxCursor& c = *t->cursor;
  const int length = t->key_length;
  const CdxNode& old = c.path.back().node;
  uint32_t old_offset = old.offset, old_left = old.left, old_right = old.right;
  int edge = forward ? old.count - 1 : 0;
  std::vector<unsigned char> edge_key(old.key(edge, length), old.key(edge, length) + length);
  uint32_t edge_recno = old.recnos[edge];
  size_t level = c.path.size() - 1;
  while (level > 0) {
    const CdxPathNode& parent = c.path[level - 1];
    if (forward ? parent.pos + 1 < parent.node.count : parent.pos > 0) break;
    --level;
  }
  if (level == 0) return 1;
  std::vector<CdxPathNode> kept(c.path.begin(), c.path.begin() + static_cast<ptrdiff_t>(level));
  kept.back().pos += forward ? 1 : -1;
  std::swap(c.path, kept);
  for (;;) {
    CdxPathNode& here = c.path.back();
    if (here.node.leaf()) {
      here.pos = forward ? 0 : here.node.count - 1;
      break;
    }
    CdxNode child;
    if (load_child(t, here.node, here.pos, &child) != 0) {
      std::swap(c.path, kept);
      return -1;
    }
    int pos = forward ? 0 : child.count - 1;
    c.path.emplace_back();
    c.path.back().node = std::move(child);
    c.path.back().pos = pos;
  }
  const CdxNode& now = c.path.back().node;
  bool linked = forward ? (now.offset == old_right && now.left == old_offset)
                        : (now.offset == old_left && now.right == old_offset);
  int boundary = forward ? 0 : now.count - 1;
  int order = cdx_compare_entries(t, now.key(boundary, length), now.recnos[boundary],
                                  edge_key.data(), edge_recno);
  if (!linked || (forward ? order <= 0 : order >= 0)) {
    c.path.clear();
    c.valid = false;
    return cdx_damaged(t, linked ? "leaves out of order" : "leaf neighbours disagree with the tree");
  }
  return 0;
}

bool on_entry(const CdxCursor& c) {
  return c.valid && !c.at_end && !c.path.empty() && c.path.back().pos < c.path.back().node.count;
}

// Remembers the current entry, so the cursor can find it again after its path is gone.
void remember(CdxTag* t) {
  CdxCursor& c = *t->cursor;
  if (!on_entry(c)) {
    c.has_entry = false;
    return;
  }
  const CdxPathNode& leaf = c.path.back();
  const unsigned char* k = leaf.node.key(leaf.pos, t->key_length);
  c.key.assign(k, k + t->key_length);
  c.recno = leaf.node.recnos[leaf.pos];
  c.has_entry = true;
}

// After a descent that may have stopped past a leaf's last entry: onto the next leaf's
// first (kMoved), or after the end (kPastEnd); kMoveFailed.
Move settle_forward(CdxTag* t) {
  CdxCursor& c = *t->cursor;
  CdxPathNode& leaf = c.path.back();
  if (leaf.pos < leaf.node.count) return kMoved;
  if (leaf.node.count == 0) {
    c.at_end = true;
    return kPastEnd;
  }
  int rc = next_leaf(t, true);
  if (rc < 0) return kMoveFailed;
  if (rc == 1) {
    c.path.back().pos = c.path.back().node.count;
    c.at_end = true;
    return kPastEnd;
  }
  return kMoved;
}

int prepare(CdxTag* t) {
  if (!t) return -1;
  return cdx_lock(t->file, true) == kLockGranted ? 0 : -1;
}

// Finds the remembered entry again when the path is gone (after a change or another
// program's write): 0 positioned (on it or on the entry after it), 3 after the end.
int restore(CdxTag* t) {
  CdxCursor& c = *t->cursor;
  if (c.valid) return 0;
  if (!c.has_entry) return c.at_end ? 3 : 1;
  Target target{Aim::kEntry, c.key.data(), t->key_length, c.recno};
  if (descend(t, target) != 0) return -1;
  int rc = settle_forward(t);
  if (rc == 0) remember(t);
  return rc;
}

CdxFile* file_of(CdxTag* t) { return cdx_file_raw(t->file); }

// The steps of a change to the tree of the tag's cursor path.
class Change {
 public:
  explicit Change(CdxTag* t)
      : t_(t), f_(file_of(t)), c_(*t->cursor), length_(t->key_length), pad_(t->pad) {}

  // The node at `level` of the path changed in memory: writes it (split when it
  // overflows, removed when it emptied) and brings the levels above in step.
  int settle(int level) {
    CdxNode& n = c_.path[level].node;
    if (level > 0 && n.count == 0) return remove_node(level);
    if (!cdx_node_fits(n, length_, pad_)) return split(level);
    if (write(n) != 0) return -1;
    if (level == 0) return 0;
    CdxPathNode& parent = c_.path[level - 1];
    int i = parent.pos;
    if (parent.node.children[i] != n.offset) return cdx_damaged(t_, "the path lost its node");
    const unsigned char* last = n.key(n.count - 1, length_);
    uint32_t last_recno = n.recnos[n.count - 1];
    if (std::memcmp(parent.node.key(i, length_), last, length_) == 0 &&
        parent.node.recnos[i] == last_recno)
      return 0;
    parent.node.set(i, last, length_, last_recno);
    return settle(level - 1);
  }

 private:
  int write(const CdxNode& n) {
    CdxPage page;
    if (cdx_node_encode(n, length_, pad_, page.data()) != 0)
      return cdx_damaged(t_, "a node that cannot be encoded");
    return cdx_write_page(f_, n.offset, page.data());
  }

  // A split point that leaves both halves fitting.
  int split_point(const CdxNode& n) {
    int h = n.count / 2;
    for (int tries = 0; tries < n.count; ++tries) {
      CdxNode left = n, right = n;
      left.keep(0, h, length_);
      right.keep(h, n.count, length_);
      bool left_fits = cdx_node_fits(left, length_, pad_);
      bool right_fits = cdx_node_fits(right, length_, pad_);
      if (left_fits && right_fits) return h;
      if (!left_fits && h > 1) --h;
      else if (!right_fits && h < n.count - 1) ++h;
      else return -1;
    }
    return -1;
  }

  int split(int level) {
    CdxNode& n = c_.path[level].node;
    int h = split_point(n);
    if (h <= 0 || h >= n.count) return cdx_damaged(t_, "a node that cannot be split");
    CdxNode right = n;
    right.keep(h, n.count, length_);
    n.keep(0, h, length_);
    uint32_t b = cdx_allocate_page(f_);
    if (b == 0) return -1;
    right.offset = b;
    if (level == 0) {
      uint32_t top = cdx_allocate_page(f_);
      if (top == 0) return -1;
      n.attributes = static_cast<uint16_t>(n.attributes & ~kCdxRootNode);
      right.attributes = n.attributes;
      n.left = kCdxNone;
      n.right = b;
      right.left = n.offset;
      right.right = kCdxNone;
      CdxNode root;
      root.offset = top;
      root.attributes = kCdxRootNode;
      root.insert(0, n.key(n.count - 1, length_), length_, n.recnos[n.count - 1], n.offset);
      root.insert(1, right.key(right.count - 1, length_), length_, right.recnos[right.count - 1], b);
      if (write(right) != 0 || write(root) != 0 || write(n) != 0) return -1;
      cdx_set_tag_root(t_, top);
      return cdx_write_tag_header(t_);
    }
    right.left = n.offset;
    right.right = n.right;
    n.right = b;
    if (write(right) != 0) return -1;
    if (right.right != kCdxNone) {
      CdxNode r;
      if (cdx_load_node(t_, right.right, &r) != 0) return -1;
      if (r.left != n.offset) return cdx_damaged(t_, "neighbours disagree");
      r.left = b;
      if (write(r) != 0) return -1;
    }
    if (write(n) != 0) return -1;
    CdxPathNode& parent = c_.path[level - 1];
    int i = parent.pos;
    parent.node.set(i, n.key(n.count - 1, length_), length_, n.recnos[n.count - 1]);
    parent.node.insert(i + 1, right.key(right.count - 1, length_), length_,
                       right.recnos[right.count - 1], b);
    return settle(level - 1);
  }

  int relink(uint32_t offset, uint32_t was, uint32_t now, bool left_of_removed) {
    if (offset == kCdxNone) return 0;
    CdxNode n;
    if (cdx_load_node(t_, offset, &n) != 0) return -1;
    uint32_t& link = left_of_removed ? n.right : n.left;
    if (link != was) return cdx_damaged(t_, "neighbours disagree");
    link = now;
    return write(n);
  }

  // The empty node at `level` (not the root) leaves the tree.
  int remove_node(int level) {
    CdxNode gone = c_.path[level].node;
    CdxPathNode& parent = c_.path[level - 1];
    parent.node.erase(parent.pos, length_);
    bool collapse = false;
    if (parent.node.count == 0) {
      if (level - 1 == 0) {
        parent.node.attributes = kCdxRootNode | kCdxLeafNode;
        parent.node.clear_entries();
        if (write(parent.node) != 0) return -1;
      } else if (remove_node(level - 1) != 0) {
        return -1;
      }
    } else if (level - 1 == 0 && parent.node.count == 1) {
      if (write(parent.node) != 0) return -1;
      collapse = true;
    } else if (settle(level - 1) != 0) {
      return -1;
    }
    if (relink(gone.left, gone.offset, gone.right, true) != 0 ||
        relink(gone.right, gone.offset, gone.left, false) != 0)
      return -1;
    if (cdx_release_page(f_, gone.offset) != 0) return -1;
    if (!collapse) return 0;
    // A root with one child hands the root over to it.
    CdxNode& root = c_.path[0].node;
    CdxNode child;
    if (cdx_load_node(t_, root.children[0], &child) != 0) return -1;
    if (child.left != kCdxNone || child.right != kCdxNone)
      return cdx_damaged(t_, "an only child with neighbours");
    child.attributes = static_cast<uint16_t>(child.attributes | kCdxRootNode);
    if (write(child) != 0) return -1;
    cdx_set_tag_root(t_, child.offset);
    if (cdx_write_tag_header(t_) != 0) return -1;
    return cdx_release_page(f_, root.offset);
  }

  CdxTag* t_;
  CdxFile* f_;
  CdxCursor& c_;
  int length_;
  unsigned char pad_;
};

void after_change(CdxTag* t, const unsigned char* key, uint32_t recno) {
  CdxCursor& c = *t->cursor;
  c.valid = false;
  c.at_end = false;
  c.path.clear();
  c.key.assign(key, key + t->key_length);
  c.recno = recno;
  c.has_entry = true;
  file_of(t)->changed = true;
}

}  // namespace

int cdx_compare_keys(const CdxTag* t, const unsigned char* a, const unsigned char* b, int length) {
  int c = std::memcmp(a, b, static_cast<size_t>(length));
  return t->descending ? -c : c;
}

int cdx_compare_entries(const CdxTag* t, const unsigned char* ka, uint32_t ra,
                        const unsigned char* kb, uint32_t rb) {
  int c = cdx_compare_keys(t, ka, kb, t->key_length);
  if (c != 0) return c;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

int cdx_damaged(const CdxTag* t, const std::string& what) {
  const CdxFile* f = cdx_file_raw(t->file);
  std::string name = f && f->name ? f->name : "";
  std::string tag = t->header_offset == 0 ? std::string("tag directory") : std::string("tag ") + t->name;
  failure_note("damaged index " + name + " (" + tag + "): " + what);
  return -1;
}

int cdx_load_node(CdxTag* t, uint32_t offset, CdxNode* node) {
  CdxFile* f = file_of(t);
  CdxPage page;
  if (!cdx_offset_valid(offset, f->state->file_length))
    return cdx_damaged(t, "a node offset outside the file");
  if (cdx_read_page(f, offset, page.data()) != 0) return -1;
  std::string problem;
  if (cdx_node_decode(page.data(), offset, t->key_length, t->pad, node, &problem) != 0)
    return cdx_damaged(t, problem);
  for (int i = 1; i < node->count; ++i)
    if (cdx_compare_entries(t, node->key(i - 1, t->key_length), node->recnos[i - 1],
                            node->key(i, t->key_length), node->recnos[i]) >= 0)
      return cdx_damaged(t, "keys out of order within a node");
  return 0;
}

void cdx_cursor_forget(CdxTag* t) {
  CdxCursor& c = *t->cursor;
  if (c.valid) remember(t);
  c.valid = false;
  c.path.clear();
}

namespace {

// The first or the last entry of the tag: kMoved, kPastEnd when the tag is empty,
// kMoveFailed.
Move go_to_end(int tag, Aim aim) {
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0) return kMoveFailed;
  if (descend(t, Target{aim}) != 0) return kMoveFailed;
  CdxCursor& c = *t->cursor;
  if (c.path.back().node.count == 0) {
    c.at_end = true;
    c.has_entry = false;
    return kPastEnd;
  }
  remember(t);
  return kMoved;
}

}  // namespace

Move cdx_top(int tag) { return go_to_end(tag, Aim::kFirst); }

Move cdx_bottom(int tag) { return go_to_end(tag, Aim::kLast); }

int32_t cdx_skip(int tag, int32_t n) {
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0) return -n;
  CdxCursor& c = *t->cursor;
  int rc = restore(t);
  if (rc < 0) return -n;
  if (rc == 1) {
    Move top = cdx_top(tag);
    if (top == kPastEnd) return 0;
    if (top != kMoved) return -n;
  } else if (c.at_end) {
    Move bottom = cdx_bottom(tag);
    if (bottom == kPastEnd) return 0;
    if (bottom != kMoved) return -n;
  }
  int32_t r = n;
  while (r != 0) {
    CdxPathNode& leaf = c.path.back();
    if (r > 0) {
      int32_t step = std::min<int32_t>(leaf.node.count - 1 - leaf.pos, r);
      leaf.pos += step;
      r -= step;
      if (r == 0) break;
      int moved = next_leaf(t, true);
      if (moved < 0) return -n;
      if (moved == 1) {
        c.path.back().pos = c.path.back().node.count;
        c.at_end = true;
        break;
      }
      --r;
    } else {
      int32_t step = std::min<int32_t>(leaf.pos, -r);
      leaf.pos -= step;
      r += step;
      if (r == 0) break;
      int moved = next_leaf(t, false);
      if (moved < 0) return -n;
      if (moved == 1) break;
      ++r;
    }
  }
  remember(t);
  return n - r;
}

Seek cdx_seek(int tag, const unsigned char* key, int length) {
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0 || !key) return kSeekFailed;
  if (length > t->key_length) length = t->key_length;
  if (length < 0) length = 0;
  if (descend(t, Target{Aim::kPrefix, key, length}) != 0) return kSeekFailed;
  Move rc = settle_forward(t);
  if (rc != kMoved) {
    t->cursor->has_entry = false;
    return rc == kPastEnd ? kSeekPastEnd : kSeekFailed;
  }
  remember(t);
  const CdxPathNode& leaf = t->cursor->path.back();
  if (cdx_compare_keys(t, leaf.node.key(leaf.pos, t->key_length), key, length) == 0)
    return length == t->key_length ? kSeekFound : kSeekPrefixFound;
  return kSeekGreater;
}

namespace {

// Walks the run of entries equal to the key (over `length` bytes) from its first one,
// for an entry of `recno`: kSeekFound on it, kSeekOtherRecords a different key came
// first, kSeekEqualToEnd the run reached the end, kSeekGreater or kSeekPastEnd the key is
// not there at all.
Seek scan_equal_keys(int tag, CdxTag* t, const unsigned char* key, int length, int32_t recno) {
  CdxCursor& c = *t->cursor;
  Seek rc = cdx_seek(tag, key, length);
  if (rc != kSeekFound && rc != kSeekPrefixFound) return rc;
  for (;;) {
    const CdxPathNode& leaf = c.path.back();
    if (leaf.node.recnos[leaf.pos] == static_cast<uint32_t>(recno)) return kSeekFound;
    int32_t moved = cdx_skip(tag, 1);
    if (moved < 0) return kSeekFailed;
    if (moved != 1 || c.at_end) return kSeekEqualToEnd;
    const CdxPathNode& next = c.path.back();
    if (cdx_compare_keys(t, next.node.key(next.pos, t->key_length), key, length) != 0) return kSeekOtherRecords;
  }
}

}  // namespace

Seek cdx_find_entry(int tag, const unsigned char* key, int length, int32_t recno) {
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0 || !key) return kSeekFailed;
  if (length > t->key_length) length = t->key_length;
  if (length < t->key_length) return scan_equal_keys(tag, t, key, length, recno);
  CdxCursor& c = *t->cursor;
  if (descend(t, Target{Aim::kEntry, key, length, static_cast<uint32_t>(recno)}) != 0) return kSeekFailed;
  Move rc = settle_forward(t);
  if (rc < 0) return kSeekFailed;
  if (rc == kPastEnd) {
    // After the end: the key may still end the tag for lower record numbers.
    c.has_entry = false;
    if (cdx_bottom(tag) != kMoved) return kSeekPastEnd;
    const CdxPathNode& last = c.path.back();
    bool equal = std::memcmp(last.node.key(last.pos, length), key, length) == 0;
    cdx_skip(tag, 1);
    return equal ? kSeekEqualToEnd : kSeekPastEnd;
  }
  remember(t);
  const CdxPathNode& leaf = c.path.back();
  bool equal = std::memcmp(leaf.node.key(leaf.pos, length), key, length) == 0;
  if (equal && leaf.node.recnos[leaf.pos] == static_cast<uint32_t>(recno)) return kSeekFound;
  return equal ? kSeekOtherRecords : kSeekGreater;
}

namespace {

// The tag's cursor on its entry, found again when the pages it stood on were dropped;
// false when it stands on none.
bool cursor_on_entry(CdxTag* t) {
  CdxCursor& c = *t->cursor;
  if (!c.valid && c.has_entry) {
    if (prepare(t) != 0 || restore(t) != 0) return false;
  }
  return on_entry(c);
}

}  // namespace

bool cdx_entry(int tag, const unsigned char** key, int32_t* recno) {
  CdxTag* t = cdx_tag_record(tag);
  if (!t || !cursor_on_entry(t)) return false;
  const CdxCursor& c = *t->cursor;
  const CdxPathNode& leaf = c.path.back();
  if (key) *key = leaf.node.key(leaf.pos, t->key_length);
  if (recno) *recno = static_cast<int32_t>(leaf.node.recnos[leaf.pos]);
  return true;
}

int32_t cdx_recno(int tag) {
  int32_t recno = 0;
  return cdx_entry(tag, nullptr, &recno) ? recno : 0;
}

bool cdx_at_end(int tag) {
  CdxTag* t = cdx_tag_record(tag);
  return t && t->cursor->at_end;
}

bool cdx_place(int tag, EntryPlace* place) {
  CdxTag* t = cdx_tag_record(tag);
  if (!t || !cursor_on_entry(t)) return false;
  const CdxCursor& c = *t->cursor;
  EntryPlaceWalk walk;
  for (size_t i = 0; i + 1 < c.path.size(); ++i) walk.through_child(c.path[i].pos, c.path[i].node.count);
  walk.on_leaf_entry(c.path.back().pos, c.path.back().node.count);
  *place = walk.place;
  return true;
}

Seek cdx_position_on_record(int tag, int32_t recno) {
  CdxTag* t = cdx_tag_record(tag);
  if (!t) return kSeekFailed;
  unsigned char key[kCdxMaxKey];
  bool included = false;
  if (cdx_record_key(tag, key, &included) != 0) return kSeekFailed;
  Seek rc = cdx_find_entry(tag, key, t->key_length, recno);
  if (rc < 0) return kSeekFailed;
  return rc == kSeekFound && included ? kSeekFound : kSeekNoEntry;
}

namespace {

// Keeps the tag's remembered entry count after a key change with result `rc`: `step`
// more entries when an entry was added or removed (rc 0), none when the change found
// nothing to do, and unknown after a failure, which may have stopped part-way.
int keep_count(int tag, int rc, int step) {
  CdxTag* t = cdx_tag_record(tag);
  if (!t) return rc;
  int32_t& entries = t->cursor->entries;
  if (rc < 0) {
    entries = -1;
  } else if (rc == 0 && entries >= 0) {
    // An entry removed was there: the count held it.
    KOVU_DCHECK(step > 0 || entries > 0);
    entries += step;
  }
  return rc;
}

int add_key(int tag, const unsigned char* key, int32_t recno) {
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0 || !key || recno <= 0) return -1;
  const int length = t->key_length;
  if (t->unique) {
    Seek rc = cdx_seek(tag, key, length);
    if (rc < 0) return -1;
    if (rc == kSeekFound) return cdx_recno(tag) == recno ? 2 : 1;
  }
  if (descend(t, Target{Aim::kEntry, key, length, static_cast<uint32_t>(recno)}) != 0) return -1;
  CdxCursor& c = *t->cursor;
  CdxPathNode& leaf = c.path.back();
  if (leaf.pos < leaf.node.count && leaf.node.recnos[leaf.pos] == static_cast<uint32_t>(recno) &&
      std::memcmp(leaf.node.key(leaf.pos, length), key, length) == 0)
    return 2;
  leaf.node.insert(leaf.pos, key, length, static_cast<uint32_t>(recno), 0);
  Change change(t);
  int rc = change.settle(static_cast<int>(c.path.size()) - 1);
  after_change(t, key, static_cast<uint32_t>(recno));
  return rc == 0 ? 0 : -1;
}

int remove_key(int tag, const unsigned char* key, int32_t recno) {
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0 || !key) return -1;
  Seek found = cdx_find_entry(tag, key, t->key_length, recno);
  // Another program may keep equal keys in another order: walk them all.
  if (found == kSeekOtherRecords || found == kSeekEqualToEnd)
    found = scan_equal_keys(tag, t, key, t->key_length, recno);
  if (found < 0) return -1;
  if (found != kSeekFound) return 1;
  CdxCursor& c = *t->cursor;
  CdxPathNode& leaf = c.path.back();
  leaf.node.erase(leaf.pos, t->key_length);
  Change change(t);
  int rc = change.settle(static_cast<int>(c.path.size()) - 1);
  after_change(t, key, static_cast<uint32_t>(recno));
  return rc == 0 ? 0 : -1;
}

}  // namespace

int cdx_add_key(int tag, const unsigned char* key, int32_t recno) {
  return keep_count(tag, add_key(tag, key, recno), 1);
}

int cdx_remove_key(int tag, const unsigned char* key, int32_t recno) {
  return keep_count(tag, remove_key(tag, key, recno), -1);
}

int32_t cdx_entry_count(int tag) {
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0) return -1;
  // The lock saw whether another program changed the file (the count forgotten then).
  if (t->cursor->entries >= 0) return t->cursor->entries;
  int32_t count = -1;
  Move rc = cdx_top(tag);
  if (rc == kPastEnd) {
    count = 0;
  } else if (rc == kMoved) {
    int32_t moved = cdx_skip(tag, INT32_MAX);
    // Running off the end counts the entries passed, the first one not among them.
    if (moved >= 0) count = moved + 1;
  }
  t = cdx_tag_record(tag);
  if (t) t->cursor->entries = count;
  return count;
}

}  // namespace kovu

namespace kovu {

namespace {

// The cursor's leaf, read again in full, rests on slot `pos`: where a walk that read
// the leaf for its record numbers alone stops. 0 or -1.
int rest_in_leaf(CdxTag* t, uint32_t offset, int pos) {
  CdxCursor& c = *t->cursor;
  CdxNode leaf;
  if (cdx_load_node(t, offset, &leaf) != 0) {
    c.path.clear();
    c.valid = false;
    return -1;
  }
  c.path.emplace_back();
  c.path.back().node = std::move(leaf);
  c.path.back().pos = pos;
  remember(t);
  return 0;
}

int walk_failed(CdxTag* t, const char* what) {
  CdxCursor& c = *t->cursor;
  c.path.clear();
  c.valid = false;
  return what ? cdx_damaged(t, what) : -1;
}

}  // namespace

int cdx_visit_entries(int tag, int32_t limit, bool (*visit)(void* context, int32_t recno),
                      void* context, int32_t* visited) {
  *visited = 0;
  CdxTag* t = cdx_tag_record(tag);
  if (prepare(t) != 0) return kEntriesFailed;
  CdxCursor& c = *t->cursor;
  int rc = restore(t);
  if (rc < 0) return kEntriesFailed;
  if (rc != 0 || !on_entry(c)) return kEntriesEnded;
  const int length = t->key_length;
  const unsigned char pad = t->pad;
  int32_t n = 0;
  // The rest of the cursor's own leaf, decoded already.
  {
    CdxPathNode& leaf = c.path.back();
    for (int i = leaf.pos; i < leaf.node.count; ++i) {
      bool go_on = visit(context, static_cast<int32_t>(leaf.node.recnos[static_cast<size_t>(i)]));
      ++n;
      if (!go_on || n >= limit) {
        *visited = n;
        leaf.pos = i;
        remember(t);
        return go_on ? kEntriesLimit : kEntriesStopped;
      }
    }
  }
  CdxKeyRun previous;
  uint32_t old_offset, old_right;
  {
    const CdxNode& leaf = c.path.back().node;
    cdx_key_run_set(&previous, leaf.key(leaf.count - 1, length), length, pad,
                    leaf.recnos[static_cast<size_t>(leaf.count - 1)]);
    old_offset = leaf.offset;
    old_right = leaf.right;
    c.path.pop_back();  // the path now holds the levels above the leaf
  }
  CdxFile* f = file_of(t);
  std::vector<int32_t> recnos;
  unsigned char first[kCdxMaxKey], last[kCdxMaxKey];
  CdxPage scratch;
  std::string problem;
  for (;;) {
    // Up to the first level with a child after the path's, as a step does.
    while (!c.path.empty() && c.path.back().pos + 1 >= c.path.back().node.count) c.path.pop_back();
    if (c.path.empty()) {
      *visited = n;
      c.valid = false;
      c.at_end = true;
      c.has_entry = false;
      return kEntriesEnded;
    }
    ++c.path.back().pos;
    // Down the interior levels to the leaf.
    uint32_t offset;
    const unsigned char* page;
    for (;;) {
      const CdxPathNode& parent = c.path.back();
      if (static_cast<int>(c.path.size()) >= kCdxMaxDepth)
        return walk_failed(t, "the tree is deeper than any real one");
      offset = parent.node.children[static_cast<size_t>(parent.pos)];
      if (in_path(c, offset)) return walk_failed(t, "a child pointer leads back up the tree");
      if (!cdx_offset_valid(offset, f->state->file_length))
        return walk_failed(t, "a node offset outside the file");
      page = cdx_page_view(f, offset, scratch.data());
      if (!page) return walk_failed(t, nullptr);
      if (get_le16(page) & kCdxLeafNode) break;
      CdxNode child;
      if (load_child(t, parent.node, parent.pos, &child) != 0) return walk_failed(t, nullptr);
      c.path.emplace_back();
      c.path.back().node = std::move(child);
      c.path.back().pos = 0;
    }
    const CdxPathNode& parent = c.path.back();
    CdxLeafHead head;
    rc = cdx_leaf_recnos(page, offset, length, pad, t->descending, &previous, first, &recnos,
                         &head, &problem);
    if (rc == kCdxLeafBroken || rc == kCdxLeafNotLeaf) return walk_failed(t, problem.c_str());
    if (head.attributes & kCdxRootNode)
      return walk_failed(t, "a node below the root has the root attribute");
    if (head.count == 0) return walk_failed(t, "an empty node below the root");
    if (rc == kCdxLeafOutOfOrder) return walk_failed(t, "keys out of order within a node");
    // Against the parent's separators: none of its keys above this child's, its first
    // above the child's before.
    const int i = parent.pos;
    cdx_key_run_key(previous, length, pad, last);
    if (cdx_compare_entries(t, last, previous.recno, parent.node.key(i, length),
                            parent.node.recnos[static_cast<size_t>(i)]) > 0)
      return walk_failed(t, "a node holds keys above its separator");
    if (i > 0 && cdx_compare_entries(t, first, static_cast<uint32_t>(recnos[0]),
                                     parent.node.key(i - 1, length),
                                     parent.node.recnos[static_cast<size_t>(i - 1)]) <= 0)
      return walk_failed(t, "a node holds keys below the previous separator");
    bool linked = offset == old_right && head.left == old_offset;
    if (!linked) return walk_failed(t, "leaf neighbours disagree with the tree");
    if (rc == kCdxLeafBelowPrevious) return walk_failed(t, "leaves out of order");
    old_offset = offset;
    old_right = head.right;
    for (int k = 0; k < head.count; ++k) {
      bool go_on = visit(context, recnos[static_cast<size_t>(k)]);
      ++n;
      if (!go_on || n >= limit) {
        *visited = n;
        if (rest_in_leaf(t, offset, k) != 0) return kEntriesFailed;
        return go_on ? kEntriesLimit : kEntriesStopped;
      }
    }
  }
}

}  // namespace kovu
