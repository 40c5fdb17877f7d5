// Record insertion. See table_insert.h for the invariant.
//
// The first step moves only the last record, one place up (or, when nothing moves,
// writes the new record after the last): it is the one write that makes the file
// longer, so a full disk shows there, while the table still holds every record where it
// was; the file is then put back as it was and the insert reported as not done. Every
// later step writes inside the file. A failure after the first step finishes the
// insert from its journal (rewrite_settle_failure).
#include "engine/table_insert.h"

#include <cstring>
#include <vector>

#include "engine/removal_journal.h"
#include "engine/table.h"
#include "engine/table_pack.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

struct Insertion {
  int fd = -1;
  int64_t head = 0, len = 0;
  int64_t count = 0;  // records before the insertion
  int64_t p = 0;      // insert position
  int64_t block = 1;
  RemovalJournal* journal = nullptr;
  bool table_written = false;  // a step has written into the table
};

int64_t offset_of(const Insertion& s, int64_t position) { return s.head + position * s.len; }

uint64_t checksum_at(const Insertion& s, int64_t position) {
  uint64_t sum = 0;
  if (position < 0 || !table_record_checksum(s.fd, s.head, s.len, position, 0, &sum)) return 0;
  return sum;
}

// Writes a slot for a step over a .. r-1 whose saved originals are in `buffer`,
// followed by the new record.
int write_slot(Insertion& s, int64_t r, int64_t a, const unsigned char* buffer) {
  RemovalSlot slot;
  slot.r = r;
  slot.d = a;
  slot.saved = r - a + 1;
  slot.keep_from = s.p;
  slot.last_kept = checksum_at(s, a - 1);
  return journal_write_slot(s.journal, slot, buffer);
}

// Moves the records below r up by one, from r down to p, then writes the new record at
// p and the end mark and count after count + 1 records.
// `buffer` has room for block + 1 records; its record at index `block` is the new one.
int run_insertion(Insertion& s, int64_t r, std::vector<unsigned char>& buffer,
                  const Progress* progress, bool* stop_asked) {
  unsigned char* new_record = buffer.data() + s.block * s.len;
  bool ask = progress != nullptr;
  const int64_t total = s.count - s.p;
  while (r > s.p) {
    int64_t step = r == s.count ? 1 : s.block;
    int64_t a = r - step > s.p ? r - step : s.p;
    size_t bytes = static_cast<size_t>((r - a) * s.len);
    if (file_read_at(s.fd, offset_of(s, a), buffer.data(), bytes) != static_cast<int64_t>(bytes))
      return -1;
    // The new record travels right behind the saved ones in the slot.
    std::vector<unsigned char> image(bytes + static_cast<size_t>(s.len));
    std::memcpy(image.data(), buffer.data(), bytes);
    std::memcpy(image.data() + bytes, new_record, static_cast<size_t>(s.len));
    if (write_slot(s, r, a, image.data()) != 0) return -1;
    if (file_write_at(s.fd, offset_of(s, a + 1), buffer.data(), bytes) != static_cast<int64_t>(bytes))
      return -1;
    s.table_written = true;
    r = a;
    progress_show(progress, total - (r - s.p), total);
    if (ask && r > s.p && progress_stop_requested(progress)) {
      *stop_asked = true;
      ask = false;
    }
  }
  if (write_slot(s, s.p, s.p, new_record) != 0) return -1;
  // With nothing moved, this is the write that makes the file longer.
  if (file_write_at(s.fd, offset_of(s, s.p), new_record, static_cast<size_t>(s.len)) != s.len)
    return -1;
  s.table_written = true;
  return table_file_cut(s.fd, s.head, s.len, s.count + 1);
}

// What the file holds from a length on (the end mark, or what a failed write left
// there) and its stored count, to put back after a failure.
struct FileTail {
  int64_t length = -1;
  std::vector<unsigned char> bytes;
  unsigned char stored_count[4] = {};
};

bool keep_tail(int fd, int64_t from, FileTail* tail) {
  tail->length = file_length(fd);
  if (tail->length < 0) return false;
  size_t n = tail->length > from ? static_cast<size_t>(tail->length - from) : 0;
  tail->bytes.resize(n);
  return (n == 0 || file_read_at(fd, from, tail->bytes.data(), n) == static_cast<int64_t>(n)) &&
         file_read_at(fd, 4, tail->stored_count, 4) == 4;
}

int put_tail_back(int fd, int64_t from, const FileTail& tail) {
  if (file_truncate(fd, tail.length) != 0) return -1;
  if (!tail.bytes.empty() && file_write_at(fd, from, tail.bytes.data(), tail.bytes.size()) !=
                                 static_cast<int64_t>(tail.bytes.size()))
    return -1;
  return file_write_at(fd, 4, tail.stored_count, 4) == 4 ? 0 : -1;
}

}  // namespace

