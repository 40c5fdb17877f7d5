// Removing records from a table: packing away the records marked for deletion,
// removing a range of records, and truncating; and finishing any of them (or an
// insertion, table_insert.h) that a failure or a dead process left half-done.
//
// Results: table_pack 0 done, -1 failure, -i when the user stopped it at record i;
// table_remove_range 0 done, -1 failure or stopped by the user; table_truncate 0 or -1.
// On success the table is unlocked (table_unlock (area, -1)) and `recno` is 0; on a
// failure the whole-file lock stays until the caller unlocks or closes.
//
// What the table holds afterwards, whatever happens:
// - done: the records kept, in their old order, each once; the stored count matches
//   the length; one 0x1A ends the file; the indexes are rebuilt.
// - stopped by the user: a pack keeps every record from the one it stopped at as it
//   is (deleted ones stay marked) and has packed those before; a range removal cannot
//   stop half-way without losing the order, so it finishes without asking again and
//   reports -1. Either way the table is cut and its indexes rebuilt, as when done.
// - a failure part-way (a short read or write): before the operation returns, its
//   journal decides, as the next open would: when it shows nothing was changed yet the
//   table is as it was and the result is -1 (table_rewrite_state kRewriteClean); when
//   records had moved the work is finished from the journal and the result is that of
//   success, with kRewriteFinishedAfterFailure. When even that cannot write, the table
//   is left half done with kRewriteUnfinished: the journal stays for the next open,
//   the whole-file lock stays, and every write to the area is refused except one that
//   first finishes the work (table_writable tries again each time).
// - the process killed at any moment: the table is either untouched or, once the
//   next open has finished the work from the journal (removal_journal.h), done (or,
//   for a pack the user had stopped, done as a stopped pack or as a whole one).
//
// A journal is acted on only when the table still is what it describes: the same
// layout, the record count it covers (nothing appended since, by this program or
// another), and the checksums it keeps of records that must be where it says. One that
// does not match is left alone and the area says so (table_take_foreign_journal).
#pragma once

#include <cstdint>
#include <string>

#include "base/progress.h"

namespace kovu {

struct WorkArea;

int table_pack(int area, const Progress* progress);
int table_remove_range(int area, int32_t first, int32_t last, const Progress* progress);
int table_truncate(int area, int32_t count);

// What the newest pack, range removal, truncation or insertion of the area left to tell:
// a RewriteState (work_area.h), and the RemovalKind (removal_journal.h) it is about.
int table_rewrite_state(int area);
int table_rewrite_kind(int area);
// True once after an open that found beside the table a journal that does not describe
// it (and so was left alone).
bool table_take_foreign_journal(int area);

// Called by table_open with the append lock held and the header read: finishes the
// work a journal beside the table describes. 0 nothing to do, finished, or the journal
// does not describe the table (left alone; foreign_journal set); -1 the table is half
// done and cannot be made whole now (read-only, unreadable, or a write fails), and it
// is not opened.
int removal_recover(WorkArea* wa);

// For the operations that journal: after a failure part-way, with the whole-file lock
// held and the journal closed (kept), lets the journal decide as described above.
// 0 finished, -1 failed (the table as it was, or half done and guarded).
int rewrite_settle_failure(int area, uint32_t kind);
// Finishes the work a half-done area (kRewriteUnfinished) still owes: 0 finished (the
// area is whole and unlocked), -1 still half done (the reason is noted).
int rewrite_retry(int area);

// Shared by the operations that rewrite records in place (removals and insertion):
// writes 0x1A after `count` records and the count at offset 4, then cuts the file
// after the end mark (repeating it changes nothing); and, once the file is whole, puts
// the stored count and today's date into the area, rebuilds its indexes, forgets its
// position and releases its locks.
int table_file_cut(int fd, int64_t header_length, int64_t record_length, int64_t count);
int table_finish_rewrite(int area, WorkArea* wa, int64_t count);
// The checksum of the record at a position (0-based), from byte `skip` on; false when
// it cannot be read.
bool table_record_checksum(int fd, int64_t header_length, int64_t record_length,
                           int64_t position, int64_t skip, uint64_t* sum);

// A word for the work of a RemovalKind, for reasons: "pack", "zap", "insert".
const char* rewrite_words(uint32_t kind);

// Records moved per read and write, as bytes; the journal's slots are this large. Tests
// make it small to have many steps in a small table. 0 restores the default.
void engine_set_removal_block_bytes(int64_t bytes);
// The same setting, for insertion, which moves records in steps of this size too.
int64_t engine_removal_block_bytes();

}  // namespace kovu
