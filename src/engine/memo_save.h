// Saving a memo text of one record: the text written into the table's memo file in the
// file's own form (memo_kind.h), and the record pointed at it.
//
// Locks, as the other xBase engines of this family take them and in their order: the
// record's lock (table.h) from reading the record's pointer to the last write of the
// record, and inside it the memo file lock (one byte at offset 0 of the memo file) from
// reading the memo file's header to the last change of the file; and, while old blocks are overwritten, the
// lock of their byte range that this program's DBT reader takes (memo_file.h). The
// record is read afresh under its lock, so a pointer another program set meanwhile is
// the one replaced.
//
// Where the text goes. An empty text stores no memo: the field becomes blanks (block
// 0). Otherwise the text is first written past the end of the file (past the header's
// next-free pointer and the file's length, whichever is further), the next-free
// pointer advanced and the memo file synced, and then the record is pointed at it and
// the table synced. When the text also fits the blocks the old memo had, and no other
// record or field points into those blocks (the table is read through to make sure: a
// record copied with the record buffer shares its memo), it is moved into them: the
// old blocks are overwritten and synced, the record pointed back at them and synced,
// and the copy at the end given back (the next-free pointer put back and the file cut
// to its old length). At every moment the record names either the old or the new text
// whole: the blocks a write changes are never the ones the record names at the time.
//
// A failure before the record names the new text gives back what was allocated and
// leaves everything as it was; one after it leaves the new text where the record
// names it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovu {

enum MemoSaveResult {
  kMemoSaved = 0,
  kMemoSaveFailed = -1,     // nothing changed; the reason is noted
  kMemoSaveNoFile = -2,     // the memo file cannot be opened
  kMemoSaveReadOnly = -3,   // the table or its memo file cannot be written
};

enum class MemoPlacement { kEmptied, kAppended, kInPlace };

struct MemoSaveOutcome {
  uint32_t block = 0;  // the block the record now names (0: no memo)
  MemoPlacement placement = MemoPlacement::kEmptied;
};

// Saves `text` as the memo of field `field` (0-based) of record `recno` of the area.
// Record 0 is a record not yet stored (a new one being typed): the text is written and
// only the record buffer is pointed at it. The area's record buffer is left as the
// caller had it (a form's typing stays), except that the memo field names the new text.
MemoSaveResult memo_save(int area, int field, int32_t recno, const void* text, size_t length,
              MemoSaveOutcome* outcome = nullptr);

}  // namespace kovu
