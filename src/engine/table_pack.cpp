// Pack, range removal and truncation, made safe against the death of the process.
//
// Both removals are one compaction: records are read from source position r upward in
// blocks and each record kept is written at destination position d (d <= r), so the
// table closes up toward its start; then the file is cut after d records.
//
// Invariant, kept at every write to the table, with (r, d, saved) the newest slot of
// the journal and positions counted from 0:
//   - positions 0 .. d-1 hold, in order, the records kept from source 0 .. r-1;
//   - the original records of source r .. r+s-1 are the slot's saved records;
//   - positions r+s .. count-1 hold their original records, untouched;
//   - positions d .. r+s-1 may hold anything.
// A step reads source r .. r+b-1, counts the k records it keeps, saves in a new slot
// those originals its write will cover (positions r .. d+k-1, none once the gap r-d is
// at least k), and only then writes the k records at d. A kill before the slot is
// whole leaves the older slot valid (nothing was written since it); a kill after it
// leaves a state the slot describes. Resuming from any slot repeats the compaction
// exactly: the keep rule depends only on original records and positions. Before the
// cut a last slot with r = count is written, so that a resumed run goes straight to the
// cut, which is idempotent. The journal is deleted after the cut.
//
// Records already in place (d = r, as before the first deleted record of a pack) are
// neither written nor journalled. A truncation on its own writes a journal preamble
// naming the new count before it cuts.
//
// Witness: a journal is replayed only over the table it was written for. Besides the
// layout and the record count, each kind keeps a checksum of records that every state
// it allows holds where it says: for a pack or range removal the original last record
// (no step ever writes over it: records move only down into a gap below it); for an
// insertion the original last record, which the first step copies one place up (the
// new record itself when it goes after the last); for a truncation the last record
// kept and the last record (without its delete flag, which the end mark replaces when
// it is the first one cut off). Records appended since, by this program or another,
// change the count and so refuse the replay.
//
// Failures part-way: the operation closes its journal and lets it decide at once, as
// the next open would (finish_from_journal), so that the session never goes on with a
// half-done table: nothing done yet gives the old table, anything done is finished.
// When finishing fails too, the area stays guarded (kRewriteUnfinished).
//
// Speed: one read and at most two writes (slot, records) per block of about a megabyte
// (at most the table's size); the slot holds saved records only while the gap is
// smaller than a block.
#include "engine/table_pack.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/dcheck.h"
#include "base/owned_buffer.h"
#include "engine/lock_wait.h"
#include "engine/removal_journal.h"
#include "engine/table.h"
#include "engine/table_insert.h"
#include "engine/table_order.h"
#include "platform/clock.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_share.h"

namespace kovu {

// Writes 0x1A after `count` records and the count at offset 4, then cuts the file
// after the end mark. Repeating it changes nothing.
int table_file_cut(int fd, int64_t header_length, int64_t record_length, int64_t count) {
  int64_t end = header_length + count * record_length;
  unsigned char mark = 0x1A;
  uint32_t stored = count > INT32_MAX ? INT32_MAX : static_cast<uint32_t>(count);
  unsigned char bytes[4];
  put_le32(bytes, stored);
  if (file_write_at(fd, end, &mark, 1) != 1) return -1;
  if (file_write_at(fd, 4, bytes, 4) != 4) return -1;
  return file_truncate(fd, end + 1);
}

int table_finish_rewrite(int area, WorkArea* wa, int64_t count) {
  uint32_t stored = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i) wa->header[4 + i] = static_cast<unsigned char>(stored >> (8 * i));
  CalendarDate today = platform_today();
  wa->header[1] = static_cast<unsigned char>(today.year - 1900);
  wa->header[2] = static_cast<unsigned char>(today.month);
  wa->header[3] = static_cast<unsigned char>(today.day);
  const OrderHooks& hooks = engine_order_hooks();
  bool reindexed = !area_has_indexes(wa) || !hooks.reindex_all || hooks.reindex_all(area) == 0;
  wa = table_area(area);
  // The records are done whatever the index says: the table is whole and let go, and
  // the caller must not call it a failure of the operation.
  if (!reindexed) wa->rewrite_state = kRewriteIndexesNotRebuilt;
  wa->recno = 0;
  std::memset(wa->record, ' ', wa->record_length);
  int unlocked = table_unlock(area, -1);
  return reindexed ? unlocked : -1;
}

