// The check of an index before use. See ntx_verify.h.
//
// The walk reads each page once, straight from the file (the page cache is not
// involved, so nothing of a damaged file is ever cached), and keeps one page per level
// on an explicit stack; a bitmap of the file's pages finds a page reached twice, so a
// damaged file ends the walk instead of looping. The samples then use the ordinary
// search, which is safe once the walk found every page sound.
#include "engine/ntx_verify.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/ntx.h"
#include "engine/ntx_change.h"
#include "engine/ntx_format.h"
#include "engine/ntx_key.h"
#include "engine/ntx_page_cache.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int32_t kWholeSampleUpTo = 48;
constexpr int32_t kSpreadSamples = 30;
constexpr int kEntrySamples = 32;
// Pages that follow the window read last are read a window at a time: a tree written
// by a build lies in the file nearly in the walk's order. A page elsewhere is read
// alone, so a tree grown in no order costs no more than page by page.
constexpr int64_t kWindowBytes = 256 * 1024;

using Page = std::array<unsigned char, kNtxPageSize>;

struct Walk {
  int handle = -1;
  IndexHandle* ix;
  int64_t length;
  int32_t records;
  std::vector<uint8_t> seen;  // one bit per page of the file
  int64_t entries = 0;
  int64_t sample_step = 1;
  std::vector<std::pair<std::string, int32_t>> sampled;  // entries to hold against records
  std::vector<unsigned char> previous;  // the key visited last
  bool have_previous = false;
  std::vector<unsigned char> window;   // pages read ahead from window_start
  int64_t window_start = 0;
  int64_t window_got = 0;
  bool recno_outside = false;
  std::string problem;  // the first rule broken
};

bool page_offset_usable(const Walk& w, uint32_t offset) {
  return offset >= static_cast<uint32_t>(kNtxPageSize) && offset % kNtxPageSize == 0 &&
         static_cast<int64_t>(offset) + kNtxPageSize <= w.length;
}

bool mark_seen(Walk& w, uint32_t offset) {
  size_t page = offset / kNtxPageSize;
  uint8_t bit = static_cast<uint8_t>(1u << (page & 7));
  if (w.seen[page >> 3] & bit) return false;
  w.seen[page >> 3] = static_cast<uint8_t>(w.seen[page >> 3] | bit);
  return true;
}

// The page at `offset` (inside the file), from the window or the file.
bool read_page(Walk& w, uint32_t offset, Page& page) {
  const int64_t at = offset;
  const int64_t window_end = w.window_start + w.window_got;
  if (at < w.window_start || at + kNtxPageSize > window_end) {
    if (w.window_got > 0 && at >= w.window_start && at < window_end + kWindowBytes) {
      w.window.resize(static_cast<size_t>(kWindowBytes));
      int64_t want = std::min<int64_t>(kWindowBytes, w.length - at);
      int64_t got = file_read_at(w.ix->handle, at, w.window.data(), static_cast<size_t>(want));
      if (got < kNtxPageSize) return false;
      w.window_start = at;
      w.window_got = got - got % kNtxPageSize;
    } else {
      // Alone; the next page after it starts a window.
      if (file_read_at(w.ix->handle, at, page.data(), kNtxPageSize) != kNtxPageSize) return false;
      w.window.assign(page.begin(), page.end());
      w.window_start = at;
      w.window_got = kNtxPageSize;
      return true;
    }
  }
  std::memcpy(page.data(), w.window.data() + (at - w.window_start), kNtxPageSize);
  return true;
}

