// The table layer: opening, creating and closing DBF files, reading, rewriting and
// appending records, and the byte-range locks that share them with other programs.
//
// DBF file: a 32-byte header (version, update date YY MM DD from 1900, 32-bit record
// count at 4, 16-bit header length at 8, 16-bit record length at 10), 32-byte field
// descriptors up to a 0x0D terminator, then fixed-length records (delete flag '*' or
// ' ', then the fields), then one 0x1A byte.
//
// What opening trusts: the header length (at most 32,767) and the descriptors. The
// record length is recomputed from the fields, and the record count always comes from
// the file length, so that appends by other programs are seen at once; the stored
// count is written on append but never read. table_record_count takes the length each
// time it is asked; table_go reads a record within the count last taken with one read
// of the file and takes the length again only when the record lies past that count or
// the file no longer holds all of it, so reading for the screen and for scans costs one
// system call a record and still sees other programs' appends and truncations.
//
// Locks lie far beyond the data: the record lock is one byte at 1,000,000,000 + record
// number; the append lock, taken while the header is read at open, while the update
// date is written at close and around every append, is one byte at 1,000,000,000; the
// whole-file lock covers 1,000,000,000 bytes from there.
//
// Share mode: an open table holds the shared form (platform/file_share.h), so that
// other programs see it open; a table another program holds exclusively does not
// open. Work that rewrites the whole file (pack, range removal, truncation, insertion,
// structure change, rebuilding indexes) first takes the exclusive form, without
// waiting, for the table and its open indexes, and refuses when another program has
// the table open: it would go on working on a file that is no longer the table, or on
// records that moved under it.
//
// Locks: a record lock is taken around each rewrite and each append (the new record),
// never for reading; waits for a lock retry every 50 ms and let the program give up
// (lock_wait.h).
//
// Every operation reports by a small code and never shows a message. Operations that
// take an area make it current first and fail with -1 when no such area is open. A
// refusal notes its reason (platform/failure_reason.h) in the words below.
#pragma once

#include <cstdint>
#include <string>

#include "engine/results.h"
#include "engine/work_area.h"
#include "platform/file_lock.h"