bool table_record_checksum(int fd, int64_t header_length, int64_t record_length,
                           int64_t position, int64_t skip, uint64_t* sum) {
  if (position < 0 || skip < 0 || skip > record_length) return false;
  std::vector<unsigned char> record(static_cast<size_t>(record_length));
  if (file_read_at(fd, header_length + position * record_length, record.data(), record.size()) !=
      record_length)
    return false;
  *sum = journal_checksum(record.data() + skip, static_cast<size_t>(record_length - skip));
  return true;
}

namespace {

constexpr int64_t kDefaultBlockBytes = 1 << 20;
int64_t block_bytes = kDefaultBlockBytes;

struct Compaction {
  int fd = -1;
  int64_t header_length = 0;
  int64_t record_length = 0;
  int64_t count = 0;
  uint32_t kind = 0;
  int64_t keep_from = 0;  // pack: every record from here on is kept
  int64_t r = 0;
  int64_t d = 0;
  int64_t block = 1;      // records per step
  RemovalJournal journal;
  // Set by a stop: the source position reached (pack) or 1 (range removal).
  int64_t stopped_at = 0;
  uint64_t last_kept = 0;  // checksum of the record at d-1, 0 while d = 0
};

int64_t offset_of(const Compaction& c, int64_t position) {
  return c.header_length + position * c.record_length;
}

bool kept(const Compaction& c, int64_t position, const unsigned char* record) {
  if (c.kind == kRemovalRange) return true;  // a range removal starts after the range
  return position >= c.keep_from || record[0] != '*';
}

// Records per step: about block_bytes, never more than the table holds (the journal
// is made with room for two steps).
int64_t records_per_block(int64_t record_length, int64_t count) {
  int64_t n = block_bytes / record_length;
  if (n > count) n = count;
  return n < 1 ? 1 : n;
}

// Runs the compaction from (c.r, c.d) to the end of the source, then writes the final
// slot. `pending` (s records) are the saved originals of source c.r .. c.r+s-1 when
// resuming. Asks the user between steps while `ask` is set.
int run_compaction(Compaction& c, const unsigned char* pending, int64_t pending_count,
                   const Progress* progress, bool ask) {
  int64_t capacity = c.block > pending_count ? c.block : pending_count;
  OwnedArray<unsigned char> owned =
      owned_array<unsigned char>(static_cast<size_t>(capacity * c.record_length));
  if (!owned) return -1;
  unsigned char* buffer = owned.get();
  const int64_t len = c.record_length;
  const int64_t moved_base = c.kind == kRemovalRange ? c.r : 0;
  const int64_t total = c.count - moved_base;
  int result = 0;
  while (c.r < c.count) {
    // Every step leaves the kept records packed below the next source record.
    KOVU_DCHECK(0 <= c.d && c.d <= c.r && c.r <= c.count);
    // A resumed first step covers at least the saved records.
    int64_t b = capacity;
    if (b > c.count - c.r) b = c.count - c.r;
    int64_t from_saved = pending_count < b ? pending_count : b;
    if (from_saved > 0) std::memcpy(buffer, pending, static_cast<size_t>(from_saved * len));
    pending_count = 0;
    size_t rest = static_cast<size_t>((b - from_saved) * len);
    if (rest > 0 && file_read_at(c.fd, offset_of(c, c.r + from_saved), buffer + from_saved * len,
                                 rest) != static_cast<int64_t>(rest)) {
      result = -1;
      break;
    }
    unsigned char* block = buffer;
    if (c.d == c.r) {
      // Kept records at their own place need no move.
      int64_t lead = 0;
      while (lead < b && kept(c, c.r + lead, block + lead * len)) ++lead;
      if (lead > 0)
        c.last_kept = journal_checksum(block + (lead - 1) * len, static_cast<size_t>(len));
      c.r += lead;
      c.d += lead;
      block += lead * len;
      b -= lead;
    }
    int64_t k = 0;
    for (int64_t i = 0; i < b; ++i)
      if (kept(c, c.r + i, block + i * len)) ++k;
    if (k > 0) {
      int64_t covered = c.d + k - c.r;
      RemovalSlot slot{0, c.r, c.d, covered > 0 ? covered : 0, c.keep_from, c.last_kept};
      // The slot saves exactly the source records the step's writes may cover.
      KOVU_DCHECK(slot.saved <= b && c.r + slot.saved <= c.count);
      if (journal_write_slot(&c.journal, slot, block) != 0) {
        result = -1;
        break;
      }
      int64_t out = 0;
      for (int64_t i = 0; i < b; ++i) {
        if (!kept(c, c.r + i, block + i * len)) continue;
        if (out != i) std::memmove(block + out * len, block + i * len, static_cast<size_t>(len));
        ++out;
      }
      size_t bytes = static_cast<size_t>(k * len);
      if (file_write_at(c.fd, offset_of(c, c.d), block, bytes) != static_cast<int64_t>(bytes)) {
        result = -1;
        break;
      }
      c.d += k;
      c.last_kept = journal_checksum(block + (k - 1) * len, static_cast<size_t>(len));
    }
    c.r += b;
    progress_show(progress, c.r - moved_base, total);
    if (ask && c.r < c.count && progress_stop_requested(progress)) {
      ask = false;
      c.stopped_at = c.kind == kRemovalRange ? 1 : c.r;
      // The records not yet passed stay as they are; a later slot carries the rule.
      if (c.kind == kRemovalPack) c.keep_from = c.r;
    }
  }
  owned.reset();
  if (result != 0) return result;
  KOVU_DCHECK(c.r == c.count && c.d <= c.count);
  RemovalSlot last{0, c.count, c.d, 0, c.keep_from, c.last_kept};
  return journal_write_slot(&c.journal, last, nullptr);
}

// The witness of a truncation from `count` records to `target`: the last record kept
// and the last record without its delete flag. False when they cannot be read.
bool truncation_witness(int fd, int64_t head, int64_t len, int64_t count, int64_t target,
                        uint64_t* witness) {
  uint64_t kept_sum = 0, last_sum = 0;
  if (target > 0 && !table_record_checksum(fd, head, len, target - 1, 0, &kept_sum)) return false;
  if (count > target && !table_record_checksum(fd, head, len, count - 1, 1, &last_sum))
    return false;
  unsigned char both[16];
  std::memcpy(both, &kept_sum, 8);
  std::memcpy(both + 8, &last_sum, 8);
  *witness = journal_checksum(both, sizeof both);
  return true;
}

// True when the record at `position` has the checksum `sum`.
bool record_is(int fd, int64_t head, int64_t len, int64_t position, uint64_t sum) {
  uint64_t found = 0;
  return table_record_checksum(fd, head, len, position, 0, &found) && found == sum;
}

// Whether the journal describes this table as it stands: its layout, a record count one
// of its states gives, and the records it keeps checksums of.
bool journal_describes(const RemovalJournal& journal, const RemovalSlot& slot, int fd,
                       int64_t head, int64_t len, int64_t length) {
  const RemovalPlan& plan = journal.plan;
  if (plan.record_length != len || plan.header_length != head || length < head) return false;
  const int64_t now = (length - head) / len;
  const int64_t count = plan.count;
  if (count < 0) return false;
  switch (plan.kind) {
    case kRemovalTruncation: {
      if (plan.first < 0 || plan.first > count) return false;
      if (now == plan.first) return true;  // already cut: finishing repeats the cut alone
      if (now != count) return false;
      uint64_t witness = 0;
      return plan.witness == 0 ||
             (truncation_witness(fd, head, len, count, plan.first, &witness) &&
              witness == plan.witness);
    }
    case kRemovalPack:
    case kRemovalRange: {
      if (slot.d < 0 || slot.d > slot.r || slot.r > count || slot.saved < 0 ||
          slot.r + slot.saved > count)
        return false;
      // Until the cut the file keeps every source record; after it, d.
      if (slot.r < count ? now != count : (now != count && now != slot.d)) return false;
      if (slot.d > 0 && !record_is(fd, head, len, slot.d - 1, slot.last_kept)) return false;
      return plan.witness == 0 || now != count || count == 0 ||
             record_is(fd, head, len, count - 1, plan.witness);
    }
    case kRemovalInsert: {
      // The first step makes the file one record longer.
      if (now != count && now != count + 1) return false;
      if (slot.d > 0 && !record_is(fd, head, len, slot.d - 1, slot.last_kept)) return false;
      return plan.witness == 0 || now != count + 1 ||
             record_is(fd, head, len, count, plan.witness);
    }
    default:
      return false;
  }
}

enum JournalOutcome {
  kNoJournal,
  kJournalUnused,     // it tells of nothing done to the table; removed
  kJournalFinished,   // the work it describes is done; removed
  kJournalForeign,    // it does not describe the table as it stands; left alone
  kJournalStuck,      // the table is half done and could not be finished; left
};

struct Finish {
  JournalOutcome outcome = kNoJournal;
  uint32_t kind = 0;
  int64_t count = 0;  // the record count once finished
};

// Finishes, on the table open on `fd`, the work its journal describes. With
// `may_write` the caller holds the whole-file lock; without it a journal that would
// need writing leaves the table stuck.
Finish finish_from_journal(const std::string& table, int fd, int64_t head, int64_t len,
                           bool may_write) {
  Finish f;
  RemovalJournal journal;
  bool has_slot = false;
  RemovalSlot slot;
  const unsigned char* saved = nullptr;
  int found = journal_open(table, &journal, &has_slot, &slot, &saved);
  if (found == 0) return f;
  f.kind = journal.plan.kind;
  if (found < 0) {
    journal_close(&journal, false);
    f.outcome = kJournalStuck;
    return f;
  }
  // A torn preamble, or a pack, range removal or insertion that never wrote a slot:
  // the table was not touched yet.
  if (found == 2 || (journal.plan.kind != kRemovalTruncation && !has_slot)) {
    journal_close(&journal, true);
    f.outcome = kJournalUnused;
    return f;
  }
  const RemovalPlan& plan = journal.plan;
  int64_t length = file_length(fd);
  if (!journal_describes(journal, slot, fd, head, len, length)) {
    journal_close(&journal, false);
    f.outcome = kJournalForeign;
    return f;
  }
  if (!may_write) {
    journal_close(&journal, false);
    failure_note("the table is read-only");
    f.outcome = kJournalStuck;
    return f;
  }
  int result = -1;
  if (plan.kind == kRemovalInsert) {
    result = insert_recover(&journal, fd, head, len, slot, saved, length);
    f.count = plan.count + 1;
  } else if (plan.kind == kRemovalTruncation) {
    result = table_file_cut(fd, head, len, plan.first);
    f.count = plan.first;
  } else {
    Compaction c;
    c.fd = fd;
    c.header_length = head;
    c.record_length = len;
    c.count = plan.count;
    c.kind = plan.kind;
    c.keep_from = slot.keep_from;
    c.last_kept = slot.last_kept;
    c.r = slot.r;
    c.d = slot.d;
    c.block = (plan.stride - kJournalHeader) / len;
    // The journal, its descriptor and its slot buffer (which `saved` points into) go to
    // the compaction and come back after it.
    c.journal = std::move(journal);
    journal.fd = -1;
    if (c.block >= 1) {
      // The saved records live in the journal's slot buffer, which the next slot
      // overwrites, so they are copied out first.
      std::vector<unsigned char> pending(static_cast<size_t>(slot.saved * len));
      if (slot.saved > 0) std::memcpy(pending.data(), saved, pending.size());
      if (run_compaction(c, pending.data(), slot.saved, nullptr, false) == 0 &&
          table_file_cut(fd, head, len, c.d) == 0)
        result = 0;
    }
    f.count = c.d;
    journal = std::move(c.journal);
  }
  if (result != 0) {
    journal_close(&journal, false);
    f.outcome = kJournalStuck;
    return f;
  }
  // A journal that can be neither emptied nor deleted describes finished work, which
  // a later open repeats harmlessly (or leaves alone when the table has changed since).
  journal_close(&journal, true);
  f.outcome = kJournalFinished;
  return f;
}

// Takes the whole-file lock and the count for a removal; none when the table cannot
// be written.
WorkArea* begin_removal(int area, int64_t* count) {
  WorkArea* wa = table_writable(area);
  if (!wa) return nullptr;
  wa->rewrite_state = kRewriteClean;
  if (table_lock(area, -1, true) != kLockGranted) return nullptr;
  int32_t n = table_record_count(area);
  if (n < 0) return nullptr;
  *count = n;
  return wa;
}

// Journals and runs a compaction from (r, d) on an area, cuts and finishes it.
// Returns 0, -1, or 1 when the user stopped it (c.stopped_at tells where).
int compact_area(int area, WorkArea* wa, Compaction& c, const Progress* progress) {
  c.fd = wa->handle;
  c.header_length = wa->header_length;
  c.record_length = wa->record_length;
  c.block = records_per_block(c.record_length, c.count);
  RemovalPlan plan;
  plan.kind = c.kind;
  plan.record_length = wa->record_length;
  plan.header_length = wa->header_length;
  plan.stride = static_cast<uint32_t>(kJournalHeader + c.block * c.record_length);
  plan.count = c.count;
  plan.first = c.d;
  plan.last = c.r;
  if (c.count > 0 && !table_record_checksum(c.fd, c.header_length, c.record_length,
                                            c.count - 1, 0, &plan.witness))
    return -1;
  // The records before a range stay where they are; the last of them is the mark.
  if (c.d > 0 && !table_record_checksum(c.fd, c.header_length, c.record_length, c.d - 1, 0,
                                        &c.last_kept))
    return -1;
  if (journal_create(wa->name, plan, &c.journal) != 0) return -1;
  int64_t total = c.kind == kRemovalRange ? c.count - c.r : c.count;
  if (total > 0) progress_show(progress, 0, total);
  if (run_compaction(c, nullptr, 0, progress, progress != nullptr) != 0 ||
      table_file_cut(c.fd, c.header_length, c.record_length, c.d) != 0) {
    journal_close(&c.journal, false);
    return rewrite_settle_failure(area, c.kind);
  }
  journal_close(&c.journal, true);
  if (table_finish_rewrite(area, wa, c.d) != 0) return -1;
  return c.stopped_at > 0 ? 1 : 0;
}

}  // namespace

