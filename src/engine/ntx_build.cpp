// Building NTX indexes from every record of their table: keys computed, sorted in
// memory in runs that spill to a temporary file when the sort budget is full, merged,
// and written bottom-up in one sequential pass from offset 1024, the root last.
//
// Memory: the sort takes at most the sort budget (entries of key size + 4 bytes plus
// two 16-byte sort records each), whatever the table's size; a larger table spills runs
// of that size to a work file beside the index ("D3" work file, platform/work_file.h)
// and the merge divides the same budget among the runs' read buffers.
//
// Replacement: the tree is written into a new work file beside the index ("NX"),
// completed there (header, pending entry, key count checked), synced, and only then
// renamed over the index. A build that fails, and a process killed during one, leave the
// old file exactly as it was; the leftovers of a killed build are work files that the
// sweep removes.
//
// Order: keys ascend by unsigned bytes; equal keys ascend by record number (each run
// is sorted that way and the merge prefers the earlier run, which holds the lower
// record numbers), so a rebuilt index and one grown by appends agree.
//
// The tree writer keeps one page per level. Every page but the last of its level is
// full; when the last key went up as a separator, it is taken out again and added
// after the build with ntx_add_key (the pending entry), so no page stays empty.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

#include "base/owned_buffer.h"
#include "base/text_routines.h"
#include "engine/expr.h"
#include "engine/lock_wait.h"
#include "engine/ntx_change.h"
#include "engine/ntx_format.h"
#include "engine/ntx_key.h"
#include "engine/ntx_page_cache.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/file_replace.h"
#include "platform/file_share.h"
#include "platform/work_file.h"

namespace kovu {

namespace {

size_t sort_budget = kNtxDefaultSortBudget;

// The smallest budget still worth sorting with: a few entries per run.
constexpr size_t kMinimumBudget = 4096;
constexpr size_t kReadBlock = 256 * 1024;
constexpr int kWriteBatchPages = 64;

int case_blind_equal(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (text_upper(*a) != text_upper(*b))
      return 0;
  return *a == *b;
}

bool identifier_char(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '\\' || c == '_';
}

// Key size and decimals of a numeric key from the fields its expression names.
void numeric_parameters(const WorkArea* wa, const char* text, int* size, int* decimals) {
  int width = 0, dec = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if (!identifier_char(*p)) {
      ++p;
      continue;
    }
    char word[21];
    int n = 0;
    while (identifier_char(*p)) {
      if (n < 20) word[n++] = static_cast<char>(*p);
      ++p;
    }
    word[n] = 0;
    for (int i = 0; i < wa->field_count; ++i) {
      const FieldDesc& f = wa->fields[i];
      if (!case_blind_equal(f.name, word)) continue;
      int w = f.length - (f.decimals > 0 ? f.decimals + 1 : 0);
      width = std::max(width, w);
      dec = std::max<int>(dec, f.decimals);
      break;
    }
  }
  *decimals = dec;
  *size = width + (dec > 0 ? dec + 1 : 0);
}

// Sets the header's key parameters. 0, or -1 when the key cannot be an NTX key (the
// reason noted).
int set_key_parameters(IndexHandle* ix, WorkArea* wa) {
  int blank_length = 0;
  if (ntx_compile_key(ix, &blank_length) != 0) return -1;
  int size = 0, decimals = 0;
  if (ix->key_type == 'D') {
    size = 8;
  } else if (ix->key_type == 'C') {
    size = blank_length;
    // A key whose length varies keeps the key size its file has (the other program
    // that reads it set it so), when that size can be a key's; a new index takes it
    // from the blank record.
    int kept = hdr_key_size(ix);
    if (expr_width_varies(ix->key_code) && kept >= 1 && kept <= kNtxMaxKeySize &&
        ntx_half_page(kept) >= 1)
      size = kept;
  } else {
    numeric_parameters(wa, hdr_expression(ix), &size, &decimals);
  }
  if (size < 1) {
    failure_note(ix->key_type == 'N' ? "a numeric key needs a numeric field in its expression"
                                     : "the key expression gives an empty key");
    return -1;
  }
  if (size > kNtxMaxKeySize) {
    failure_note("a key of " + std::to_string(size) + " bytes is longer than the " +
                 std::to_string(kNtxMaxKeySize) + " an index can hold");
    return -1;
  }
  int half = ntx_half_page(size);
  if (half < 1) {
    failure_note("a key of " + std::to_string(size) + " bytes leaves room for fewer than two in a page");
    return -1;
  }
  bool foreign_mark = ix->unique_mark[0] != 0 || ix->unique_mark[1] != 0;
  put_le16(ix->header, ix->unique && !foreign_mark ? kNtxUniqueSignature : kNtxSignature);
  put_le16(ix->header + 2, static_cast<uint16_t>(ix->seen_version + 1));
  put_le32(ix->header + 4, 0);
  put_le32(ix->header + 8, 0);
  put_le16(ix->header + 12, static_cast<uint32_t>(size + 8));
  put_le16(ix->header + 14, static_cast<uint32_t>(size));
  put_le16(ix->header + 16, static_cast<uint32_t>(decimals));
  put_le16(ix->header + 18, static_cast<uint32_t>(2 * half));
  put_le16(ix->header + 20, static_cast<uint32_t>(half));
  return 0;
}

struct SortRecord {
  uint64_t prefix;  // 8 key bytes, big-endian, so integers compare as keys: the first
                    // 8, then, while a run of equal ones is sorted, the next 8
  uint32_t index;   // entry number in the run buffer
  uint32_t recno;
};

// The sorted runs and their merge.
class Sorter {
 public:
  Sorter(int key_size, std::string directory) : key_size_(key_size), dir_(std::move(directory)) {
    entry_ = key_size + 4;
    size_t budget = std::max(sort_budget, kMinimumBudget);
    capacity_ = std::max<size_t>(2, budget / (entry_ + 2 * sizeof(SortRecord)));
  }
  ~Sorter() { discard(); }

