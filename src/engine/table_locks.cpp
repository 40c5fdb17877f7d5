// Record, append and whole-file locks of an area, over the platform's byte-range locks;
// and the area's share mode, shared while open and exclusive for whole-file work.
#include "engine/table.h"

#include "engine/lock_wait.h"
#include "platform/failure_reason.h"
#include "platform/file_lock.h"
#include "platform/file_share.h"

namespace kovu {

namespace {
IndexHooks index_hooks;
}

void engine_set_index_hooks(const IndexHooks& hooks) { index_hooks = hooks; }

// The index layer's hooks, for the other table files.
const IndexHooks& engine_index_hooks() { return index_hooks; }

LockResult lock_region(int handle, int64_t offset, int64_t length, bool wait) {
  return lock_region_for(handle, offset, length, wait, LockSubject{});
}

int unlock_region(int handle, int64_t offset, int64_t length) {
  return platform_unlock(handle, offset, length);
}

LockResult table_lock(int area, int32_t what, bool wait) {
  WorkArea* wa = table_area(area);
  if (!wa) return kLockFailed;
  engine().selected_area = area;
  if (what < -1) what = -1;
  if (wa->lock_state == kWholeFileLock) return kLockGranted;
  if (what == -1) {
    table_unlock(area, -1);
    wa = table_area(area);
    LockResult rc = lock_region_for(wa->handle, kLockBase, kWholeFileLockLength, wait,
                                    LockSubject{kSubjectWholeFile, wa->name});
    if (rc == kLockGranted) wa->lock_state = kWholeFileLock;
    return rc;
  }
  if (what == 0) {
    if (wa->lock_state == kAppendLock) return kLockGranted;
    LockResult rc =
        lock_region_for(wa->handle, kLockBase, 1, wait, LockSubject{kSubjectAppend, wa->name});
    if (rc == kLockGranted) wa->lock_state = kAppendLock;
    return rc;
  }
  if (wa->locked_record == what) return kLockGranted;
  if (wa->locked_record > 0) {
    unlock_region(wa->handle, kLockBase + wa->locked_record, 1);
    wa->locked_record = 0;
  }
  LockResult rc = lock_region_for(wa->handle, kLockBase + what, 1, wait,
                                  LockSubject{kSubjectRecord, wa->name, what});
  if (rc == kLockGranted) wa->locked_record = what;
  return rc;
}

int table_unlock(int area, int32_t what) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  engine().selected_area = area;
  int result = 0;
  if (what < 0) {
    if (area_has_indexes(wa) && index_hooks.flush_all && index_hooks.flush_all(area) != 0)
      result = -1;
    // A half-done pack, removal or insertion keeps the whole-file lock, so that no other
    // program writes into the table before it is finished.
    if (wa->lock_state == kWholeFileLock && wa->rewrite_state == kRewriteUnfinished)
      return result;
    if (wa->lock_state == kWholeFileLock) {
      if (unlock_region(wa->handle, kLockBase, kWholeFileLockLength) != 0) result = -1;
    } else {
      if (wa->lock_state == kAppendLock && unlock_region(wa->handle, kLockBase, 1) != 0)
        result = -1;
      if (wa->locked_record > 0 &&
          unlock_region(wa->handle, kLockBase + wa->locked_record, 1) != 0)
        result = -1;
    }
    wa->lock_state = kNoFileLock;
    wa->locked_record = 0;
    return result;
  }
  if (what == 0) {
    if (wa->lock_state != kAppendLock) return 0;
    wa->lock_state = kNoFileLock;
    return unlock_region(wa->handle, kLockBase, 1);
  }
  if (wa->locked_record <= 0 || wa->lock_state == kWholeFileLock) return 0;
  int rc = unlock_region(wa->handle, kLockBase + wa->locked_record, 1);
  wa->locked_record = 0;
  return rc;
}

TableRecordHold::TableRecordHold(int area, int32_t recno) : area(area), recno(recno) {
  const WorkArea* wa = table_area(area);
  if (!wa) return;
  if (wa->lock_state == kWholeFileLock || wa->locked_record == recno) {
    result = kLockGranted;
    return;
  }
  result = table_lock(area, recno, true);
  took = result == kLockGranted;
}

TableRecordHold::~TableRecordHold() {
  const WorkArea* wa = table_area(area);
  if (took && wa && wa->locked_record == recno) table_unlock(area, recno);
}

LockResult table_exclusive_begin(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return kLockFailed;
  engine().selected_area = area;
  if (wa->exclusive_depth > 0) {
    ++wa->exclusive_depth;
    return kLockGranted;
  }
  // A read-only table rings the bell, as every writer does.
  if (!table_writable(area)) return kLockFailed;
  LockResult rc = file_share_exclusive(wa->handle);
  if (rc == kLockGranted && area_has_indexes(wa) && index_hooks.exclusive_all) {
    rc = index_hooks.exclusive_all(area, true);
    wa = table_area(area);
    if (rc != kLockGranted) file_share_end_exclusive(wa->handle);
  }
  engine().selected_area = area;
  if (rc == kLockRefused) failure_note(kOpenElsewhereText);
  if (rc != kLockGranted) return rc;
  wa->exclusive_depth = 1;
  return kLockGranted;
}

int table_exclusive_end(int area) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->exclusive_depth <= 0) return -1;
  if (--wa->exclusive_depth > 0) return 0;
  int result = 0;
  if (area_has_indexes(wa) && index_hooks.exclusive_all &&
      index_hooks.exclusive_all(area, false) != kLockGranted)
    result = -1;
  wa = table_area(area);
  if (file_share_end_exclusive(wa->handle) != 0) result = -1;
  engine().selected_area = area;
  return result;
}

}  // namespace kovu