int table_insert_record(int area, int32_t n, const unsigned char* bytes,
                        const Progress* progress) {
  WorkArea* wa = bytes ? table_writable(area) : nullptr;
  if (!wa) return kInsertFailed;
  TableExclusive exclusive(area);
  if (exclusive.result != 0) return kInsertFailed;
  wa->rewrite_state = kRewriteClean;
  if (table_lock(area, -1, true) != kLockGranted) return kInsertFailed;
  int32_t count = table_record_count(area);
  if (count < 0) return kInsertFailed;
  Insertion s;
  s.fd = wa->handle;
  s.head = wa->header_length;
  s.len = wa->record_length;
  s.count = count;
  s.p = n < 1 ? 0 : (n - 1 > count ? count : n - 1);
  s.block = engine_removal_block_bytes() / s.len > 0 ? engine_removal_block_bytes() / s.len : 1;
  if (s.block > s.count - s.p) s.block = s.count > s.p ? s.count - s.p : 1;

  std::vector<unsigned char> buffer(static_cast<size_t>((s.block + 1) * s.len));
  std::memcpy(buffer.data() + s.block * s.len, bytes, static_cast<size_t>(s.len));
  bool stop_asked = false;
  FileTail tail;
  if (!keep_tail(s.fd, offset_of(s, s.count), &tail)) return kInsertFailed;
  RemovalPlan plan;
  plan.kind = kRemovalInsert;
  plan.record_length = static_cast<uint32_t>(s.len);
  plan.header_length = static_cast<uint32_t>(s.head);
  plan.stride = static_cast<uint32_t>(kJournalHeader + (s.block + 1) * s.len);
  plan.count = s.count;
  plan.first = s.p;
  // The record the file's new last place holds: the old last record, moved up by the
  // first step, or the new record itself when nothing moves.
  if (s.p == s.count)
    plan.witness = journal_checksum(bytes, static_cast<size_t>(s.len));
  else if (!table_record_checksum(s.fd, s.head, s.len, s.count - 1, 0, &plan.witness))
    return kInsertFailed;
  RemovalJournal journal;
  if (journal_create(wa->name, plan, &journal) != 0) return kInsertFailed;
  s.journal = &journal;
  if (s.count > s.p) progress_show(progress, 0, s.count - s.p);
  if (run_insertion(s, s.count, buffer, progress, &stop_asked) != 0) {
    // Before any record moved, the table is whole as it was once the file's end is put
    // back, and the journal, gone first, can no longer finish what the user is told
    // did not happen.
    if (!s.table_written && journal_close(&journal, true) == 0) {
      put_tail_back(s.fd, offset_of(s, s.count), tail);
      return kInsertFailed;
    }
    journal_close(&journal, false);
    return rewrite_settle_failure(area, kRemovalInsert) == 0 ? kInserted : kInsertFailed;
  }
  journal_close(&journal, true);
  if (table_finish_rewrite(area, table_area(area), s.count + 1) != 0) return kInsertFailed;
  return stop_asked ? kInsertStoppedButDone : kInserted;
}

int insert_recover(RemovalJournal* journal, int fd, int64_t header_length,
                   int64_t record_length, const RemovalSlot& slot, const unsigned char* saved,
                   int64_t file_length) {
  const RemovalPlan& plan = journal->plan;
  Insertion s;
  s.journal = journal;
  s.fd = fd;
  s.head = header_length;
  s.len = record_length;
  s.count = plan.count;
  s.p = plan.first;
  s.block = (static_cast<int64_t>(plan.stride) - kJournalHeader) / record_length - 1;
  int64_t r = slot.r, a = slot.d;
  bool fits = s.block >= 1 && s.p >= 0 && s.p <= a && a <= r && r <= s.count &&
              r - a <= s.block && slot.saved == r - a + 1 &&
              file_length >= s.head + s.count * s.len;
  if (!fits) return -1;
  std::vector<unsigned char> buffer(static_cast<size_t>((s.block + 1) * s.len));
  const unsigned char* new_record = saved + (r - a) * s.len;
  std::memcpy(buffer.data() + s.block * s.len, new_record, static_cast<size_t>(s.len));
  // Repeat the step the slot describes, then go on from its low end. The saved records
  // live in the journal's slot buffer, which the next slot overwrites: they are used
  // up before it is written.
  size_t bytes = static_cast<size_t>((r - a) * s.len);
  if (bytes > 0 &&
      file_write_at(fd, s.head + (a + 1) * s.len, saved, bytes) != static_cast<int64_t>(bytes))
    return -1;
  bool stop_asked = false;
  return run_insertion(s, a, buffer, nullptr, &stop_asked);
}

}  // namespace kovu
