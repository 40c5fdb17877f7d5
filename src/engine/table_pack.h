// Removing records from a table: packing away the records marked for deletion,
// removing a range of records, and truncating; and finishing any of them that a dead
// process left half-done.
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
// - the process killed at any moment: the table is either untouched or, once the
//   next open has finished the work from the journal (removal_journal.h), done (or,
//   for a pack the user had stopped, done as a stopped pack or as a whole one).
// - a failure part-way (a short read or write): the journal stays, so the next open
//   of the table finishes the work.
#pragma once

#include <cstdint>
#include <string>

#include "engine/progress.h"

namespace kovu {

struct WorkArea;

int table_pack(int area, const Progress* progress);
int table_remove_range(int area, int32_t first, int32_t last, const Progress* progress);
int table_truncate(int area, int32_t count);

// Called by table_open with the append lock held and the header read: finishes the
// removal a journal beside the table describes. 0 nothing to do or finished; -1 the
// table cannot be made whole (read-only, unreadable, or the journal does not fit the
// table's length), and it is not opened.
int removal_recover(WorkArea* wa);

// Shared by the operations that rewrite records in place (removals and insertion):
// writes 0x1A after `count` records and the count at offset 4, then cuts the file
// after the end mark (repeating it changes nothing); and, once the file is whole, puts
// the stored count and today's date into the area, rebuilds its indexes, forgets its
// position and releases its locks.
int table_file_cut(int fd, int64_t header_length, int64_t record_length, int64_t count);
int table_finish_rewrite(int area, WorkArea* wa, int64_t count);

// Records moved per read and write, as bytes; the journal's slots are this large. Tests
// make it small to have many steps in a small table. 0 restores the default.
void engine_set_removal_block_bytes(int64_t bytes);
// The same setting, for insertion, which moves records in steps of this size too.
int64_t engine_removal_block_bytes();

}  // namespace kovu