  bool start() {
    entries_ = owned_array<unsigned char>(capacity_ * entry_);
    order_ = owned_array<SortRecord>(capacity_);
    spare_ = owned_array<SortRecord>(capacity_);
    return entries_ && order_ && spare_;
  }

  bool add(const unsigned char* key, int32_t recno) {
    if (count_ == capacity_ && !spill()) return false;
    unsigned char* e = entries_.get() + count_ * entry_;
    std::memcpy(e, key, key_size_);
    put_le32(e + key_size_, static_cast<uint32_t>(recno));
    SortRecord& s = order_[count_];
    uint64_t prefix = 0;
    for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < key_size_ ? key[i] : 0);
    s.prefix = prefix;
    s.index = static_cast<uint32_t>(count_);
    s.recno = static_cast<uint32_t>(recno);
    ++count_;
    return true;
  }

  // After the last add: sorts what is left and prepares the merge.
  bool finish() {
    sort_buffer();
    if (fd_ < 0) return true;
    if (count_ > 0 && !spill()) return false;
    order_.reset();
    spare_.reset();
    // The run buffers share the entry buffer.
    size_t runs = run_starts_.size();
    share_ = std::max<size_t>(1, capacity_ / runs);
    if (share_ * runs > capacity_) {
      entries_ = owned_array<unsigned char>(share_ * runs * entry_);
      if (!entries_) return false;
    }
    runs_.resize(runs);
    for (size_t j = 0; j < runs; ++j) {
      Run& r = runs_[j];
      r.next = run_starts_[j];
      r.end = j + 1 < runs ? run_starts_[j + 1] : file_end_;
      r.buffer = entries_.get() + j * share_ * entry_;
      if (!load(r)) return false;
      if (r.pos < r.loaded) heap_.push(static_cast<int>(j));
    }
    return true;
  }

  // The next entry in order, or nullptr at the end (failed set on a read error).
  const unsigned char* next() {
    if (fd_ < 0) {
      if (emitted_ >= count_) return nullptr;
      // The entries are read in key order, all over the buffer: fetch ahead.
      if (emitted_ + 16 < count_)
        __builtin_prefetch(entries_.get() + static_cast<size_t>(order_[emitted_ + 16].index) * entry_);
      return entries_.get() + static_cast<size_t>(order_[emitted_++].index) * entry_;
    }
    if (last_run_ >= 0) {
      Run& r = runs_[last_run_];
      ++r.pos;
      if (r.pos >= r.loaded && !load(r)) {
        failed_ = true;
        return nullptr;
      }
      if (r.pos < r.loaded) heap_.push(last_run_);
      last_run_ = -1;
    }
    if (heap_.empty()) return nullptr;
    last_run_ = heap_.top();
    heap_.pop();
    Run& r = runs_[last_run_];
    return r.buffer + r.pos * entry_;
  }