// Reads and checks one page of the tree. False with w.problem set when it breaks a rule.
bool load_page(Walk& w, uint32_t offset, bool root, Page& page) {
  if (!page_offset_usable(w, offset)) {
    w.problem = root ? "its root page lies beyond the end of the file"
                     : "a page lies beyond the end of the file";
    return false;
  }
  if (!mark_seen(w, offset)) {
    w.problem = "a page is reached twice";
    return false;
  }
  if (!read_page(w, offset, page)) {
    w.problem = "a page cannot be read";
    return false;
  }
  const int max = hdr_max_keys(w.ix), item_size = hdr_item_size(w.ix);
  if (page_valid(page.data(), max, item_size) != 0) {
    w.problem = "a page breaks the format";
    return false;
  }
  int n = page_count(page.data());
  bool leaf = item_child(page_item(page.data(), 0)) == 0;
  if (n == 0 && (!root || !leaf)) {
    w.problem = "a page holds no key";
    return false;
  }
  for (int i = 0; i < n + (leaf ? 0 : 1); ++i) {
    uint32_t child = item_child(page_item(page.data(), i));
    if (leaf ? child != 0 : child == 0) {
      w.problem = "a page mixes leaf and branch entries";
      return false;
    }
  }
  return true;
}

bool visit_entry(Walk& w, const unsigned char* item) {
  const int size = hdr_key_size(w.ix);
  const unsigned char* key = item_key(item);
  if (w.have_previous) {
    int c = std::memcmp(w.previous.data(), key, static_cast<size_t>(size));
    if (c > 0) {
      w.problem = "its keys are out of order";
      return false;
    }
    if (c == 0 && w.ix->unique) {
      w.problem = "a unique index holds a key twice";
      return false;
    }
  }
  int32_t recno = item_recno(item);
  if (recno < 1 || recno > w.records) w.recno_outside = true;
  if (w.entries % w.sample_step == 0 && static_cast<int>(w.sampled.size()) < kEntrySamples)
    w.sampled.emplace_back(std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(size)),
                           recno);
  w.previous.assign(key, key + size);
  w.have_previous = true;
  ++w.entries;
  return true;
}

// The whole tree in key order. False with w.problem set at the first rule broken.
bool walk_tree(Walk& w) {
  struct Frame {
    Page page;
    int step = 0;  // interior: even 2j descends to child j, odd 2j+1 visits key j
  };
  std::vector<Frame> stack;
  stack.emplace_back();
  if (!load_page(w, hdr_root(w.ix), true, stack.back().page)) return false;
  int leaf_depth = -1;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const unsigned char* page = f.page.data();
    int n = page_count(page);
    if (item_child(page_item(page, 0)) == 0) {
      int depth = static_cast<int>(stack.size());
      if (leaf_depth < 0) leaf_depth = depth;
      if (depth != leaf_depth) {
        w.problem = "its leaves lie at different depths";
        return false;
      }
      for (int i = 0; i < n; ++i)
        if (!visit_entry(w, page_item(page, i))) return false;
      stack.pop_back();
      continue;
    }
    if (f.step > 2 * n) {
      stack.pop_back();
      continue;
    }
    int step = f.step++;
    if (step % 2 == 1) {
      if (!visit_entry(w, page_item(page, step / 2))) return false;
      continue;
    }
    if (static_cast<int>(stack.size()) >= kNtxMaxDepth) {
      w.problem = "its tree is too deep";
      return false;
    }
    uint32_t child = item_child(page_item(page, step / 2));
    stack.emplace_back();
    if (!load_page(w, child, false, stack.back().page)) return false;
  }
  return true;
}

bool walk_free_list(Walk& w) {
  uint32_t offset = hdr_free(w.ix);
  while (offset != 0) {
    if (!page_offset_usable(w, offset) || !mark_seen(w, offset)) {
      w.problem = "its list of free pages is damaged";
      return false;
    }
    unsigned char next[4];
    if (file_read_at(w.ix->handle, offset, next, 4) != 4) {
      w.problem = "its list of free pages cannot be read";
      return false;
    }
    offset = get_le32(next);
  }
  return true;
}

