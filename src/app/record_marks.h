// Marking a record for deletion and recalling it, through the record buffer and the
// table layer (so the record lock is taken and indexes are told). The delete flag is
// '*' when marked, a blank when not; bit 7 of the flag byte is kept as it was.
#pragma once

#include <cstdint>

#include "engine/results.h"
#include "platform/file_lock.h"

namespace kovu {

// 1 when the area's current record is marked, 0 when not, -1 when no such area.
int record_is_deleted(int area);
// The results of marking or recalling one record.
enum MarkResult : int {
  kMarkDone = 0,
  kMarkNoRecord = kNoRecord,    // table_go: no such record
  kMarkPastEnd = kPastEnd,
  kMarkFailed = -1,             // the record or its flag could not be read or written
                                // (the buffer's flag is put back)
  kMarkLockGivenUp = kLockGivenUp,  // the wait for its lock was given up (flag put back)
  kMarkWrittenIndexStale = 2,   // the flag was written but an index could not follow
                                // (table_write_record's kRecordWrittenIndexStale)
};
MarkResult record_mark(int area, int32_t record);
MarkResult record_recall(int area, int32_t record);

}  // namespace kovu