  bool failed() const { return failed_; }

  // Closes and deletes the temporary file; false when it cannot be deleted.
  bool discard() {
    bool ok = true;
    if (fd_ >= 0) {
      file_close(fd_);
      fd_ = -1;
      ok = file_delete(temp_path_) == 0;
    }
    entries_.reset();
    order_.reset();
    spare_.reset();
    return ok;
  }

 private:
  struct Run {
    unsigned char* buffer = nullptr;
    size_t pos = 0, loaded = 0;
    int64_t next = 0, end = 0;
  };
  struct RunOrder {
    const Sorter* s;
    bool operator()(int a, int b) const {  // true when a comes after b
      const Run& ra = s->runs_[a];
      const Run& rb = s->runs_[b];
      int c = std::memcmp(ra.buffer + ra.pos * s->entry_, rb.buffer + rb.pos * s->entry_,
                          s->key_size_);
      return c != 0 ? c > 0 : a > b;
    }
  };

  // Radix passes over the 8-byte prefix (a pass is skipped when every entry has the
  // same byte there); each run of equal prefixes is then put in order by the next 8 key
  // bytes the same way, and so on, so that keys sharing a long beginning (names after
  // one title, codes of one series) are never compared from their first byte; small
  // runs, and what is left after the last key byte, go by comparison (the rest of the
  // key, then the record number).
  void sort_buffer() {
    if (count_ < 2) return;
    radix_by_prefix(order_.get(), spare_.get(), count_);
    sort_equal_prefixes(order_.get(), spare_.get(), count_, 8);
  }

  // Sorts a[0..n) by its prefix field, `spare` as room for as many records.
  static void radix_by_prefix(SortRecord* a, SortRecord* spare, size_t n) {
    SortRecord* from = a;
    SortRecord* to = spare;
    for (int shift = 0; shift < 64; shift += 8) {
      size_t counts[256] = {};
      for (size_t i = 0; i < n; ++i) ++counts[(from[i].prefix >> shift) & 0xFF];
      if (counts[(from[0].prefix >> shift) & 0xFF] == n) continue;
      size_t sum = 0;
      for (size_t& c : counts) {
        size_t k = c;
        c = sum;
        sum += k;
      }
      for (size_t i = 0; i < n; ++i) to[counts[(from[i].prefix >> shift) & 0xFF]++] = from[i];
      std::swap(from, to);
    }
    if (from != a) std::memcpy(a, from, n * sizeof(SortRecord));
  }

