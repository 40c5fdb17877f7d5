// Building whole CDX files: from a tag list (create) or from the tags of an open file
// (reindex). Every record's key is computed for every tag in one pass over the table,
// each tag's entries are sorted, and each tree is written bottom-up with full nodes.
//
// Layout of a built file: the file header (1024 bytes), the tag headers (1024 bytes
// each, in the order of the list), the tag directory's nodes, then each tag's nodes.
// Within a tree every node but the last of its level is full; neighbours are chained.
//
// Safety: the file is built as a work file beside the target, synced, and renamed over
// it, so a kill at any moment leaves the old file or the new one, never a mixture; the
// headers are written after every node. A unique tag keeps the first record (the lowest
// record number) of each key; a FOR condition keeps out the records it is false for.
//
// The build takes the table's whole-file lock and leaves it held, as the NTX build
// does: the caller lets it go.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/text_routines.h"
#include "engine/cdx_internal.h"
#include "engine/expr.h"
#include "engine/field_access.h"
#include "engine/key_sort.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/file_replace.h"
#include "platform/work_file.h"

namespace kovu {

namespace {

size_t sort_budget = kCdxDefaultSortBudget;
constexpr size_t kReadBlock = 256 * 1024;
constexpr size_t kWriteChunk = 1 << 20;

struct Prepared {
  CdxTagSpec spec;
  char type = 'C';
  int length = 0;
  unsigned char pad = ' ';
  unsigned char* key_code = nullptr;
  unsigned char* for_code = nullptr;
  uint32_t header_offset = 0;
  uint32_t root = 0;
  int direct_offset = -1;  // a key that is one character field: its place in the record
  std::unique_ptr<KeySorter> sorter;
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  Prepared(Prepared&& o) noexcept
      : spec(std::move(o.spec)), type(o.type), length(o.length), pad(o.pad), key_code(o.key_code),
        for_code(o.for_code), header_offset(o.header_offset), root(o.root), direct_offset(o.direct_offset),
        sorter(std::move(o.sorter)) {
    o.key_code = o.for_code = nullptr;
  }
  Prepared& operator=(Prepared&&) = delete;
  ~Prepared() {
    expr_free(key_code);
    expr_free(for_code);
  }
};

int fail(const std::string& why) {
  failure_note(why);
  return -1;
}

std::string upper_trimmed(const std::string& text) {
  return text_upper(text_trim(text, Blank::kUpToSpace));
}

// The key form of an expression: its compiled code (owned by the caller), type, key
// length and pad byte. 0, or -1 with what is wrong in *why.
int key_form(int area, const std::string& expression, unsigned char** code, char* type,
             int* key_length, std::string* why) {
  *code = nullptr;
  if (expression.empty()) {
    *why = "the key expression is empty";
    return -1;
  }
  int length = 0;
  if (cdx_expression_form(area, expression.c_str(), code, type, &length) != 0) {
    *why = "the key expression cannot be evaluated";
    return -1;
  }
  if (*type == 'C')
    *key_length = length;
  else if (*type == 'N' || *type == 'D')
    *key_length = 8;
  else if (*type == 'L')
    *key_length = 1;
  else
    *key_length = 0;
  if (*key_length < 1 || *key_length > kCdxMaxKey) {
    expr_free(*code);
    *code = nullptr;
    *why = "its key is longer than 240 bytes or empty";
    return -1;
  }
  return 0;
}

// The compiled FOR condition (owned by the caller). 0, or -1 with *why.
int for_form(int area, const std::string& filter, unsigned char** code, std::string* why) {
  char type = 0;
  int length = 0;
  if (cdx_expression_form(area, filter.c_str(), code, &type, &length) != 0 || type != 'L') {
    expr_free(*code);
    *code = nullptr;
    *why = "the FOR condition is not a logical expression";
    return -1;
  }
  return 0;
}

int prepare(int area, const std::vector<CdxTagSpec>& specs, std::vector<Prepared>& out) {
  if (specs.empty()) return fail("an index needs at least one tag");
  out.clear();
  out.reserve(specs.size());
  for (const CdxTagSpec& given : specs) {
    out.emplace_back();
    Prepared& p = out.back();
    p.spec = given;
    p.spec.name = upper_trimmed(given.name);
    if (p.spec.name.empty() || p.spec.name.size() > kCdxTagNameLength)
      return fail("tag name \"" + given.name + "\" must have 1 to 10 characters");
    // The tag directory finds a tag by its name: two of one name would leave one of
    // them out of every reader's reach.
    for (size_t k = 0; k + 1 < out.size(); ++k)
      if (out[k].spec.name == p.spec.name) return fail("two tags are named " + p.spec.name);
    if (p.spec.expression.empty() || p.spec.expression.size() + p.spec.filter.size() + 2 > kCdxPoolSize)
      return fail("tag " + p.spec.name + ": the expressions are empty or too long");
    std::string why;
    if (key_form(area, p.spec.expression, &p.key_code, &p.type, &p.length, &why) != 0)
      return fail("tag " + p.spec.name + ": " + why);
    p.pad = p.type == 'C' ? ' ' : 0;
    // A key that is a character field alone is copied from the record as it stands.
    // (In the prefix form an expression that begins with an operand is that operand.)
    const unsigned char* form = p.key_code;
    if (form[0] == kExprNumber && form[9] == kExprText && form[11 + form[10]] == kExprField && p.type == 'C') {
      const unsigned char* ref = form + 12 + form[10];
      FieldRef field = static_cast<FieldRef>(get_le32(ref));
      const FieldDesc* d = field_ref_area(field) == area ? field_desc(field) : nullptr;
      if (d && d->type == 'C' && d->length == p.length) p.direct_offset = d->offset;
    }
    if (!p.spec.filter.empty() && for_form(area, p.spec.filter, &p.for_code, &why) != 0)
      return fail("tag " + p.spec.name + ": " + why);
  }
  return 0;
}

// The bottom-up writer of one tree into an image of consecutive pages from `base`.
// Leaves are packed as their entries come (each key's stored bytes placed from the
// node's end at once); interior nodes are collected and encoded when full.
class TreeWriter {
 public:
  TreeWriter(int key_length, unsigned char pad, uint32_t base)
      : length_(key_length), pad_(pad), base_(base), count_bits_(cdx_count_bits(key_length)) {}

