// The build sorter. See key_sort.h.
//
// The held entries are sorted where they lie by a most-significant-byte-first radix
// sort that moves whole entries: a counting pass on one byte scatters them into the
// second buffer by that byte and they are copied back, then each group of equal bytes
// is sorted the same way on the next byte; small groups are finished by insertion.
// Every entry ends up in order in memory, so reading them out (or spilling them) goes
// front to back. The merge of spilled runs keeps a heap of runs by their current
// entries, compared by their first eight bytes first.
#include "engine/key_sort.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "platform/file_io.h"
#include "platform/work_file.h"

namespace kovu {

namespace {
constexpr size_t kMinimumEntries = 64;
constexpr size_t kWriteChunk = 1 << 20;
constexpr size_t kInsertionLimit = 24;
}  // namespace

KeySorter::KeySorter(int key_size, size_t budget, std::string directory)
    : key_size_(key_size), directory_(std::move(directory)) {
  entry_ = static_cast<size_t>(key_size) + 4;
  // Each held entry costs its bytes twice: the entries and the sort's second buffer.
  capacity_ = std::max(kMinimumEntries, budget / (2 * entry_));
}

KeySorter::~KeySorter() {
  if (fd_ >= 0) {
    file_close(fd_);
    file_delete(path_);
  }
}

void KeySorter::reserve(size_t entries) {
  size_t n = std::min(capacity_, entries);
  if (entries_.size() < n * entry_) entries_.resize(n * entry_);
}

bool KeySorter::add(const unsigned char* key, uint32_t recno) {
  if (held_ == capacity_ && !spill()) return false;
  if (entries_.size() < (held_ + 1) * entry_)
    entries_.resize(std::min(capacity_, std::max<size_t>(held_ * 2, 1024)) * entry_);
  unsigned char* e = entries_.data() + held_ * entry_;
  std::memcpy(e, key, key_size_);
  put_be32(e + key_size_, recno);
  ++held_;
  ++total_;
  return true;
}

void KeySorter::radix(unsigned char* data, unsigned char* scratch, size_t n, size_t depth) {
  const size_t entry = entry_;
  while (n > kInsertionLimit && depth < entry) {
    size_t counts[256] = {};
    for (size_t i = 0; i < n; ++i) ++counts[data[i * entry + depth]];
    unsigned char first = data[depth];
    if (counts[first] == n) {  // every entry has this byte: on to the next one
      ++depth;
      continue;
    }
    size_t starts[256];
    size_t sum = 0;
    for (int c = 0; c < 256; ++c) {
      starts[c] = sum;
      sum += counts[c];
    }
    size_t place[256];
    std::memcpy(place, starts, sizeof place);
    for (size_t i = 0; i < n; ++i) {
      const unsigned char* e = data + i * entry;
      std::memcpy(scratch + place[e[depth]]++ * entry, e, entry);
    }
    std::memcpy(data, scratch, n * entry);
    for (int c = 0; c < 256; ++c)
      if (counts[c] > 1) radix(data + starts[c] * entry, scratch, counts[c], depth + 1);
    return;
  }
  if (depth >= entry || n < 2) return;
  // Insertion sort of a small group on the bytes from `depth`.
  unsigned char held[4 + 256];
  for (size_t i = 1; i < n; ++i) {
    unsigned char* e = data + i * entry;
    if (std::memcmp(e - entry + depth, e + depth, entry - depth) <= 0) continue;
    std::memcpy(held, e, entry);
    size_t j = i;
    while (j > 0 && std::memcmp(data + (j - 1) * entry + depth, held + depth, entry - depth) > 0) {
      std::memcpy(data + j * entry, data + (j - 1) * entry, entry);
      --j;
    }
    std::memcpy(data + j * entry, held, entry);
  }
}

void KeySorter::sort_held() {
  if (held_ < 2) return;
  scratch_.resize(held_ * entry_);
  radix(entries_.data(), scratch_.data(), held_, 0);
}

// Sorts what is held and writes it to the work file as the next run.
bool KeySorter::spill() {
  if (fd_ < 0) {
    fd_ = work_file_create(directory_, "KS", &path_);
    if (fd_ < 0) return false;
  }
  sort_held();
  run_starts_.push_back(file_end_);
  size_t bytes = held_ * entry_;
  for (size_t at = 0; at < bytes; at += kWriteChunk) {
    size_t n = std::min(kWriteChunk, bytes - at);
    if (file_write_at(fd_, file_end_, entries_.data() + at, n) != static_cast<int64_t>(n)) return false;
    file_end_ += static_cast<int64_t>(n);
  }
  held_ = 0;
  return true;
}

bool KeySorter::load(Run& run) {
  run.pos = run.loaded = 0;
  if (run.next >= run.end) return true;
  int64_t bytes = std::min<int64_t>(run.end - run.next, static_cast<int64_t>(run.buffer.size()));
  if (file_read_at(fd_, run.next, run.buffer.data(), static_cast<size_t>(bytes)) != bytes) return false;
  run.next += bytes;
  run.loaded = static_cast<size_t>(bytes) / entry_;
  return true;
}

void KeySorter::set_head(Run& run) const {
  uint64_t head = 0;
  if (run.pos < run.loaded) {
    const unsigned char* e = run.buffer.data() + run.pos * entry_;
    for (size_t b = 0; b < 8; ++b) head = (head << 8) | (b < entry_ ? e[b] : 0);
  }
  run.head = head;
}

// Heap order: true when run a's entry comes after run b's.
bool KeySorter::after(int a, int b) const {
  const Run& ra = runs_[a];
  const Run& rb = runs_[b];
  if (ra.head != rb.head) return ra.head > rb.head;
  int c = entry_ > 8 ? std::memcmp(ra.buffer.data() + ra.pos * entry_ + 8, rb.buffer.data() + rb.pos * entry_ + 8,
                                   entry_ - 8)
                     : 0;
  return c != 0 ? c > 0 : a > b;
}

bool KeySorter::finish() {
  if (fd_ < 0) {
    sort_held();
    std::vector<unsigned char>().swap(scratch_);
    return true;
  }
  if (held_ > 0 && !spill()) return false;
  std::vector<unsigned char>().swap(entries_);
  std::vector<unsigned char>().swap(scratch_);
  size_t runs = run_starts_.size();
  size_t share = std::max<size_t>(64, 2 * capacity_ / runs) * entry_;
  runs_.resize(runs);
  for (size_t j = 0; j < runs; ++j) {
    Run& r = runs_[j];
    r.next = run_starts_[j];
    r.end = j + 1 < runs ? run_starts_[j + 1] : file_end_;
    r.buffer.resize(share);
    if (!load(r)) return false;
    set_head(r);
    if (r.pos < r.loaded) heap_.push_back(static_cast<int>(j));
  }
  std::make_heap(heap_.begin(), heap_.end(), [this](int a, int b) { return after(a, b); });
  return true;
}

const unsigned char* KeySorter::next(uint32_t* recno) {
  const unsigned char* e = nullptr;
  if (fd_ < 0) {
    if (emitted_ >= held_) return nullptr;
    e = entries_.data() + emitted_++ * entry_;
  } else {
    auto order = [this](int a, int b) { return after(a, b); };
    if (last_run_ >= 0) {
      Run& r = runs_[last_run_];
      ++r.pos;
      if (r.pos >= r.loaded && !load(r)) {
        failed_ = true;
        return nullptr;
      }
      set_head(r);
      if (r.pos < r.loaded) {
        heap_.push_back(last_run_);
        std::push_heap(heap_.begin(), heap_.end(), order);
      }
      last_run_ = -1;
    }
    if (heap_.empty()) return nullptr;
    std::pop_heap(heap_.begin(), heap_.end(), order);
    last_run_ = heap_.back();
    heap_.pop_back();
    const Run& r = runs_[last_run_];
    e = r.buffer.data() + r.pos * entry_;
  }
  if (recno)
    *recno = get_be32(e + key_size_);
  return e;
}

}  // namespace kovu
