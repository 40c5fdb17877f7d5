// Inserting a record in the middle of a table: the records from the insert position
// on move up by one and the new record takes the freed place. A DBF table has no free
// space, so this rewrites every record after the position; it is made safe against the
// death of the process with the same journal as the removals (removal_journal.h, kind
// 4).
//
// Moves run from the end of the table down, one block of records per step: a step
// saves in a new journal slot the originals of source a .. r-1 and the new record, and
// only then writes them at a+1 .. r. Invariant at every write, positions from 0, with
// (r, d = a) the newest slot and p the insert position:
//   - positions r+1 .. count hold the original records r .. count-1;
//   - positions 0 .. a-1 hold their original records (a = r once a step is whole);
//   - positions a .. r may hold anything; the slot holds the originals of a .. r-1.
// A slot with r = p says every record has moved: what is left is writing the new
// record at p and the end mark and count after count + 1 records. Resuming from any
// slot repeats its step and goes on, so the next open of the table finishes the insert.
//
// A failure part-way: before any record moved (the first step, which alone makes the
// file longer, failed) the file is put back and the result is kInsertFailed with the
// table as it was; after that the insert is finished from the journal at once and the
// result is kInserted with table_rewrite_state kRewriteFinishedAfterFailure, or, when
// that fails too, kInsertFailed with the area left guarded (kRewriteUnfinished,
// table_pack.h).
//
// The user's Esc between steps asks whether to stop; a half-moved table cannot be
// left as it is (a record would stand twice), so stopping finishes the insert without
// asking again, and the result says it was asked to stop.
#pragma once

#include <cstdint>

#include "base/progress.h"

namespace kovu {

struct RemovalJournal;
struct RemovalSlot;

enum InsertResult { kInserted = 0, kInsertFailed = -1, kInsertStoppedButDone = 1 };

// Makes `bytes` (one record length, delete flag first) record number n; n below 1
// counts as 1, above the count appends. The indexes are rebuilt afterwards and the
// table is unlocked; `recno` becomes 0. A read-only table rings the bell and gives -1.
int table_insert_record(int area, int32_t n, const unsigned char* bytes,
                        const Progress* progress);

// Resumes an insertion that an open journal describes (called by the open's recovery
// with the whole-file lock held), going on writing slots to that journal: 0 finished,
// -1 the journal does not fit the table.
int insert_recover(RemovalJournal* journal, int fd, int64_t header_length,
                   int64_t record_length, const RemovalSlot& slot, const unsigned char* saved,
                   int64_t file_length);

}  // namespace kovu
