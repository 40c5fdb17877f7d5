// Filling a table that no other program can reach yet (a work table this run made and
// will put in another's place): its records written a block at a time where they
// belong, with no lock and no look at the file's length, and the stored count and the
// end mark written once, after the last record.
//
// Until table_fill_finish the file holds records its header does not count and has no
// end mark; that is harmless only because nothing else reads it before it is finished
// and synced (a failure or a kill on the way leaves a work file that is removed, never
// a table). A table someone may read or write takes its appends through
// table_append_records or table_write_record instead.
#pragma once

#include <cstdint>

namespace kovu {

// Writes `count` records of the area's record length, one after another in `records`,
// as records first .. first + count - 1 (from 1). 0, or -1 with the reason noted.
int table_fill_records(int area, int32_t first, const unsigned char* records, int32_t count);
// Ends the table after record `count`: the end mark after it, the count at offset 4,
// the file cut after the mark, and the area's header given the count and today's date.
// 0, or -1 with the reason noted.
int table_fill_finish(int area, int32_t count);

}  // namespace kovu