// Entries spread over the index without walking it: for each sample a descent from the
// root that takes, at every level, the child at the sample's fraction of the page, and
// at the leaf the entry there. Each page is read straight from the file and checked as
// the walk checks it; false with w.problem set when one breaks a rule.
bool sample_by_descents(Walk& w) {
  for (int j = 0; j < kEntrySamples; ++j) {
    double fraction = (j + 0.5) / kEntrySamples;
    uint32_t offset = hdr_root(w.ix);
    Page page;
    // Each descent is a path of its own: a page is reached once per descent.
    std::fill(w.seen.begin(), w.seen.end(), 0);
    w.seen[0] = 1;
    for (int depth = 0;; ++depth) {
      if (depth >= kNtxMaxDepth) {
        w.problem = "its tree is too deep";
        return false;
      }
      if (!load_page(w, offset, depth == 0, page)) return false;
      int n = page_count(page.data());
      if (item_child(page_item(page.data(), 0)) == 0) {
        if (n > 0) {
          int i = std::min(n - 1, static_cast<int>(fraction * n));
          const unsigned char* item = page_item(page.data(), i);
          w.sampled.emplace_back(
              std::string(reinterpret_cast<const char*>(item_key(item)),
                          static_cast<size_t>(hdr_key_size(w.ix))),
              item_recno(item));
        }
        break;
      }
      int c = std::min(n, static_cast<int>(fraction * (n + 1)));
      fraction = std::clamp(fraction * (n + 1) - c, 0.0, 1.0);
      offset = item_child(page_item(page.data(), c));
    }
  }
  return true;
}

// The key this program computes for record `recno`, in `key`; false when the record
// cannot be read or its key computed.
bool computed_key(IndexHandle* ix, WorkArea* wa, int32_t recno, unsigned char* key) {
  int64_t offset = static_cast<int64_t>(wa->header_length) +
                   static_cast<int64_t>(recno - 1) * wa->record_length;
  if (file_read_at(wa->handle, offset, wa->record, wa->record_length) != wa->record_length)
    return false;
  wa->recno = recno;
  return ntx_evaluate_key(ix, key) == 0;
}

std::vector<int32_t> sampled_records(int32_t records) {
  std::vector<int32_t> list;
  if (records <= kWholeSampleUpTo) {
    for (int32_t r = 1; r <= records; ++r) list.push_back(r);
    return list;
  }
  list.push_back(1);
  for (int32_t i = 1; i <= kSpreadSamples; ++i)
    list.push_back(1 + static_cast<int32_t>(static_cast<int64_t>(i) * (records - 1) /
                                            (kSpreadSamples + 1)));
  list.push_back(records);
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

}  // namespace

std::string ntx_keys_differ_text(const std::string& expression) {
  return "this index's keys differ from what this program computes for its key expression " +
         expression;
}