  // a[0..n) is in order by its first `depth` key bytes (each record's prefix holds the
  // 8 before `depth`): every run of equal prefixes is put in order by the rest.
  void sort_equal_prefixes(SortRecord* a, SortRecord* spare, size_t n, int depth) {
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      while (j < n && a[j].prefix == a[i].prefix) ++j;
      if (j - i > 1) sort_rest(a + i, spare + i, j - i, depth);
      i = j;
    }
  }

  // a[0..n) shares its first `depth` key bytes: sorts it by the rest and the record number.
  void sort_rest(SortRecord* a, SortRecord* spare, size_t n, int depth) {
    const unsigned char* base = entries_.get();
    const size_t entry = entry_;
    const int key_size = key_size_;
    if (depth >= key_size) {
      std::sort(a, a + n, [](const SortRecord& x, const SortRecord& y) { return x.recno < y.recno; });
      return;
    }
    if (n <= 48) {
      auto rest_then_recno = [base, entry, key_size, depth](const SortRecord& x, const SortRecord& y) {
        int c = std::memcmp(base + x.index * entry + depth, base + y.index * entry + depth,
                            key_size - depth);
        return c != 0 ? c < 0 : x.recno < y.recno;
      };
      std::sort(a, a + n, rest_then_recno);
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const unsigned char* key = base + a[i].index * entry;
      uint64_t prefix = 0;
      for (int b = depth; b < depth + 8; ++b) prefix = (prefix << 8) | (b < key_size ? key[b] : 0);
      a[i].prefix = prefix;
    }
    radix_by_prefix(a, spare, n);
    sort_equal_prefixes(a, spare, n, depth + 8);
  }

  bool spill() {
    if (fd_ < 0) {
      fd_ = work_file_create(dir_, "D3", &temp_path_);
      if (fd_ < 0) return false;
    }
    sort_buffer();
    run_starts_.push_back(file_end_);
    std::vector<unsigned char> out;
    out.reserve(std::min<size_t>(count_, 4096) * entry_);
    for (size_t i = 0; i < count_; ++i) {
      if (i + 16 < count_)
        __builtin_prefetch(entries_.get() + static_cast<size_t>(order_[i + 16].index) * entry_);
      const unsigned char* e = entries_.get() + static_cast<size_t>(order_[i].index) * entry_;
      out.insert(out.end(), e, e + entry_);
      if (out.size() >= 4096 * entry_ || i + 1 == count_) {
        if (file_write_at(fd_, file_end_, out.data(), out.size()) !=
            static_cast<int64_t>(out.size()))
          return false;
        file_end_ += static_cast<int64_t>(out.size());
        out.clear();
      }
    }
    count_ = 0;
    return true;
  }

  bool load(Run& r) {
    r.pos = r.loaded = 0;
    if (r.next >= r.end) return true;
    int64_t bytes = std::min<int64_t>(r.end - r.next, static_cast<int64_t>(share_ * entry_));
    if (file_read_at(fd_, r.next, r.buffer, static_cast<size_t>(bytes)) != bytes) return false;
    r.next += bytes;
    r.loaded = static_cast<size_t>(bytes) / entry_;
    return true;
  }

  int key_size_;
  size_t entry_;
  size_t capacity_;
  std::string dir_;
  OwnedArray<unsigned char> entries_;
  OwnedArray<SortRecord> order_;
  OwnedArray<SortRecord> spare_;  // the radix passes' second array
  size_t count_ = 0, emitted_ = 0;
  int fd_ = -1;
  std::string temp_path_;
  int64_t file_end_ = 0;
  std::vector<int64_t> run_starts_;
  std::vector<Run> runs_;
  size_t share_ = 1;
  std::priority_queue<int, std::vector<int>, RunOrder> heap_{RunOrder{this}};
  int last_run_ = -1;
  bool failed_ = false;
};

// The bottom-up tree writer.
class TreeWriter {
 public:
  TreeWriter(int fd, int max, int item_size) : fd_(fd), max_(max), item_size_(item_size) {}

  bool add(const unsigned char* key, int key_size, int32_t recno) {
    unsigned char item[8 + kNtxMaxKeySize];
    put_le32(item, 0);
    put_le32(item + 4, static_cast<uint32_t>(recno));
    std::memcpy(item + 8, key, key_size);
    return add_at(0, item);
  }

  // Writes the unfinished pages; the last written is the root.
  bool finish(unsigned char* pending, bool* has_pending) {
    *has_pending = false;
    if (levels_.empty()) {
      levels_.emplace_back();
      page_setup(levels_[0].data(), max_, item_size_);
      return write_page(levels_[0].data()) && flush();
    }
    size_t start = 0;
    if (page_count(levels_[0].data()) == 0) {
      size_t l = 1;
      while (l < levels_.size() && page_count(levels_[l].data()) == 0) ++l;
      if (l < levels_.size()) {
        unsigned char* page = levels_[l].data();
        int n = page_count(page);
        std::memcpy(pending, page_item(page, n - 1), item_size_);
        *has_pending = true;
        // Its child (the page written last) becomes the right-most child below.
        page_set_count(page, n - 1);
        start = n - 1 == 0 ? l + 1 : l;
      }
    }
    for (size_t l = start; l < levels_.size(); ++l) {
      unsigned char* page = levels_[l].data();
      int n = page_count(page);
      if (n == 0 && !(l == 0 && start == 0)) continue;
      if (l > 0) put_le32(page_item(page, n), last_written_);
      if (!write_page(page)) return false;
    }
    return flush();
  }

  uint32_t root() const { return last_written_; }

 private:
  bool add_at(size_t level, unsigned char* item) {
    if (level >= levels_.size()) {
      if (level >= static_cast<size_t>(kNtxMaxDepth)) return false;
      levels_.emplace_back();
      page_setup(levels_[level].data(), max_, item_size_);
    }
    unsigned char* page = levels_[level].data();
    int n = page_count(page);
    if (n < max_) {
      std::memcpy(page_item(page, n), item, item_size_);
      page_set_count(page, n + 1);
      return true;
    }
    std::memcpy(page_item(page, n), item, 4);  // right-most child
    if (!write_page(page)) return false;
    put_le32(item, last_written_);
    page_setup(levels_[level].data(), max_, item_size_);
    return add_at(level + 1, item);
  }

