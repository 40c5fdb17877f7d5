// Bulk deletion marks. See bulk_marks.h.
#include "engine/bulk_marks.h"

#include <vector>

#include "engine/table.h"
#include "platform/file_io.h"

namespace kovu {

const IndexHooks& engine_index_hooks();

namespace {

constexpr int64_t kBlockBytes = 1 << 20;

unsigned char new_flag(MarkKind kind, unsigned char old) {
  switch (kind) {
    case kMarkAll: return '*';
    case kUnmarkAll: return ' ';
    default: return old == '*' ? ' ' : '*';
  }
}

int64_t offset_of(const WorkArea* wa, int64_t recno) {
  return wa->header_length + (recno - 1) * static_cast<int64_t>(wa->record_length);
}

// A flag that takes part in an index key is changed through the table layer, so that
// the index follows; the record is read and written under its lock. 0, 1 the record
// was written but an index could not follow (it is set aside), -1 failure.
int mark_through_table(int area, MarkKind kind, int32_t recno) {
  TableRecordHold hold(area, recno);
  if (hold.result != kLockGranted) return -1;
  if (table_go(area, recno) != kMoved) return -1;
  WorkArea* wa = table_area(area);
  wa->record[0] = new_flag(kind, wa->record[0]);
  int rc = table_write_record(area, recno);
  return rc < 0 ? -1 : rc;
}

int mark_one(const WorkArea* wa, MarkKind kind, int32_t recno) {
  unsigned char flag = ' ';
  if (kind == kInvertAll && file_read_at(wa->handle, offset_of(wa, recno), &flag, 1) != 1)
    return -1;
  flag = new_flag(kind, flag);
  return file_write_at(wa->handle, offset_of(wa, recno), &flag, 1) == 1 ? 0 : -1;
}

// Every record, a block at a time, under the whole-file lock.
int mark_all_in_blocks(const WorkArea* wa, MarkKind kind, int32_t count, const Progress* progress) {
  const int64_t length = wa->record_length;
  int64_t per_block = kBlockBytes / length > 0 ? kBlockBytes / length : 1;
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length));
  for (int64_t r = 1; r <= count;) {
    int64_t n = count - r + 1 < per_block ? count - r + 1 : per_block;
    size_t bytes = static_cast<size_t>(n * length);
    if (file_read_at(wa->handle, offset_of(wa, r), block.data(), bytes) != static_cast<int64_t>(bytes))
      return -1;
    for (int64_t i = 0; i < n; ++i) block[i * length] = new_flag(kind, block[i * length]);
    if (file_write_at(wa->handle, offset_of(wa, r), block.data(), bytes) != static_cast<int64_t>(bytes))
      return -1;
    r += n;
    progress_show(progress, r - 1, count);
  }
  return 0;
}

}  // namespace

int32_t table_mark_records(int area, MarkKind kind, const std::vector<int32_t>* records,
                           const Progress* progress) {
  WorkArea* wa = table_writable(area);
  if (!wa) return -1;
  int32_t count = table_record_count(area);
  if (count < 0) return -1;
  int32_t current = wa->recno;
  int32_t skipped = 0;
  int result = 0;
  bool stale = false;
  int64_t total = records ? static_cast<int64_t>(records->size()) : count;
  if (total > 0) progress_show(progress, 0, total);
  const IndexHooks& hooks = engine_index_hooks();
  const bool through_table =
      area_has_indexes(wa) && hooks.keys_use_delete_flag && hooks.keys_use_delete_flag(area);
  bool whole = table_lock(area, -1, false) == kLockGranted;
  wa = table_area(area);
  if (whole && !records && !through_table) {
    result = mark_all_in_blocks(wa, kind, count, progress);
  } else {
    int64_t done = 0;
    auto visit = [&](int32_t recno) {
      if (recno < 1 || recno > count) return;
      if (!whole) {
        LockResult rc = table_lock(area, recno, false);
        if (rc == kLockRefused) {
          ++skipped;
          return;
        }
        if (rc != kLockGranted) {
          result = -1;
          return;
        }
      }
      if (through_table) {
        int rc = mark_through_table(area, kind, recno);
        if (rc < 0) result = -1;
        else if (rc == kRecordWrittenIndexStale) stale = true;
      } else if (mark_one(table_area(area), kind, recno) != 0) {
        result = -1;
      }
    };
    if (records) {
      for (int32_t recno : *records) {
        visit(recno);
        if (++done % 4096 == 0) progress_show(progress, done, total);
        if (result != 0) break;
      }
    } else {
      for (int32_t recno = 1; recno <= count && result == 0; ++recno) {
        visit(recno);
        if (recno % 4096 == 0) progress_show(progress, recno, total);
      }
    }
    if (result == 0 && total > 0) progress_show(progress, total, total);
  }
  table_unlock(area, -1);
  if (current > 0 && table_go(area, current) < 0) result = -1;
  if (result != 0) return -1;
  return stale ? kMarksWrittenIndexStale : skipped;
}

}  // namespace kovu