const char* rewrite_words(uint32_t kind) {
  switch (kind) {
    case kRemovalPack:
      return "pack";
    case kRemovalRange:
    case kRemovalTruncation:
      return "zap";
    case kRemovalInsert:
      return "insert";
    default:
      return "rewrite";
  }
}

int64_t engine_removal_block_bytes() { return block_bytes; }

void engine_set_removal_block_bytes(int64_t bytes) {
  block_bytes = bytes > 0 ? bytes : kDefaultBlockBytes;
}

int table_rewrite_state(int area) {
  WorkArea* wa = table_area(area);
  return wa ? wa->rewrite_state : static_cast<int16_t>(kRewriteClean);
}

int table_rewrite_kind(int area) {
  WorkArea* wa = table_area(area);
  return wa ? wa->rewrite_kind : 0;
}

bool table_take_foreign_journal(int area) {
  WorkArea* wa = table_area(area);
  if (!wa || !wa->foreign_journal) return false;
  wa->foreign_journal = false;
  return true;
}

int rewrite_settle_failure(int area, uint32_t kind) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  // The user is told why the operation failed, not why a step after it went well.
  const std::string reason = failure_reason();
  Finish f = finish_from_journal(wa->name, wa->handle, wa->header_length, wa->record_length,
                                 true);
  wa->rewrite_kind = static_cast<int16_t>(kind);
  switch (f.outcome) {
    case kNoJournal:
    case kJournalUnused:
      if (!reason.empty()) failure_note(reason);
      wa->rewrite_state = kRewriteClean;
      return -1;
    case kJournalFinished:
      if (!reason.empty()) failure_note(reason);
      wa->rewrite_state = kRewriteFinishedAfterFailure;
      return table_finish_rewrite(area, wa, f.count) == 0 ? 0 : -1;
    default:
      // Nothing may write over it: its journal alone knows how to finish it.
      wa->rewrite_state = kRewriteUnfinished;
      return -1;
  }
}

