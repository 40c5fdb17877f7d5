// Deletion marks of single records. See record_marks.h.
#include "app/record_marks.h"

#include "engine/table.h"

namespace kovu {

int record_is_deleted(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  table_select(area);
  return (wa->record[0] & 0x7F) == 0x2A ? 1 : 0;
}

namespace {

// A read that did not land on the record, in the marks' words.
MarkResult not_read(Move rc) {
  return rc == kNoRecord ? kMarkNoRecord : rc == kPastEnd ? kMarkPastEnd : kMarkFailed;
}

MarkResult not_locked(LockResult rc) {
  return rc == kLockGivenUp ? kMarkLockGivenUp : kMarkFailed;
}

MarkResult written(RecordWriteResult rc) {
  if (rc == kRecordLockGivenUp) return kMarkLockGivenUp;
  if (rc < 0) return kMarkFailed;
  return rc == kRecordWrittenIndexStale ? kMarkWrittenIndexStale : kMarkDone;
}

}  // namespace

MarkResult record_mark(int area, int32_t record) {
  TableRecordHold hold(area, record);
  if (hold.result != kLockGranted) return not_locked(hold.result);
  Move rc = table_go(area, record);
  if (rc != kMoved) return not_read(rc);
  WorkArea* wa = table_area(area);
  unsigned char before = wa->record[0];
  // ORing keeps bit 7 and turns a blank flag (0x20) into '*' (0x2A).
  wa->record[0] = static_cast<unsigned char>(before | 0x2A);
  RecordWriteResult rc_write = table_write_record(area, record);
  if (rc_write < 0) wa->record[0] = static_cast<unsigned char>((before & 0x80) | 0x20);
  return written(rc_write);
}

MarkResult record_recall(int area, int32_t record) {
  TableRecordHold hold(area, record);
  if (hold.result != kLockGranted) return not_locked(hold.result);
  Move rc = table_go(area, record);
  if (rc != kMoved) return not_read(rc);
  WorkArea* wa = table_area(area);
  wa->record[0] = static_cast<unsigned char>((wa->record[0] & 0x80) | 0x20);
  return written(table_write_record(area, record));
}

}  // namespace kovu