  bool add(const unsigned char* key, uint32_t recno) {
    if (!leaf_.started) start_leaf(allocate(), kCdxNone);
    int trail = cdx_trailing(key, length_, pad_);
    // As in cdx_node.cpp: shared bytes stop where the previous key's stored bytes stop.
    int dup = leaf_.count == 0 ? 0
                               : std::min({cdx_shared(leaf_.last, key, length_), length_ - trail,
                                           length_ - cdx_trailing(leaf_.last, length_, pad_)});
    int stored = length_ - dup - trail;
    int bytes = recno > leaf_.max_recno ? cdx_leaf_layout(length_, recno).bytes : leaf_.entry_bytes;
    if (leaf_.stored + stored + (leaf_.count + 1) * bytes > kCdxLeafData) {
      if (leaf_.count == 0) return false;
      uint32_t next = allocate();
      uint32_t previous = leaf_.offset;
      if (!complete_leaf(next, false)) return false;
      start_leaf(next, previous);
      dup = 0;
      stored = length_ - trail;
      bytes = cdx_leaf_layout(length_, recno).bytes;
    }
    leaf_.pos -= stored;
    std::memcpy(leaf_.keys + leaf_.pos, key + dup, stored);
    leaf_.recnos[leaf_.count] = recno;
    leaf_.dups[leaf_.count] = static_cast<unsigned char>(dup);
    leaf_.trails[leaf_.count] = static_cast<unsigned char>(trail);
    ++leaf_.count;
    leaf_.stored += stored;
    leaf_.max_recno = std::max(leaf_.max_recno, recno);
    leaf_.entry_bytes = bytes;
    std::memcpy(leaf_.last, key, length_);
    leaf_.last_recno = recno;
    return true;
  }

  // Writes the unfinished nodes; the root's offset, or 0 on failure.
  uint32_t finish() {
    if (!leaf_.started) start_leaf(allocate(), kCdxNone);
    if (levels_.size() <= 1 && !leaf_.any_done) return complete_leaf(kCdxNone, true) ? leaf_.offset : 0;
    if (!complete_leaf(kCdxNone, false)) return 0;
    for (size_t level = 1; level < levels_.size(); ++level) {
      Level& lv = levels_[level];
      if (level + 1 == levels_.size() && !lv.any_done) {
        lv.node.attributes = static_cast<uint16_t>(lv.node.attributes | kCdxRootNode);
        lv.node.right = kCdxNone;
        return emit_node(lv.node) ? lv.node.offset : 0;
      }
      lv.node.right = kCdxNone;
      if (!complete(level)) return 0;
    }
    return 0;
  }

