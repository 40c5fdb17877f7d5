// Marking, unmarking or inverting the deletion flag of many records at once: every
// record of the table, or the records of a filter list.
//
// Only the flag byte of each record changes, straight in the file: neither the area's
// record buffer nor any index is involved. When the whole-file lock can be had at once
// the records are read and written back a block at a time; otherwise each record is
// locked on its own, and a record another program holds locked is skipped. When a key
// of an open index depends on the flag (DELETED(), DEL()), every record goes through
// table_write_record instead, so that the index follows.
#pragma once

#include <cstdint>
#include <vector>

#include "base/progress.h"

namespace kovu {

enum MarkKind { kMarkAll, kUnmarkAll, kInvertAll };

// `records` lists the record numbers to change in ascending order (a filter list), or
// is null for every record. Returns the number of records skipped because another
// program held them, -1 on a failure, or kMarksWrittenIndexStale when the marks were
// written but an index could not follow them (it is set aside until rebuilt; the reason
// is noted). The area's current record is read again afterwards so that its buffer
// shows the new flag.
constexpr int32_t kMarksWrittenIndexStale = -3;
int32_t table_mark_records(int area, MarkKind kind, const std::vector<int32_t>* records,
                           const Progress* progress);

}  // namespace kovu
