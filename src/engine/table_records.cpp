// Reading, rewriting and appending records of an open table.
//
// Reading takes no lock: a record on the screen stays free for other programs to lock
// and change. A rewrite takes the record lock first, then reads the stored record into
// `old_record`: an unchanged record is not written, and the index layer finds the old
// keys there; the lock is let go after the write unless the caller held it already.
// An append takes the append lock, numbers the record from the file length as it is
// under that lock and takes that record's lock too, as the other engines do, so that
// it waits while another program holds the whole file; it writes the record and the
// 0x1A end mark in one write and then the count at offset 4; a failed append cuts the
// file back to its old length and puts back the bytes it covered (the old end mark).
// Both locks are let go when the append is done.
//
// With indexes, what a write reports is what happened: the indexes prepare their key
// changes before the record is stored (writing only pages they add, where a full disk
// shows first), so any failure up to the record's own write puts everything back and
// reports kRecordNotWritten; once the record is stored, the indexes finish, and one
// that cannot is set aside and reported by kRecordWrittenIndexStale.
#include <cstring>
#include <string>
#include <vector>

#include "base/bell.h"
#include "base/byte_order.h"
#include "engine/binary_fields.h"
#include "engine/lock_wait.h"
#include "engine/table.h"
#include "engine/table_pack.h"
#include "platform/clock.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

const IndexHooks& engine_index_hooks();

