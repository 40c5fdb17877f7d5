// The in-memory picture of one open table (`WorkArea`) and of its fields (`FieldDesc`),
// and the engine-wide state that holds them.
//
// A WorkArea lives in a slot of the work-area pool and is addressed by its area
// number (the slot). The open areas form one list in order of opening, linked through
// `links`; the engine remembers the newest and walks back through `prev`.
//
// Invariants kept by the table layer:
// - `record` and `old_record` point into one allocation of 2 * record_length + 1 bytes:
//   old_record, then record, then a NUL. `record` always holds the current record
//   exactly as in the file, or blanks.
// - `record_length` is 1 + the sum of the field lengths as recomputed at open; the
//   stored record length is never trusted.
// - `recno` is 0 from open until the first read, positive while a record is current,
//   -1 after a move past the end.
// - `known_count` never decides what a read gives: a record is read when the file holds
//   all of its bytes, whatever the count said.
// - At most one record lock is held (`locked_record`), plus either the append lock or
//   the whole-file lock (`lock_state`). Record locks are held only while a record is
//   written (or while a caller holds one on purpose), never while it is shown.
// - While the area is open its file carries the shared form of the share mode
//   (platform/file_share.h); while `exclusive_depth` is above 0, the exclusive form.
#pragma once

#include <cstdint>

#include "base/owned_buffer.h"
#include "base/slot_pool.h"

namespace kovu {

constexpr int kMaxFields = 1022;
constexpr int kMaxHeaderLength = 32767;
constexpr int kMaxRecordLength = 32767;
// The longest path an area keeps. DOS allowed 63 characters; Linux paths are longer.
constexpr int kMaxTableName = 4095;

struct FieldDesc {
  char name[11];     // up to 10 characters, NUL-terminated
  char type;         // 'C', 'N', 'F', 'D', 'L', 'M', or whatever the file holds
  uint16_t length;   // 16 bits: character fields may be longer than 255
  uint16_t decimals; // 0 for 'C'
  uint16_t offset;   // position in the record; the first field is at 1
};

enum LockState : int16_t { kNoFileLock = 0, kWholeFileLock = 1, kAppendLock = 2 };

// What the newest pack, range removal, truncation or insertion of an area left to tell
// (table_pack.h).
enum RewriteState : int16_t {
  kRewriteClean = 0,
  kRewriteFinishedAfterFailure = 1,  // a write failed part-way; the work was finished
  kRewriteIndexesNotRebuilt = 2,     // the records are done; an index rebuild failed
  kRewriteUnfinished = 3,            // half done: journal and whole-file lock kept,
                                     // every write refused until it is finished
};

struct WorkArea {
  PoolLinks links;
  char* name;             // the path as opened (NUL-terminated, owned by the area)
  int handle;             // descriptor of the table file
  bool read_only;         // the file could be opened for reading only
  int32_t locked_record;  // record this program holds a lock on, 0 when none
  int16_t lock_state;     // LockState
  int memo_handle;        // memo file descriptor, -1 until first needed
  uint16_t memo_block_size;
  int32_t recno;
  uint16_t record_length;
  uint16_t header_length;
  unsigned char* old_record;
  unsigned char* record;
  int16_t field_count;
  FieldDesc* fields;
  int16_t first_index;    // first IndexHandle of the area's index list, -1 when none
  int16_t order;          // controlling index, -1 for natural order: an IndexHandle, or
                          // a CDX tag (engine/index_order.h)
  int16_t compound_files; // CDX files open for the area (engine/cdx.h)
  unsigned char header[12];  // first 12 bytes of the file; the date is kept current
  uint64_t file_device;   // identity of the open file, so one file gets one area
  uint64_t file_inode;
  int16_t exclusive_depth;  // nested table_exclusive_begin calls not yet ended
  int16_t rewrite_state;  // RewriteState
  int16_t rewrite_kind;   // the RemovalKind the state tells of
  bool foreign_journal;   // the open found a journal that does not describe it
  uint8_t language_driver;  // header byte 29 as read at open: the code page mark, 0 none
  // The record count the file length gave when it was last taken (-1 before the first):
  // reads within it go straight to the file; a read past it, or one the file cuts
  // short, takes the length again. Only a hint: the file's bytes decide.
  int32_t known_count;
};

struct EngineState {
  SlotPool areas;
  SlotPool index_handles;
  SlotPool page_buffers;
  OwnedArray<unsigned char> work_buffer;  // the expression machine's stack
  int work_buffer_size = 0;
  int selected_area = -1;  // the area table_select made current (table_current)
  int newest_area = -1;
  bool started = false;
};

// The one engine of the process.
EngineState& engine();

int engine_start(int areas, int index_handles, int page_buffers, int work_buffer_size);
void engine_shutdown();

// The area record of an open area, or nullptr.
WorkArea* table_area(int area);

// True when a record write of the area has index keys to keep in step: an NTX index or
// a CDX file is open for it.
inline bool area_has_indexes(const WorkArea* wa) {
  return wa->first_index >= 0 || wa->compound_files > 0;
}

}  // namespace kovu