namespace kovu {

constexpr int64_t kLockBase = 1000000000;
constexpr int64_t kWholeFileLockLength = 1000000000;

// The reasons noted when another program's open stands in the way.
constexpr const char* kExclusiveElsewhereText =
    "The table is in exclusive use by another program";
constexpr const char* kOpenElsewhereText = "The table is open in another program";

// A field as handed to table_create: the layout of FieldDesc (the offset is ignored).
using FieldSpec = FieldDesc;

enum FileOpenMode { kOpenExisting = 0, kCreateNew = 1, kCreateOrOverwrite = 2 };

int table_open(const std::string& name);
int table_create(const std::string& name, int field_count, const FieldSpec* fields,
                 bool must_be_new);
// Creates an empty table with these fields in the new, empty file open on `fd` (a work
// file, whose descriptor keeps its claim on it) and opens it on that very descriptor,
// which the area owns from then on; the descriptor is closed when this fails. The area
// number, or -1.
int table_create_on(int fd, const std::string& path, int field_count, const FieldSpec* fields);
int table_close(int area);
int table_select(int area);
int table_find(const std::string& name);
int table_current();

int32_t table_record_count(int area);
int32_t table_recno(int area);
bool table_read_only(int area);
// Reads record `recno`: kMoved, kNoRecord (outside the table: the buffer is blank),
// kMoveFailed.
Move table_go(int area, int32_t recno);

// Results of table_write_record. Below 0 nothing was stored (the table and every index
// are as they were); 0 and above the record was stored.
enum RecordWriteResult {
  kRecordWritten = 0,
  kRecordNotWritten = -1,
  kRecordDuplicateKey = -2,  // a unique index holds the new key for another record
  // Stored, but an index of the table could not be updated or is damaged: it is set
  // aside (no order, no keys) and must be rebuilt; the reason names it.
  kRecordWrittenIndexStale = 1,
  // Not stored: the wait for the record's lock was given up (the reason says whose).
  kRecordLockGivenUp = kLockGivenUp,
};
RecordWriteResult table_write_record(int area, int32_t recno);

// The area of a table that may be written, made current; a read-only table rings the
// bell and gives nullptr, as does an area that is not open. Every operation that writes
// records asks here first.
WorkArea* table_writable(int area);

// The table-flags byte of the header (offset 28; bit 0 marks a structural compound
// index, kTableHasStructuralIndex), read or with bits ORed in, under the append lock.
// The byte, or -1 (kLockGivenUp when the wait for the lock was given up); 0 or the
// same failures. A read-only table cannot be marked.
constexpr uint8_t kTableHasStructuralIndex = 0x01;
int table_header_flags(int area);
int table_set_header_flags(int area, uint8_t bits);
// From now on the open table refuses every write, as one opened read-only does.
int table_make_read_only(int area);

// Locks record `what`, the append lock (0) or the whole file (-1): granted; refused
// without waiting; given up (the program gave the wait up); failed.
LockResult table_lock(int area, int32_t what, bool wait);
int table_unlock(int area, int32_t what);

// The exclusive form of the table and of every index open on it, taken without
// waiting: granted (also when held already: calls nest), refused when another program
// has one of the files open (kOpenElsewhereText noted; nothing changed), failed. A
// read-only table fails. table_exclusive_end goes back to the shared form after the
// last begin.
LockResult table_exclusive_begin(int area);
int table_exclusive_end(int area);

// The exclusive form for the life of a scope: begun when made, ended when it goes if
// it was granted.
struct TableExclusive {
  explicit TableExclusive(int area) : area(area), result(table_exclusive_begin(area)) {}
  ~TableExclusive() {
    if (result == kLockGranted) table_exclusive_end(area);
  }
  TableExclusive(const TableExclusive&) = delete;
  TableExclusive& operator=(const TableExclusive&) = delete;
  int area;
  LockResult result;
};

// Descriptor of an existing (mode 0), new (1) or fresh (2) file; -1 when mode 1 finds
// the file present or a create fails; -2 when mode 0 cannot open it.
int file_open_shared(const std::string& path, int mode, bool* read_only = nullptr);
LockResult lock_region(int handle, int64_t offset, int64_t length, bool wait);
int unlock_region(int handle, int64_t offset, int64_t length);

// The name with the extension added when its last component has none; trailing
// blanks and NULs dropped. The extension takes the case of the name.
std::string name_with_extension(const std::string& name, const std::string& extension);
// The file-name part of a path (after the last '/' unless keep_directory), with or
// without its extension (cut at the last '.' of the file name).
std::string name_part(const std::string& path, bool keep_directory, bool keep_extension);

// Hooks through which the index layer keeps an area's indexes in step with its
// records. They are called only for areas whose `first_index` is set.
struct IndexHooks {
  // Before a write: 0 when no unique index holds the new key for another record,
  // -2 when one does, -1 when a key cannot be looked up.
  int (*check_unique)(int area, int32_t recno) = nullptr;
  // Before the record is stored: the keys of `record` added (append) or moved from
  // `old_record`, as far as that can be done without touching what the index files
  // hold. 0 ready; 1 ready, but an index is damaged and takes no keys; -1 failed, and
  // the indexes are as they were.
  int (*prepare_keys)(int area, int32_t recno, bool append) = nullptr;
  // After the record is stored: the prepared changes written. 0, or 1 when an index
  // could not be updated (it is set aside until rebuilt).
  int (*commit_keys)(int area) = nullptr;
  // The record could not be stored: the prepared changes dropped.
  void (*abort_keys)(int area) = nullptr;
  int (*close_all)(int area) = nullptr;
  int (*flush_all)(int area) = nullptr;
  // Every index of the area to the exclusive form (all or none: granted, refused,
  // failed) or back.
  LockResult (*exclusive_all)(int area, bool exclusive) = nullptr;
  // True when a key of an index of the area depends on the delete flag, so that a
  // change of the flag must go through table_write_record.
  bool (*keys_use_delete_flag)(int area) = nullptr;
};
void engine_set_index_hooks(const IndexHooks& hooks);

}  // namespace kovu