namespace {

WorkArea* select_area(int area) {
  WorkArea* wa = table_area(area);
  if (wa) engine().selected_area = area;
  return wa;
}

int64_t record_offset(const WorkArea* wa, int32_t recno) {
  return static_cast<int64_t>(wa->header_length) +
         static_cast<int64_t>(recno - 1) * wa->record_length;
}

int32_t count_from_length(const WorkArea* wa, int64_t length) {
  if (length < wa->header_length || wa->record_length == 0) return 0;
  int64_t count = (length - wa->header_length) / wa->record_length;
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

void stamp_today(WorkArea* wa) {
  CalendarDate today = platform_today();
  wa->header[1] = static_cast<unsigned char>(today.year - 1900);
  wa->header[2] = static_cast<unsigned char>(today.month);
  wa->header[3] = static_cast<unsigned char>(today.day);
}

// The lock of the record an append is about to write; a whole-file lock of this
// program covers it already. Kept apart from `locked_record`, which a caller may hold.
struct NewRecordLock {
  int fd = -1;
  int32_t recno = 0;
};

void release_new_record(NewRecordLock& lock) {
  if (lock.recno > 0) unlock_region(lock.fd, kLockBase + lock.recno, 1);
  lock.recno = 0;
}

// Takes the append lock and the lock of the record it will add, and sets *recno and
// *old_length. The record's lock is awaited without the append lock held, so that a
// program holding the whole file can append and let go meanwhile; the record number is
// then taken again. Granted, given up or failed; on failure no lock is held.
LockResult lock_for_append(int area, WorkArea* wa, NewRecordLock& lock, int32_t* recno,
                           int64_t* old_length) {
  lock.fd = wa->handle;
  for (;;) {
    LockResult rc = table_lock(area, 0, true);
    if (rc != kLockGranted) {
      release_new_record(lock);
      return rc == kLockGivenUp ? rc : kLockFailed;
    }
    *old_length = file_length(wa->handle);
    if (*old_length < 0) {
      release_new_record(lock);
      table_unlock(area, 0);
      return kLockFailed;
    }
    *recno = count_from_length(wa, *old_length) + 1;
    if (lock.recno == *recno) return kLockGranted;
    release_new_record(lock);
    if (wa->lock_state == kWholeFileLock || wa->locked_record == *recno) return kLockGranted;
    LockSubject subject{kSubjectRecord, wa->name, *recno};
    rc = lock_region_for(wa->handle, kLockBase + *recno, 1, false, subject);
    if (rc == kLockGranted) {
      lock.recno = *recno;
      return kLockGranted;
    }
    table_unlock(area, 0);
    if (rc != kLockRefused) return kLockFailed;
    rc = lock_region_for(wa->handle, kLockBase + *recno, 1, true, subject);
    if (rc != kLockGranted) return rc == kLockGivenUp ? rc : kLockFailed;
    lock.recno = *recno;
  }
}

// What a lock that was not granted leaves a record write with.
RecordWriteResult not_locked(LockResult rc) {
  return rc == kLockGivenUp ? kRecordLockGivenUp : kRecordNotWritten;
}

// The unique check's refusal: a duplicate key, or a key that could not be looked up.
RecordWriteResult refused_by_unique(int rc) {
  return rc == -2 ? kRecordDuplicateKey : kRecordNotWritten;
}

RecordWriteResult append_record(int area, WorkArea* wa) {
  NewRecordLock lock;
  int32_t recno = 0;
  int64_t old_length = 0;
  LockResult locked = lock_for_append(area, wa, lock, &recno, &old_length);
  if (locked != kLockGranted) return not_locked(locked);
  auto let_go = [&]() {
    release_new_record(lock);
    table_unlock(area, 0);
  };
  const IndexHooks& hooks = engine_index_hooks();
  const bool indexed = area_has_indexes(wa);
  if (indexed && hooks.check_unique) {
    int rc = hooks.check_unique(area, recno);
    if (rc != 0) {
      let_go();
      return refused_by_unique(rc);
    }
  }
  // The bytes the record will cover (the old end mark, or a partial record another
  // program left) are kept so that a failed append can put the file back as it was.
  int64_t offset = record_offset(wa, recno);
  size_t tail_length = old_length > offset ? static_cast<size_t>(old_length - offset) : 0;
  std::vector<unsigned char> tail(tail_length);
  if (tail_length > 0 &&
      file_read_at(wa->handle, offset, tail.data(), tail_length) != static_cast<int64_t>(tail_length)) {
    let_go();
    return kRecordNotWritten;
  }
  wa->recno = recno;  // RECNO() in a key is the new record's number
  int prepared = 0;
  if (indexed && hooks.prepare_keys) {
    prepared = hooks.prepare_keys(area, recno, true);
    if (prepared < 0) {
      let_go();
      return kRecordNotWritten;
    }
  }
  // The end mark travels with the record: record_length bytes of `record`, then 0x1A
  // in the byte after it (the buffer's terminator, put back afterwards).
  unsigned char* end = wa->record + wa->record_length;
  *end = 0x1A;
  int64_t written = file_write_at(wa->handle, offset, wa->record,
                                  static_cast<size_t>(wa->record_length) + 1);
  *end = '\0';
  unsigned char count[4];
  put_le32(count, static_cast<uint32_t>(recno));
  bool ok = written == wa->record_length + 1 && file_write_at(wa->handle, 4, count, 4) == 4;
  if (!ok) {
    // Whatever part of the record reached the disk would shift every later append.
    std::string why = failure_reason();
    file_truncate(wa->handle, old_length);
    if (tail_length > 0) file_write_at(wa->handle, offset, tail.data(), tail_length);
    if (indexed && hooks.abort_keys) hooks.abort_keys(area);
    let_go();
    failure_note(why);
    return kRecordNotWritten;
  }
  std::memcpy(wa->header + 4, count, 4);
  let_go();
  RecordWriteResult result = kRecordWritten;
  if (indexed && hooks.commit_keys && (hooks.commit_keys(area) != 0 || prepared == 1))
    result = kRecordWrittenIndexStale;
  stamp_today(wa);
  return result;
}

RecordWriteResult rewrite_locked(int area, WorkArea* wa, int32_t recno);

RecordWriteResult rewrite_record(int area, WorkArea* wa, int32_t recno) {
  // A lock the caller holds (or the whole file) stays; one taken here goes after.
  bool took = wa->lock_state != kWholeFileLock && wa->locked_record != recno;
  LockResult locked = table_lock(area, recno, true);
  if (locked != kLockGranted) return not_locked(locked);
  RecordWriteResult rc = rewrite_locked(area, table_area(area), recno);
  if (took) table_unlock(area, recno);
  return rc;
}

RecordWriteResult rewrite_locked(int area, WorkArea* wa, int32_t recno) {
  int64_t offset = record_offset(wa, recno);
  if (file_read_at(wa->handle, offset, wa->old_record, wa->record_length) !=
      wa->record_length)
    return kRecordNotWritten;
  wa->recno = recno;
  if (std::memcmp(wa->old_record, wa->record, wa->record_length) == 0) return kRecordWritten;
  const IndexHooks& hooks = engine_index_hooks();
  const bool indexed = area_has_indexes(wa);
  if (indexed && hooks.check_unique) {
    int rc = hooks.check_unique(area, recno);
    if (rc != 0) return refused_by_unique(rc);
  }
  int prepared = 0;
  if (indexed && hooks.prepare_keys) {
    prepared = hooks.prepare_keys(area, recno, false);
    if (prepared < 0) return kRecordNotWritten;
  }
  if (file_write_at(wa->handle, offset, wa->record, wa->record_length) != wa->record_length) {
    // A write cut short may have left part of the record: the stored one goes back.
    std::string why = failure_reason();
    bool restored = file_write_at(wa->handle, offset, wa->old_record, wa->record_length) ==
                    wa->record_length;
    if (indexed && hooks.abort_keys) hooks.abort_keys(area);
    failure_note(restored ? why : why + "; the record may be damaged");
    return kRecordNotWritten;
  }
  RecordWriteResult result = kRecordWritten;
  if (indexed && hooks.commit_keys && (hooks.commit_keys(area) != 0 || prepared == 1))
    result = kRecordWrittenIndexStale;
  stamp_today(wa);
  return result;
}

}  // namespace

int32_t table_record_count(int area) {
  WorkArea* wa = select_area(area);
  if (!wa) return -1;
  int64_t length = file_length(wa->handle);
  if (length < 0) return -1;
  wa->known_count = count_from_length(wa, length);
  return wa->known_count;
}

int32_t table_recno(int area) {
  WorkArea* wa = select_area(area);
  if (!wa) return 0;
  return wa->recno > 0 ? wa->recno : 0;
}

bool table_read_only(int area) {
  WorkArea* wa = select_area(area);
  return wa && wa->read_only;
}

Move table_go(int area, int32_t recno) {
  WorkArea* wa = select_area(area);
  if (!wa) return kMoveFailed;
  // Within the count last taken the record is read at once; past it, or when the file
  // no longer holds the whole record (another program cut it short), the length is
  // taken again, which is how appends and truncations by other programs are seen.
  bool counted = false;
  if (recno > wa->known_count) {
    if (table_record_count(area) < 0) return kMoveFailed;
    counted = true;
  }
  for (;;) {
    if (recno < 1 || recno > wa->known_count) {
      // The blank record a new one starts from: blanks, and the empty value of every
      // binary field.
      std::memset(wa->record, ' ', wa->record_length);
      binary_fields_blank(wa, wa->record);
      return kNoRecord;
    }
    int64_t got = file_read_at(wa->handle, record_offset(wa, recno), wa->record,
                               wa->record_length);
    if (got == wa->record_length) {
      wa->recno = recno;
      return kMoved;
    }
    if (got < 0 || counted) {
      wa->recno = recno;
      return kMoveFailed;
    }
    if (table_record_count(area) < 0) return kMoveFailed;
    counted = true;
  }
}

WorkArea* table_writable(int area) {
  WorkArea* wa = select_area(area);
  if (wa && wa->read_only) {
    bell_ring();
    return nullptr;
  }
  if (wa && wa->rewrite_state == kRewriteUnfinished) {
    // Only its journal may write into a half-done table (rewrite_retry).
    failure_note("the table is half rewritten by a " +
                 std::string(rewrite_words(static_cast<uint32_t>(wa->rewrite_kind))) +
                 " that must be finished first");
    return nullptr;
  }
  return wa;
}

RecordWriteResult table_write_record(int area, int32_t recno) {
  WorkArea* wa = table_writable(area);
  if (!wa) return kRecordNotWritten;
  // An append numbers its record from the length under the append lock: no count first.
  if (recno <= 0) return append_record(area, wa);
  int32_t count = table_record_count(area);
  if (count < 0) return kRecordNotWritten;
  if (recno > count) return append_record(area, wa);
  return rewrite_record(area, wa, recno);
}

}  // namespace kovu