int rewrite_retry(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  if (wa->rewrite_state != kRewriteUnfinished) return 0;
  // Finishing rewrites the file: not while another program has it open. The table is
  // guarded meanwhile, so the exclusive form is taken here rather than through
  // table_exclusive_begin, which refuses a table that may not be written.
  LockResult exclusive = file_share_exclusive(wa->handle);
  if (exclusive != kLockGranted) {
    if (exclusive == kLockRefused) failure_note(kOpenElsewhereText);
    return -1;
  }
  Finish f = finish_from_journal(wa->name, wa->handle, wa->header_length, wa->record_length,
                                 true);
  file_share_end_exclusive(wa->handle);
  if (f.outcome != kJournalFinished) {
    if (f.outcome == kNoJournal) failure_note("the journal that would finish it is gone");
    return -1;
  }
  wa->rewrite_state = kRewriteClean;
  return table_finish_rewrite(area, wa, f.count) == 0 ? 0 : -1;
}

int table_pack(int area, const Progress* progress) {
  TableExclusive exclusive(area);
  if (exclusive.result != 0) return -1;
  int64_t count = 0;
  WorkArea* wa = begin_removal(area, &count);
  if (!wa) return -1;
  Compaction c;
  c.kind = kRemovalPack;
  c.count = count;
  c.keep_from = count;
  int rc = compact_area(area, wa, c, progress);
  if (rc == 1) return static_cast<int>(-c.stopped_at);
  return rc;
}