namespace {

// What the samples say, the index locked and the walk (or the descents) done: the
// records' keys looked up in the index, the sampled entries held against their records.
// With `whole`, the count and every sample must agree for the index to be sound.
NtxVerdict judge_samples(Walk& w, const std::string& expression, bool whole) {
  IndexHandle* ix = w.ix;
  WorkArea* wa = table_area(ix->area);
  const int handle = w.handle;
  // The samples, computed on the area's record buffer, which is put back afterwards.
  const int size = hdr_key_size(ix);
  std::vector<unsigned char> saved(wa->record, wa->record + wa->record_length);
  const int32_t saved_recno = wa->recno;
  unsigned char key[kNtxMaxKeySize];
  int checked = 0, matched = 0, keys_present = 0, entries_matched = 0;
  bool search_failed = false;
  for (int32_t recno : sampled_records(w.records)) {
    ++checked;
    if (!computed_key(ix, wa, recno, key)) continue;
    Seek rc = ntx_find_entry(handle, key, size, recno);
    if (rc < 0) {
      search_failed = true;
      break;
    }
    const bool key_there = rc == kSeekOtherRecords || rc == kSeekEqualToEnd;
    if (rc == kSeekFound || key_there) ++keys_present;
    // A unique index keeps one record of each key: another record's entry will do.
    if (rc == kSeekFound || (ix->unique && key_there)) ++matched;
  }
  for (const auto& [entry_key, recno] : w.sampled) {
    if (search_failed) break;
    ++checked;
    if (recno >= 1 && recno <= w.records && computed_key(ix, wa, recno, key) &&
        std::memcmp(key, entry_key.data(), size) == 0) {
      ++matched;
      ++entries_matched;
    }
  }
  std::memcpy(wa->record, saved.data(), saved.size());
  wa->recno = saved_recno;
  ntx_flush(handle);
  cache_drop(handle, false);
  if (search_failed || ix->damaged) {
    if (failure_reason().empty()) failure_note("the index cannot be searched");
    return kNtxVerdictBroken;
  }
  // Not one key computed here is in the file, and not one entry's record gives its key:
  // the file was written by a program that computes these keys otherwise. (Records that
  // moved or changed while the index was closed still find their keys in it.)
  if (!w.sampled.empty() && keys_present == 0 && entries_matched == 0) {
    failure_note(ntx_keys_differ_text(expression));
    return kNtxVerdictForeign;
  }
  if (!whole) return kNtxVerdictSound;
  bool count_right = ix->unique ? w.entries <= w.records : w.entries == w.records;
  if (!count_right) {
    failure_note("the index is out of step with the table: it holds " + std::to_string(w.entries) +
                 (w.entries == 1 ? " key for " : " keys for ") + std::to_string(w.records) +
                 (w.records == 1 ? " record" : " records"));
    return kNtxVerdictOutOfStep;
  }
  if (matched < checked) {
    failure_note("the index is out of step with the table: some of its keys differ from their records'");
    return kNtxVerdictOutOfStep;
  }
  return kNtxVerdictSound;
}

// Locks the index and sets up the walk. Broken (or cut short) with the reason noted
// when it cannot; the index is then left unlocked.
NtxVerdict start_walk(int handle, Walk& w) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return kNtxVerdictBroken;
  WorkArea* wa = table_area(ix->area);
  if (!wa) return kNtxVerdictBroken;
  if (ntx_lock(handle, true) != kLockGranted) {
    if (ix->damaged == kNtxCutShort) return kNtxVerdictCutShort;
    if (failure_reason().empty()) failure_note("the index cannot be locked");
    return kNtxVerdictBroken;
  }
  w.handle = handle;
  w.ix = ix;
  w.length = file_length(ix->handle);
  w.records = table_record_count(ix->area);
  engine().selected_area = ix->area;
  if (w.length < 0 || w.records < 0) {
    ntx_flush(handle);
    return kNtxVerdictBroken;
  }
  w.seen.assign(static_cast<size_t>(w.length / kNtxPageSize / 8 + 1), 0);
  w.seen[0] = 1;  // the header page
  w.sample_step = std::max<int64_t>(1, w.records / kEntrySamples);
  return kNtxVerdictSound;
}

}  // namespace

NtxVerdict ntx_verify(int handle, const std::string& expression) {
  Walk w;
  NtxVerdict started = start_walk(handle, w);
  if (started != kNtxVerdictSound) return started;
  bool whole = walk_tree(w) && walk_free_list(w);
  if (!whole) {
    ntx_flush(handle);
    failure_note("the index is damaged: " + w.problem);
    return kNtxVerdictBroken;
  }
  if (w.recno_outside) {
    ntx_flush(handle);
    failure_note("the index is out of step with the table: it names records the table does not have");
    return kNtxVerdictOutOfStep;
  }
  return judge_samples(w, expression, true);
}

NtxVerdict ntx_check_to_rebuild(int handle, const std::string& expression) {
  Walk w;
  NtxVerdict started = start_walk(handle, w);
  if (started != kNtxVerdictSound) return started;
  if (!sample_by_descents(w)) {
    ntx_flush(handle);
    failure_note("the index is damaged: " + w.problem);
    return kNtxVerdictBroken;
  }
  return judge_samples(w, expression, false);
}

}  // namespace kovu