  bool write_page(const unsigned char* page) {
    if (position_ > 0xFFFFF000u) return false;
    batch_.insert(batch_.end(), page, page + kNtxPageSize);
    last_written_ = position_;
    position_ += kNtxPageSize;
    if (batch_.size() >= static_cast<size_t>(kWriteBatchPages) * kNtxPageSize) return flush();
    return true;
  }

  bool flush() {
    if (batch_.empty()) return true;
    bool ok = file_write_at(fd_, batch_start_, batch_.data(), batch_.size()) ==
              static_cast<int64_t>(batch_.size());
    batch_start_ += static_cast<int64_t>(batch_.size());
    batch_.clear();
    return ok;
  }

  int fd_;
  int max_;
  int item_size_;
  std::vector<std::array<unsigned char, kNtxPageSize>> levels_;
  std::vector<unsigned char> batch_;
  int64_t batch_start_ = kNtxPageSize;
  uint32_t position_ = kNtxPageSize;
  uint32_t last_written_ = 0;
};

// Reads every record into the area's record buffer and hands its key to the sorter.
int collect_keys(IndexHandle* ix, int area, WorkArea* wa, Sorter& sorter) {
  int32_t count = table_record_count(area);
  if (count < 0) return -1;
  const size_t length = wa->record_length;
  const size_t per_block = std::max<size_t>(1, kReadBlock / length);
  std::vector<unsigned char> block(per_block * length);
  unsigned char key[kNtxMaxKeySize];
  int32_t recno = 1;
  while (recno <= count) {
    size_t n = std::min<size_t>(per_block, static_cast<size_t>(count - recno + 1));
    int64_t offset = static_cast<int64_t>(wa->header_length) +
                     static_cast<int64_t>(recno - 1) * static_cast<int64_t>(length);
    if (file_read_at(wa->handle, offset, block.data(), n * length) !=
        static_cast<int64_t>(n * length))
      return -1;
    for (size_t i = 0; i < n; ++i, ++recno) {
      std::memcpy(wa->record, block.data() + i * length, length);
      wa->recno = recno;
      if (ntx_evaluate_key(ix, key) != 0) {
        failure_note("the key cannot be computed for record " + std::to_string(recno));
        return -1;
      }
      if (!sorter.add(key, recno)) return -1;
    }
  }
  return 0;
}

// A key as a user would read it in a message: a number decoded, trailing blanks dropped.
std::string shown_key(const IndexHandle* ix, const unsigned char* key) {
  std::string text(reinterpret_cast<const char*>(key), static_cast<size_t>(hdr_key_size(ix)));
  if (ix->key_type == 'N') {
    bool negative = !text.empty() && static_cast<unsigned char>(text[0]) < '0';
    if (negative)
      for (char& c : text) c = static_cast<char>(92 - static_cast<unsigned char>(c));
    size_t digits = text.find_first_not_of('0');
    if (digits == std::string::npos) digits = text.size() - 1;
    if (digits > 0 && text[digits] == '.') --digits;
    std::string number = negative ? "-" : "";
    number.append(text, digits, std::string::npos);
    text.swap(number);
  }
  return text_trim_right(text);
}

// Writes the built tree's last steps into the work file: its header page and the
// pending entry (added through the tree code, pointed at the work file for the time).
int finish_work_file(int handle, int work, uint32_t root, const unsigned char* pending,
                     bool has_pending) {
  IndexHandle* ix = ntx_handle(handle);
  put_le32(ix->header + 4, root);
  put_le32(ix->header + 8, 0);
  unsigned char page0[kNtxPageSize] = {};
  std::memcpy(page0, ix->header, kNtxHeaderBytes);
  if (ix->unique) std::memcpy(page0 + kNtxHeaderBytes, ix->unique_mark, 2);
  if (file_write_at(work, 0, page0, kNtxPageSize) != kNtxPageSize) return -1;
  ix->seen_version = hdr_version(ix);
  if (!has_pending) return 0;
  const int old_fd = ix->handle;
  const int16_t was_locked = ix->locked;
  ix->handle = work;
  ix->building = true;
  ix->locked = true;  // the work file is this build's alone
  ix->file_end = 0;
  int rc = ntx_add_key(handle, pending + 8, item_recno(pending)) == 0 ? 0 : -1;
  if (rc == 0) rc = cache_write_dirty(handle);
  if (rc == 0 && file_write_at(work, 0, ix->header, kNtxHeaderBytes) != kNtxHeaderBytes) rc = -1;
  ix->seen_version = hdr_version(ix);
  cache_drop(handle, false);
  ix->handle = old_fd;
  ix->building = false;
  ix->locked = was_locked;
  ix->file_end = 0;
  return rc;
}