  const std::vector<unsigned char>& image() const { return image_; }

 private:
  // The leaf being filled. With a 1-byte key and 1-byte entries 488 fit.
  struct Leaf {
    bool started = false;
    bool any_done = false;
    uint32_t offset = 0, left = kCdxNone;
    int count = 0;
    int stored = 0;
    int entry_bytes = 1;
    int pos = kCdxPageSize;
    uint32_t max_recno = 0;
    uint32_t recnos[kCdxLeafData];
    unsigned char dups[kCdxLeafData];
    unsigned char trails[kCdxLeafData];
    unsigned char keys[kCdxPageSize];
    unsigned char last[kCdxMaxKey];
    uint32_t last_recno = 0;
  };

  struct Level {
    CdxNode node;
    bool started = false;
    bool any_done = false;
  };

  uint32_t allocate() {
    uint32_t offset = base_ + static_cast<uint32_t>(image_.size());
    image_.resize(image_.size() + kCdxPageSize);
    return offset;
  }

  bool emit_node(const CdxNode& node) {
    return cdx_node_encode(node, length_, pad_, image_.data() + (node.offset - base_)) == 0;
  }

  void start_leaf(uint32_t offset, uint32_t left) {
    leaf_.started = true;
    leaf_.offset = offset;
    leaf_.left = left;
    leaf_.count = 0;
    leaf_.stored = 0;
    leaf_.pos = kCdxPageSize;
    leaf_.max_recno = 0;
    leaf_.entry_bytes = cdx_leaf_layout(length_, 1).bytes;
  }

  // Writes the leaf's page and, unless it is the root, hands its last entry up.
  bool complete_leaf(uint32_t right, bool root) {
    unsigned char* page = image_.data() + (leaf_.offset - base_);
    CdxLeafLayout layout = cdx_leaf_layout(length_, std::max<uint32_t>(leaf_.max_recno, 1));
    const int rb = layout.recno_bits, cb = count_bits_;
    put_le16(page, kCdxLeafNode | (root ? kCdxRootNode : 0));
    put_le16(page + 2, static_cast<uint32_t>(leaf_.count));
    put_le32(page + 4, leaf_.left);
    put_le32(page + 8, right);
    int free_bytes = kCdxLeafData - leaf_.count * layout.bytes - leaf_.stored;
    if (free_bytes < 0) return false;
    put_le16(page + 12, static_cast<uint32_t>(free_bytes));
    put_le32(page + 14, rb == 32 ? 0xFFFFFFFFu : ((1u << rb) - 1));
    page[18] = page[19] = static_cast<unsigned char>((1 << cb) - 1);
    page[20] = static_cast<unsigned char>(rb);
    page[21] = page[22] = static_cast<unsigned char>(cb);
    page[23] = static_cast<unsigned char>(layout.bytes);
    for (int i = 0; i < leaf_.count; ++i) {
      uint64_t v = static_cast<uint64_t>(leaf_.recnos[i]) | (static_cast<uint64_t>(leaf_.dups[i]) << rb) |
                   (static_cast<uint64_t>(leaf_.trails[i]) << (rb + cb));
      unsigned char* e = page + kCdxLeafHeader + i * layout.bytes;
      for (int b = 0; b < layout.bytes; ++b) e[b] = static_cast<unsigned char>((v >> (8 * b)) & 0xFF);
    }
    std::memcpy(page + leaf_.pos, leaf_.keys + leaf_.pos, kCdxPageSize - leaf_.pos);
    leaf_.any_done = true;
    if (root) return true;
    if (leaf_.count == 0) return false;
    return add_at(1, leaf_.last, leaf_.last_recno, leaf_.offset);
  }

  void start(Level& lv, uint32_t offset, uint32_t left) {
    lv.node.clear_entries();
    lv.node.keys.reserve(static_cast<size_t>(cdx_interior_capacity(length_)) * length_);
    lv.node.offset = offset;
    lv.node.attributes = 0;
    lv.node.left = left;
    lv.node.right = kCdxNone;
    lv.started = true;
  }

