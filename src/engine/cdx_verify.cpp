// The full check of an open CDX file: every tree (the tag directory's and each tag's)
// walked from its root, and the free list followed to its end.
//
// What it holds a file to: every node decodes (counts, masks, widths, free space);
// entries ascend within and across nodes; every node is reached once, all leaves at one
// depth; each interior separator is at or above the last entry of its child and below
// the first entry of the next one; the nodes of each level are chained left to right
// in the order of the tree; only the root has the root attribute; the free list's pages
// are apart from every tree, within the file, and the list has no cycle.
#include <set>
#include <string>
#include <vector>

#include "engine/cdx_internal.h"
#include "platform/failure_reason.h"

namespace kovu {

namespace {

struct Walk {
  CdxTag* t = nullptr;
  std::set<uint32_t>* seen = nullptr;
  std::vector<std::vector<uint32_t>> levels;  // node offsets per level, left to right
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> links;  // left, right of each
  int leaf_depth = -1;
  std::string problem;
  bool has_previous = false;
  std::vector<unsigned char> previous_key;
  uint32_t previous_recno = 0;
  long long entries = 0;

  bool fail(const std::string& what) {
    if (problem.empty()) problem = what;
    return false;
  }

  bool visit(uint32_t offset, int depth, const CdxNode* parent, int index) {
    if (depth >= kCdxMaxDepth) return fail("the tree is deeper than any real one");
    if (!seen->insert(offset).second) return fail("a node is reached twice");
    CdxNode node;
    if (cdx_load_node(t, offset, &node) != 0) return fail(failure_reason());
    const int length = t->key_length;
    if ((depth == 0) != node.root()) return fail("the root attribute is on the wrong node");
    if (depth > 0 && node.count == 0) return fail("an empty node below the root");
    if (parent && node.count > 0) {
      int last = node.count - 1;
      if (cdx_compare_entries(t, node.key(last, length), node.recnos[last], parent->key(index, length),
                              parent->recnos[index]) > 0)
        return fail("a node holds keys above its separator");
    }
    if (static_cast<int>(levels.size()) <= depth) {
      levels.resize(depth + 1);
      links.resize(depth + 1);
    }
    levels[depth].push_back(offset);
    links[depth].emplace_back(node.left, node.right);
    if (node.leaf()) {
      if (leaf_depth >= 0 && leaf_depth != depth) return fail("leaves at different depths");
      leaf_depth = depth;
      for (int i = 0; i < node.count; ++i) {
        if (has_previous && cdx_compare_entries(t, previous_key.data(), previous_recno,
                                                node.key(i, length), node.recnos[i]) >= 0)
          return fail("entries out of order from one leaf to the next");
        previous_key.assign(node.key(i, length), node.key(i, length) + length);
        previous_recno = node.recnos[i];
        has_previous = true;
        ++entries;
      }
      return true;
    }
    for (int i = 0; i < node.count; ++i)
      if (!visit(node.children[i], depth + 1, &node, i)) return false;
    return true;
  }

  bool check_chains() {
    for (size_t d = 0; d < levels.size(); ++d) {
      const auto& row = levels[d];
      for (size_t i = 0; i < row.size(); ++i) {
        uint32_t want_left = i == 0 ? kCdxNone : row[i - 1];
        uint32_t want_right = i + 1 == row.size() ? kCdxNone : row[i + 1];
        if (links[d][i].first != want_left || links[d][i].second != want_right)
          return fail("neighbour links disagree with the tree");
      }
    }
    return true;
  }
};

}  // namespace

int cdx_verify(int file, std::string* problem) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  if (cdx_lock(file, true) != 0) return -1;
  std::set<uint32_t> seen;
  std::vector<int> trees;
  f = cdx_file(file);
  trees.push_back(f->state->directory);
  for (int tag : f->state->tags) trees.push_back(tag);
  std::string what;
  for (int tag : trees) {
    CdxTag* t = cdx_tag_raw(tag);
    Walk walk;
    walk.t = t;
    walk.seen = &seen;
    if (!walk.visit(cdx_tag_root(t), 0, nullptr, 0) || !walk.check_chains()) {
      what = (t->header_offset == 0 ? std::string("tag directory") : std::string("tag ") + t->name) +
             ": " + walk.problem;
      break;
    }
    if (t->header_offset == 0 && walk.entries != static_cast<long long>(f->state->tags.size())) {
      what = "tag directory: it names another number of tags";
      break;
    }
  }
  if (what.empty()) {
    f = cdx_file(file);
    uint32_t link = get_le32(f->state->header + kCdxHdrFree);
    std::set<uint32_t> free_pages;
    while (!cdx_free_none(link)) {
      if (!cdx_offset_valid(link, f->state->file_length) || link < kCdxHeaderSize) {
        what = "the free list leads outside the file";
        break;
      }
      if (seen.count(link)) {
        what = "the free list holds a node of a tree";
        break;
      }
      if (!free_pages.insert(link).second) {
        what = "the free list runs in a circle";
        break;
      }
      CdxPage page;
      if (cdx_read_page(f, link, page.data()) != 0) {
        what = "the free list cannot be read";
        break;
      }
      link = get_le32(page.data());
    }
  }
  cdx_flush(file);
  if (what.empty()) return 0;
  if (problem) *problem = what;
  failure_note("damaged index " + std::string(cdx_file(file)->name) + ": " + what);
  return -1;
}

}  // namespace kovu