// Puts the finished work file in the index's place and makes the handle use it.
int replace_index_file(int handle, int work, const std::string& work_path,
                       const std::string& target) {
  IndexHandle* ix = ntx_handle(handle);
  const bool existing = ix->handle >= 0;
  if (file_sync(work) != 0) return -1;
  if (existing ? file_copy_permissions(target, work_path) != 0
               : file_give_new_file_permissions(work_path) != 0)
    return -1;
  if (file_rename(work_path, target) != 0) return -1;
  directory_sync(directory_of(target));
  // From here on the new file is the index, whatever else fails.
  if (existing) {
    if (ix->locked) unlock_region(ix->handle, kLockBase, 1);
    file_close(ix->handle);
  }
  ix->locked = false;
  file_close(work);
  bool read_only = false;
  ix->handle = file_open_shared(ix->name, kOpenExisting, &read_only);
  ix->read_only = read_only;
  if (ix->handle < 0) {
    ntx_mark_damaged(handle, kNtxBroken,
                     "the rebuilt " + ntx_short_name(ix) + " cannot be opened again");
    return -1;
  }
  // The new file takes the share form the handle held on the old one; another program
  // that opened it in the moment since the rename keeps it only shared.
  if (ix->exclusive_depth > 0 ? file_share_exclusive(ix->handle) != kLockGranted
                              : file_share_open(ix->handle) != kLockGranted)
    file_share_open(ix->handle);
  FileIdentity id;
  if (file_identity(ix->handle, &id)) {
    ix->file_device = id.device;
    ix->file_inode = id.inode;
  }
  return 0;
}

int build_one(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  int area = ix->area;
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  engine().selected_area = area;
  if (ix->read_only) {
    failure_note(ntx_short_name(ix) + " may only be read");
    return -1;
  }
  const bool existing = ix->handle >= 0;
  // Other runs of this program keep out of the old file meanwhile; its header is not
  // trusted (it may be damaged, or the file new).
  if (existing && !ix->locked) {
    if (lock_region_for(ix->handle, kLockBase, 1, true, LockSubject{kSubjectIndex, ix->name}) != kLockGranted)
      return -1;
    ix->locked = true;
  }
  if (existing) {
    unsigned char head[kNtxHeaderBytes];
    if (file_read_at(ix->handle, 0, head, kNtxHeaderBytes) == kNtxHeaderBytes &&
        ntx_header_valid(head) == 0)
      ix->seen_version = get_le16(head + 2);
  }
  cache_drop(handle, false);
  ix->reposition = 0;
  ix->changing = false;

  unsigned char old_header[kNtxHeaderBytes];
  std::memcpy(old_header, ix->header, kNtxHeaderBytes);
  const uint16_t old_seen = ix->seen_version;
  int work = -1;
  std::string work_path;
  // Every failure puts the handle back as it was; the old file was never touched.
  auto fail = [&]() {
    std::string why = failure_reason();
    if (work >= 0) {
      file_close(work);
      file_delete(work_path);
    }
    cache_drop(handle, false);
    std::memcpy(ix->header, old_header, kNtxHeaderBytes);
    ix->seen_version = old_seen;
    ix->file_end = 0;
    if (!why.empty()) failure_note(why);
    return -1;
  };

  if (set_key_parameters(ix, wa) != 0) return fail();
  const int key_size = hdr_key_size(ix);
  const int max = hdr_max_keys(ix), item_size = hdr_item_size(ix);
  const std::string target = existing ? file_real_path(ix->name) : ix->name;
  const std::string directory = directory_of(target);

  Sorter sorter(key_size, directory);
  if (!sorter.start()) {
    failure_note("there is not enough memory to sort the keys");
    return fail();
  }
  if (collect_keys(ix, area, wa, sorter) != 0 || !sorter.finish()) {
    sorter.discard();
    return fail();
  }
  work = work_file_create(directory, "NX", &work_path);
  if (work < 0) {
    sorter.discard();
    return fail();
  }
  TreeWriter writer(work, max, item_size);
  int64_t written = 0;
  std::vector<unsigned char> previous;
  int32_t previous_recno = 0;
  bool ok = true;
  while (const unsigned char* e = sorter.next()) {
    int32_t recno = static_cast<int32_t>(get_le32(e + key_size));
    if (ix->unique) {
      if (!previous.empty() && std::memcmp(previous.data(), e, key_size) == 0) {
        failure_note("records " + std::to_string(std::min(previous_recno, recno)) + " and " +
                     std::to_string(std::max(previous_recno, recno)) + " have the same key " +
                     shown_key(ix, e) + ", which a unique index holds once");
        ok = false;
        break;
      }
      previous.assign(e, e + key_size);
      previous_recno = recno;
    }
    ++written;
    if (!writer.add(e, key_size, recno)) {
      ok = false;
      break;
    }
  }
  if (sorter.failed()) ok = false;
  unsigned char pending[8 + kNtxMaxKeySize];
  bool has_pending = false;
  if (ok) ok = writer.finish(pending, &has_pending);
  if (!sorter.discard()) ok = false;
  if (!ok) return fail();
  int32_t records = table_record_count(area);
  if (!ix->unique && written != records) {
    failure_note("the index would hold " + std::to_string(written) + " keys for " +
                 std::to_string(records) + " records");
    return fail();
  }
  if (finish_work_file(handle, work, writer.root(), pending, has_pending) != 0) return fail();
  if (replace_index_file(handle, work, work_path, target) != 0) {
    if (ix->handle < 0 || ix->damaged) return -1;  // the new file is in place already
    return fail();
  }
  work = -1;
  ix->seen_version = hdr_version(ix);
  ix->file_end = 0;
  ntx_mark_sound(handle);
  ntx_marker_clear(ix);
  return 0;
}

}  // namespace