  // Writes the interior level's node and hands its last entry to the level above.
  bool complete(size_t level) {
    levels_[level].any_done = true;
    const CdxNode& node = levels_[level].node;
    if (!emit_node(node)) return false;
    unsigned char last[kCdxMaxKey];
    std::memcpy(last, node.key(node.count - 1, length_), length_);
    return add_at(level + 1, last, node.recnos[node.count - 1], node.offset);
  }

  bool add_at(size_t level, const unsigned char* key, uint32_t recno, uint32_t child) {
    if (level >= static_cast<size_t>(kCdxMaxDepth)) return false;
    if (level >= levels_.size()) levels_.resize(level + 1);
    if (!levels_[level].started) start(levels_[level], allocate(), kCdxNone);
    if (levels_[level].node.count + 1 > cdx_interior_capacity(length_)) {
      uint32_t next = allocate();
      levels_[level].node.right = next;
      uint32_t previous = levels_[level].node.offset;
      if (!complete(level)) return false;
      start(levels_[level], next, previous);
    }
    levels_[level].node.insert(levels_[level].node.count, key, length_, recno, child);
    return true;
  }

  int length_;
  unsigned char pad_;
  uint32_t base_;
  int count_bits_;
  Leaf leaf_;
  std::vector<Level> levels_;  // interior levels from 1; level 0 is the leaf
  std::vector<unsigned char> image_;
};

void make_header(unsigned char* h, uint32_t root, int key_length, unsigned char options,
                 bool descending, const std::string& expression, const std::string& filter) {
  std::memset(h, 0, kCdxHeaderSize);
  put_le32(h + kCdxHdrRoot, root);
  put_le16(h + kCdxHdrKeyLength, static_cast<uint32_t>(key_length));
  h[kCdxHdrOptions] = options;
  h[kCdxHdrSignature] = 1;
  put_le16(h + 16, 0x0400);
  put_le16(h + 18, 0x0200);
  put_le16(h + kCdxHdrOrder, descending ? 1 : 0);
  put_le16(h + kCdxHdrKeyPoolLength, static_cast<uint32_t>(expression.size() + 1));
  put_le16(h + kCdxHdrForPoolLength, static_cast<uint32_t>(filter.size() + 1));
  put_le16(h + kCdxHdrKeyPoolLength2, static_cast<uint32_t>(expression.size() + 1));
  std::memcpy(h + kCdxHdrPool, expression.data(), expression.size());
  std::memcpy(h + kCdxHdrPool + expression.size() + 1, filter.data(), filter.size());
}

bool write_image(int fd, uint32_t base, const std::vector<unsigned char>& image) {
  for (size_t at = 0; at < image.size(); at += kWriteChunk) {
    size_t n = std::min(kWriteChunk, image.size() - at);
    if (file_write_at(fd, static_cast<int64_t>(base) + static_cast<int64_t>(at), image.data() + at, n) !=
        static_cast<int64_t>(n))
      return false;
  }
  return true;
}

// One pass over the table: every tag's entries into its sorter.
int collect(int area, std::vector<Prepared>& tags) {
  WorkArea* wa = table_area(area);
  int32_t count = table_record_count(area);
  if (!wa || count < 0) return -1;
  wa = table_area(area);
  const size_t length = wa->record_length;
  const size_t per_block = std::max<size_t>(1, kReadBlock / length);
  std::vector<unsigned char> block(per_block * length);
  unsigned char key[kCdxMaxKey];
  // Keys that are all character fields, with no FOR condition, come straight from the
  // records as read.
  bool straight = true;
  for (Prepared& p : tags) {
    p.sorter->reserve(static_cast<size_t>(count));
    if (p.direct_offset < 0 || p.for_code || p.spec.descending) straight = false;
  }
  int32_t recno = 1;
  while (recno <= count) {
    size_t n = std::min<size_t>(per_block, static_cast<size_t>(count - recno + 1));
    int64_t offset = static_cast<int64_t>(wa->header_length) +
                     static_cast<int64_t>(recno - 1) * static_cast<int64_t>(length);
    if (file_read_at(wa->handle, offset, block.data(), n * length) != static_cast<int64_t>(n * length))
      return fail("the table's records cannot be read");
    if (straight) {
      for (size_t i = 0; i < n; ++i, ++recno)
        for (Prepared& p : tags)
          if (!p.sorter->add(block.data() + i * length + p.direct_offset, static_cast<uint32_t>(recno)))
            return fail("the keys cannot be sorted");
      continue;
    }
    for (size_t i = 0; i < n; ++i, ++recno) {
      std::memcpy(wa->record, block.data() + i * length, length);
      wa->recno = recno;
      for (Prepared& p : tags) {
        if (p.for_code) {
          const unsigned char* v = expr_evaluate(p.for_code);
          if (!v || expr_type() != 'L') return fail("tag " + p.spec.name + ": the FOR condition failed");
          int16_t flag;
          std::memcpy(&flag, v, sizeof flag);
          if (!flag) continue;
        }
        if (p.direct_offset >= 0) {
          std::memcpy(key, wa->record + p.direct_offset, p.length);
        } else {
          const unsigned char* value = expr_evaluate(p.key_code);
          char type = value ? expr_type() : 0;
          if (type == 'F') type = 'N';
          if (!value || type != p.type || cdx_encode_value(type, value, expr_length(), p.length, key) != 0)
            return fail("tag " + p.spec.name + ": the key cannot be computed for record " + std::to_string(recno));
        }
        if (p.spec.descending)
          for (int b = 0; b < p.length; ++b) key[b] = static_cast<unsigned char>(~key[b]);
        if (!p.sorter->add(key, static_cast<uint32_t>(recno))) return fail("the keys cannot be sorted");
      }
      wa = table_area(area);
    }
  }
  return 0;
}

// Writes the whole file into fd. 0 or -1.
int build_into(int area, int fd, const std::string& directory, std::vector<Prepared>& tags) {
  size_t per_tag = std::max<size_t>(1 << 20, sort_budget / tags.size());
  for (Prepared& p : tags) p.sorter = std::make_unique<KeySorter>(p.length, per_tag, directory);
  if (collect(area, tags) != 0) return -1;
  uint32_t next = kCdxHeaderSize;
  for (Prepared& p : tags) {
    p.header_offset = next;
    next += kCdxHeaderSize;
  }
  // The tag directory: names in order, each naming its tag's header.
  std::vector<std::pair<std::string, uint32_t>> names;
  for (const Prepared& p : tags) {
    std::string padded = p.spec.name;
    padded.resize(kCdxTagNameLength, ' ');
    names.emplace_back(padded, p.header_offset);
  }
  std::sort(names.begin(), names.end());
  TreeWriter directory_writer(kCdxTagNameLength, ' ', next);
  for (const auto& [name, offset] : names)
    if (!directory_writer.add(reinterpret_cast<const unsigned char*>(name.data()), offset)) return -1;
  uint32_t directory_root = directory_writer.finish();
  if (directory_root == 0 || !write_image(fd, next, directory_writer.image())) return -1;
  next += static_cast<uint32_t>(directory_writer.image().size());
  std::vector<unsigned char> previous;
  unsigned char key[kCdxMaxKey];
  for (Prepared& p : tags) {
    if (!p.sorter->finish()) return fail("the keys cannot be sorted");
    TreeWriter writer(p.length, p.pad, next);
    previous.clear();
    uint32_t recno = 0;
    while (const unsigned char* e = p.sorter->next(&recno)) {
      std::memcpy(key, e, p.length);
      if (p.spec.descending)
        for (int b = 0; b < p.length; ++b) key[b] = static_cast<unsigned char>(~key[b]);
      if (p.spec.unique) {
        if (!previous.empty() && std::memcmp(previous.data(), key, p.length) == 0) continue;
        previous.assign(key, key + p.length);
      }
      if (!writer.add(key, recno)) return fail("tag " + p.spec.name + ": the tree cannot be written");
    }
    if (p.sorter->failed()) return fail("the sorted keys cannot be read back");
    p.root = writer.finish();
    if (p.root == 0 || !write_image(fd, next, writer.image())) return -1;
    if (static_cast<uint64_t>(next) + writer.image().size() > 0xFFFFF000u)
      return fail("the index would pass its largest size");
    next += static_cast<uint32_t>(writer.image().size());
    p.sorter.reset();
  }
  // The headers come last.
  unsigned char header[kCdxHeaderSize];
  for (const Prepared& p : tags) {
    unsigned char options = kCdxCompact | kCdxCompound;
    if (p.spec.unique) options |= kCdxUnique;
    if (!p.spec.filter.empty()) options |= kCdxHasFor;
    make_header(header, p.root, p.length, options, p.spec.descending, p.spec.expression, p.spec.filter);
    if (file_write_at(fd, p.header_offset, header, kCdxHeaderSize) != kCdxHeaderSize) return -1;
  }
  make_header(header, directory_root, kCdxTagNameLength, kCdxCompact | kCdxCompound | kCdxDirectory,
              false, "", "");
  if (file_write_at(fd, 0, header, kCdxHeaderSize) != kCdxHeaderSize) return -1;
  if (file_sync(fd) != 0) return -1;
  return 0;
}

// Builds the file at `path` from the tags, through a work file renamed over it.
int build_file(int area, const std::string& path, std::vector<Prepared>& tags) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  if (table_lock(area, -1, true) != kLockGranted) return fail("the table cannot be locked");
  wa = table_area(area);
  const int32_t saved_recno = wa->recno;
  std::string directory = directory_of(path);
  std::string work;
  int fd = work_file_create(directory, "CX", &work);
  int rc = fd < 0 ? -1 : build_into(area, fd, directory, tags);
  if (rc == 0) {
    if (file_exists(path))
      file_copy_permissions(path, work);
    else
      file_give_new_file_permissions(work);
  }
  if (rc == 0 && file_rename(work, path) != 0) rc = -1;
  if (rc == 0) directory_sync(directory);
  if (fd >= 0) file_close(fd);
  if (rc != 0 && fd >= 0) file_delete(work);
  wa = table_area(area);
  std::memset(wa->record, ' ', wa->record_length);
  wa->recno = saved_recno;
  if (saved_recno > 0) table_go(area, saved_recno);
  return rc;
}

std::string cdx_path_of(const std::string& name) {
  return resolve_name_case(name_with_extension(name, ".CDX"));
}

}  // namespace

