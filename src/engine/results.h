// The result codes that many of the engine's operations share, named, with the values
// callers and the conventions of xBase programs rely on: 0 success, -1 failure, 1 and
// 3 the ordinary ends (no such record or stopped on the first one; past the end or
// empty), -2 a refusal. Each operation's header says which of them it gives.
//
// The families of one operation keep their enums beside it: RecordWriteResult
// (table.h), InsertResult (table_insert.h), RewriteState (work_area.h), NtxOpenProblem
// and NtxDamage (ntx.h), FilterBuildResult (record_filter.h), FieldStoreResult
// (field_access.h); the locks' results are the platform's (LockResult,
// platform/file_lock.h).
#pragma once

namespace kovu {

// Moving to a record: table_go, table_top, table_bottom and table_skip, the positions
// of the main screen built on them, and the first, last and skip of an index order.
enum Move : int {
  kMoved = 0,           // on the record
  kNoRecord = 1,        // table_go: no such record (the record buffer is blank)
  kStoppedAtFirst = 1,  // table_skip: a negative count ran out on the first record
  kRanOut = 1,          // an index order's skip: fewer entries were left than asked
  kPastEnd = 3,         // past the last record (recno -1, the buffer blank), or empty
  kMoveFailed = -1,
};

// Looking a key up in an index: ntx_seek, ntx_find_entry, ntx_position_on_record.
enum Seek : int {
  kSeekFound = 0,         // on the whole key (ntx_find_entry: on its record's entry)
  kSeekPrefixFound = 1,   // ntx_seek: a shorter key found as a prefix
  kSeekOtherRecords = 1,  // ntx_find_entry: the key is there for other records only
  kSeekNoEntry = 1,       // ntx_position_on_record: the record has no entry
  kSeekGreater = 2,       // not found: on the next greater key
  kSeekPastEnd = 3,       // above every key
  kSeekEqualToEnd = 4,    // ntx_find_entry: the equal keys run to the end of the index
  kSeekFailed = -1,
};

// A walk of an index's entries from its current one (cdx_visit_entries,
// ntx_visit_entries): where it stopped.
enum EntriesEnd : int {
  kEntriesLimit = 0,    // the number asked for was visited; the index rests on the last
  kEntriesStopped = 1,  // the visitor asked to stop; the index rests on that entry
  kEntriesEnded = 2,    // no entry is left; the index rests after the end
  kEntriesFailed = -1,  // damage or a read failure (noted)
};

// Opening gives an area number, an index handle or a descriptor (0 and above), or:
enum OpenFailure : int {
  kOpenFailed = -1,   // it cannot be opened or made (the reason is noted)
  kOpenRefused = -2,  // the file is there but may not be had: another program has it
                      // open (an index made over it), or the system will not open it
};

}  // namespace kovu