int table_remove_range(int area, int32_t first, int32_t last, const Progress* progress) {
  TableExclusive exclusive(area);
  if (exclusive.result != 0) return -1;
  int64_t count = 0;
  WorkArea* wa = begin_removal(area, &count);
  if (!wa) return -1;
  int64_t from = first < 1 ? 1 : first;
  int64_t to = last > count ? count : last;
  Compaction c;
  c.kind = kRemovalRange;
  c.count = count;
  c.keep_from = count;
  // An empty range (last below first) removes nothing but still cuts at the count.
  c.d = to >= from ? from - 1 : count;
  c.r = to >= from ? to : count;
  int rc = compact_area(area, wa, c, progress);
  return rc == 0 ? 0 : -1;
}

int table_truncate(int area, int32_t count) {
  TableExclusive exclusive(area);
  if (exclusive.result != 0) return -1;
  int64_t current = 0;
  WorkArea* wa = begin_removal(area, &current);
  if (!wa) return -1;
  // A count beyond the records would fill the file with records of zero bytes.
  int64_t target = count < 0 ? 0 : (count > current ? current : count);
  RemovalPlan plan;
  plan.kind = kRemovalTruncation;
  plan.record_length = wa->record_length;
  plan.header_length = wa->header_length;
  plan.stride = kJournalHeader;
  plan.count = current;
  plan.first = target;
  if (!truncation_witness(wa->handle, wa->header_length, wa->record_length, current, target,
                          &plan.witness))
    return -1;
  RemovalJournal journal;
  if (journal_create(wa->name, plan, &journal) != 0) return -1;
  if (table_file_cut(wa->handle, wa->header_length, wa->record_length, target) != 0) {
    journal_close(&journal, false);
    return rewrite_settle_failure(area, kRemovalTruncation);
  }
  journal_close(&journal, true);
  return table_finish_rewrite(area, wa, target);
}