void cdx_set_sort_budget(size_t bytes) { sort_budget = bytes; }

int cdx_check_key_expression(int area, const std::string& expression) {
  if (!table_area(area)) return -1;
  unsigned char* code = nullptr;
  char type = 0;
  int length = 0;
  std::string why;
  int rc = key_form(area, expression, &code, &type, &length, &why);
  expr_free(code);
  return rc == 0 ? 0 : fail(why);
}

int cdx_check_for_expression(int area, const std::string& filter) {
  if (!table_area(area)) return -1;
  unsigned char* code = nullptr;
  std::string why;
  int rc = for_form(area, filter, &code, &why);
  expr_free(code);
  return rc == 0 ? 0 : fail(why);
}

int cdx_create(const std::string& name, const std::vector<CdxTagSpec>& specs, bool must_be_new) {
  int area = engine().selected_area;
  if (!table_area(area)) return -1;
  std::string path = cdx_path_of(name);
  int existing = cdx_find(path);
  if (existing >= 0) {
    if (must_be_new) return fail("the index " + path + " is open");
    if (cdx_close(existing) != 0) return -1;
  }
  if (must_be_new && file_exists(path)) return fail("the index " + path + " exists");
  std::vector<Prepared> tags;
  if (prepare(area, specs, tags) != 0) return -1;
  int rc = build_file(area, path, tags);
  engine().selected_area = area;
  if (rc != 0) return -1;
  return cdx_open_path(path, area);
}

int cdx_reindex(int file) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  int area = f->area;
  std::vector<CdxTagSpec> specs;
  for (int tag : f->state->tags) {
    if (!cdx_tag_evaluable(tag))
      return fail(std::string("tag ") + cdx_tag_raw(tag)->name + ": its keys cannot be computed here");
    specs.push_back(cdx_tag_spec(tag));
  }
  std::vector<Prepared> tags;
  if (prepare(area, specs, tags) != 0) return -1;
  cdx_forget_entry_counts(file);
  cdx_flush(file);
  std::string path = cdx_file(file)->name;
  int remembered = engine().selected_area;
  int rc = build_file(area, path, tags);
  engine().selected_area = remembered;
  if (rc != 0) return -1;
  return cdx_reload(file);
}

}  // namespace kovu
