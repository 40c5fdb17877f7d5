// Appending many records at once, for copies into a table (saving records to a
// table): the records of one block written in one write, under the same locks a single
// append takes.
//
// Locks: the append lock while the record count is read from the file length and the
// records, the end mark and the new count are written; the new records' own locks as
// one region for that time, so that a program holding the whole file, or one that locks
// a record it is about to append, is never written over. When that region cannot be had
// at once, or the table has open indexes that must take every new key, the block goes
// through table_write_record one record at a time instead.
//
// A block is appended whole or not at all: a failed write cuts the file back to its old
// length and puts back the bytes it covered (the old end mark). Only when the file
// cannot be cut back do the records it then holds count as appended.
#pragma once

#include <cstdint>

namespace kovu {

// Appends `count` records of the area's record length, one after another in `records`.
// 0, or -1 with the reason noted; *appended (when given) is the number of records of
// this block that were stored.
int table_append_records(int area, const unsigned char* records, int32_t count,
                         int32_t* appended = nullptr);

}  // namespace kovu