void ntx_set_sort_budget(size_t bytes) { sort_budget = bytes; }
size_t ntx_sort_budget() { return sort_budget; }

namespace {

int rebuild_exclusively(int handle, int area);

}  // namespace

int ntx_reindex(int handle) {
  int remembered = engine().selected_area;
  int area = remembered;
  if (handle >= 0) {
    IndexHandle* ix = ntx_handle(handle);
    if (!ix) return -1;
    area = ix->area;
  }
  if (!table_area(area)) return -1;
  // The files are replaced by new ones: not while another program reads them (it would
  // go on reading the old file).
  LockResult exclusive =
      handle >= 0 ? ntx_exclusive_begin(handle) : ntx_exclusive_all(area, true);
  if (exclusive != kLockGranted) return exclusive;
  int result = rebuild_exclusively(handle, area);
  if (handle >= 0 ? ntx_exclusive_end(handle) != 0 : ntx_exclusive_all(area, false) != 0)
    result = -1;
  engine().selected_area = remembered;
  return result;
}

namespace {

int rebuild_exclusively(int handle, int area) {
  int remembered = engine().selected_area;
  // Every cached page of every index goes, so the whole pool is free for the build
  // (whatever an index has to write first is written, in its own order).
  int capacity = pool_capacity(engine().index_handles);
  for (int s = 0; s < capacity; ++s) {
    if (!ntx_handle(s)) continue;
    if (ntx_flush(s) != 0 && !ntx_handle(s)->damaged) return -1;
    cache_drop(s, false);
  }
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  if (table_lock(area, -1, true) != kLockGranted) return -1;
  const int32_t saved_recno = wa->recno;
  int result = 0;
  if (handle >= 0) {
    if (build_one(handle) != 0) result = -1;
    if (ntx_flush(handle) != 0) result = -1;
  } else {
    for (int s = table_area(area)->first_index; s >= 0; s = ntx_handle_raw(s)->links.prev) {
      if (build_one(s) != 0) result = -1;
      if (ntx_flush(s) != 0) result = -1;
    }
  }
  // The build used the record buffer: the current record is read back (blank when
  // there was none), so the area's position and its buffer agree again.
  wa = table_area(area);
  std::memset(wa->record, ' ', wa->record_length);
  wa->recno = saved_recno;
  if (saved_recno > 0) table_go(area, saved_recno);
  engine().selected_area = remembered;
  return result;
}

}  // namespace

}  // namespace kovu