int removal_recover(WorkArea* wa) {
  const std::string journal = journal_path_for(wa->name);
  if (!file_exists(journal)) return 0;
  int fd = wa->handle;
  // A look first, without writing: a journal that does not describe the table (which
  // may stay beside it for long) must not make every open wait for the whole-file lock.
  // No run of this program is half-way through a rewrite of it meanwhile: that run
  // holds the whole-file lock, and the open the append lock inside it.
  Finish f = finish_from_journal(wa->name, fd, wa->header_length, wa->record_length, false);
  if (f.outcome == kJournalStuck && !wa->read_only) {
    // Finishing the work rewrites the file: not while another program has it open.
    LockResult exclusive = file_share_exclusive(fd);
    if (exclusive != kLockGranted) {
      if (exclusive == kLockRefused) failure_note(kOpenElsewhereText);
      return -1;
    }
    if (lock_region_for(fd, kLockBase, kWholeFileLockLength, true,
                        LockSubject{kSubjectWholeFile, wa->name}) != kLockGranted) {
      file_share_end_exclusive(fd);
      return -1;
    }
    f = finish_from_journal(wa->name, fd, wa->header_length, wa->record_length, true);
    // Back to the append lock alone, as the open holds it, and to the shared form.
    unlock_region(fd, kLockBase + 1, kWholeFileLockLength - 1);
    if (file_share_end_exclusive(fd) != 0 && f.outcome != kJournalStuck) return -1;
  }
  switch (f.outcome) {
    case kJournalForeign:
      wa->foreign_journal = true;
      return 0;
    case kJournalStuck:
      failure_note("half-done " + std::string(rewrite_words(f.kind)) + ": " + failure_reason());
      return -1;
    default:
      return 0;
  }
}

}  // namespace kovu
