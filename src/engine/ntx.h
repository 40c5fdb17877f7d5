// NTX index files: the records of an open index and of a cached page, and the
// operations on them (opening, creating, closing, locking, searching, moving, adding
// and removing keys, and rebuilding from the table).
//
// Layering: ntx_file (open, create, close, lock, flush, the table's hooks) over
// ntx_tree (the B-tree walk and its changes) over ntx_page_cache (page buffers, the
// path from the root to the current page, the released pages and their eviction);
// ntx_key encodes key values and ntx_build writes whole indexes bottom-up.
//
// An `IndexHandle` is a slot of the engine's index pool; a `PageBuffer` a slot of its
// page pool, shared by every index. Callers hold handles, never pointers across calls.
//
// Results: 0 success, -1 failure (including a damaged file), -2 a refused lock or a
// duplicate key kept out of a unique index; searching and moving have their own small
// codes, listed at each operation.
//
// Trust: an index is used only after opening has checked it against its table (its
// header, every page of its tree, the number of its entries, and for a sample of records
// that the keys this program computes are the keys the file holds). An index found
// damaged, then or later, is set aside: it orders nothing and takes no keys until it is
// rebuilt, and the reason is noted (platform/failure_reason.h) for the message.
//
// Crash safety: every change of an index is marked in flight in its update marker (the
// index's name with ".upd", platform/update_marker.h) from its first page until its
// header is written; a run that finds an update of an index cut short treats the index
// as damaged. A record write changes its indexes so that a full disk is met before
// anything is stored (ntx_change.cpp), and a rebuild writes a new file beside the index
// that replaces it only when complete.
#pragma once

#include <cstdint>
#include <string>

#include "base/slot_pool.h"
#include "engine/entry_place.h"
#include "engine/results.h"
#include "platform/file_lock.h"

namespace kovu {

constexpr int kNtxPageSize = 1024;
constexpr int kNtxHeaderBytes = 278;
constexpr int kNtxMaxKeySize = 338;
constexpr int kNtxMaxExpression = 255;
constexpr int kNtxReleasedLimit = 1024;
// No real tree comes near this depth (two keys per page still hold 3^40 entries); a
// deeper path means the file's child pointers run in a circle.
constexpr int kNtxMaxDepth = 40;

struct IndexHandle {
  PoolLinks links;            // the area's list: `first_index` is the newest, walk prev
  char* name;                 // path as opened, owned by the handle
  int handle;                 // file descriptor
  bool locked;                // the lock region is held and `header` was read under it
  int16_t area;
  unsigned char* key_code;    // compiled key expression
  int16_t path;               // current page buffer, -1 none; parents through prev
  int16_t depth;              // buffers in the path
  int16_t released_oldest;
  int16_t released_newest;
  int16_t released_count;
  int16_t released_limit;
  char key_type;              // 'C', 'N' or 'D'
  bool unique;
  uint16_t seen_version;
  uint32_t file_end;          // where the next page is appended, 0 when unknown
  uint64_t file_device;       // identity of the file, so one file has one handle
  uint64_t file_inode;
  // The entry the index rested on when another program's change dropped the cached
  // pages (kNtxMaxKeySize bytes, owned), so that moving on continues from there.
  unsigned char* saved_key;
  int32_t saved_recno;
  int16_t reposition;         // 1 saved_key holds the place, 2 it was after the end
  // Bytes 278 and 279 of the header page as opened: another engine marks a unique
  // index there (with signature 6), and a rebuild keeps that mark.
  unsigned char unique_mark[2];
  // Nested ntx_exclusive_begin calls not yet ended; the file is held in the shared
  // form of the share mode while open, in the exclusive one while this is above 0.
  int16_t exclusive_depth;
  unsigned char header[kNtxHeaderBytes];
  bool read_only;             // the file could be opened for reading only
  int16_t damaged;            // NtxDamage: set aside until rebuilt
  bool damage_reported;       // the damage was handed to a caller to report
  char* damage_reason;        // why it was set aside (owned), nullptr when sound
  // A change in flight (ntx_change.cpp): begun under the lock at its first page,
  // finished when its header is written.
  int marker_fd;              // the update marker held open, -1 none
  unsigned char* marker_map;  // its byte, mapped (platform/update_marker.h), or nullptr
  bool changing;
  bool wrote_existing;        // a page the file held before the change reached the disk
  bool building;              // a rebuild is writing a new file: no marker involved
  uint32_t change_start;      // the file's length when the change began
  unsigned char change_header[kNtxHeaderBytes];  // the header before the change
};

// Why an index is set aside.
enum NtxDamage : int16_t {
  kNtxSound = 0,
  kNtxCutShort = 1,   // an update was cut short (a run died, or a write failed)
  kNtxBroken = 2,     // its pages or header break the format's rules
  kNtxOutOfStep = 3,  // its entries do not match the table's records
};

// Why ntx_open failed.
enum NtxOpenProblem {
  kNtxOpened = 0,
  kNtxNoFile = 1,      // there is no such file
  kNtxNotAnIndex = 2,  // the file cannot be opened or read as an NTX index
  kNtxForeign = 3,     // its key cannot be computed here as the file holds it
  kNtxDamaged = 4,     // damaged: a rebuild (ntx_open_for_rebuild, ntx_reindex) mends it
};

struct PageBuffer {
  PoolLinks links;            // in a path: prev is the parent; released: the list
  bool dirty;
  int16_t position;           // current slot within the page
  uint32_t file_offset;
  bool freed;                 // the page is on the file's free list (its image says so)
  unsigned char page[kNtxPageSize];
};

// One entry of a page as found by ntx_entry.
struct NtxEntry {
  uint32_t child;
  int32_t recno;
  const unsigned char* key;   // key-size bytes inside the page buffer
};

// Opening, creating, closing and choosing the controlling index. When ntx_open fails,
// *problem says why and the reason is noted. An index another program holds
// exclusively does not open (kExclusiveElsewhereText noted); one that is created over an
// existing file is first held exclusively (-2 when another program has it open,
// kOpenElsewhereText noted; the file is left as it was).
int ntx_open(const std::string& name, NtxOpenProblem* problem = nullptr);
// Opens an index that ntx_open finds damaged (kNtxDamaged) so that ntx_reindex can
// rebuild it: the handle orders nothing and takes no keys until then. Any other
// problem fails as in ntx_open.
int ntx_open_for_rebuild(const std::string& name, NtxOpenProblem* problem = nullptr);
// Opens an index that is to be rebuilt at once (F6), checking only what decides whether
// it may be: a header, a key expression this program evaluates, keys it computes as the
// file holds them (ntx_check_to_rebuild); the rest of the file is replaced unread. The
// handle orders nothing until rebuilt; problem kNtxOpened, or kNtxDamaged for one found
// damaged on the way (it opens all the same), any other problem as in ntx_open.
int ntx_open_to_rebuild(const std::string& name, NtxOpenProblem* problem = nullptr);
int ntx_create(const std::string& name, const std::string& expression, bool unique,
               bool must_be_new);
int ntx_close(int handle);
int ntx_close_all(int area);
int ntx_find(const std::string& name);
int ntx_select(int handle);
// Takes the index's lock and reads its header under it: granted, refused (another
// program holds it and the caller would not wait) or failed (a wait given up too).
LockResult ntx_lock(int handle, bool wait);
int ntx_flush(int handle);
// Installs the hooks through which table writes keep the indexes in step; ntx_open
// and ntx_create do this themselves.
void ntx_install_hooks();
// The record-order hooks alone (table_top, table_bottom, table_skip and the rebuild
// after records move); ntx_install_hooks installs them too.
void ntx_install_order_hooks();

// Searching and moving. Every operation that reads the tree takes the index lock
// first and keeps it until ntx_flush (or table_unlock (area, -1), closing or
// deselecting): a caller that only reads should flush when it is done looking, so that
// other programs can change the index meanwhile. When another program changed the
// index since, the next move starts again from the entry this index rested on.
//
// For record order: ntx_top / ntx_bottom put the index on its first or last entry and
// ntx_recno names the record; ntx_skip moves by entries and returns how far it went
// (less than asked at either end; after the end, ntx_at_end); ntx_position_on_record
// puts the index on the entry of the area's current record, so that a move in index
// order can start from a record reached otherwise (a go to, a search). After a record
// write, an index whose key for the record changed rests on the record's new entry;
// the others stay where they were.
//
// ntx_seek: kSeekFound (the whole key), kSeekPrefixFound (a shorter key found as a
// prefix), kSeekGreater (not found: on the next greater key), kSeekPastEnd (above
// every key), kSeekFailed.
Seek ntx_seek(int handle, const unsigned char* key, int length);
// kSeekFound on that entry; kSeekOtherRecords the key is there for other records only;
// kSeekGreater and kSeekPastEnd as ntx_seek; kSeekEqualToEnd the equal keys run to the
// end of the index; kSeekFailed.
Seek ntx_find_entry(int handle, const unsigned char* key, int length, int32_t recno);
// Entries moved, with the sign of n; 0 on an empty index; -n on an error.
int32_t ntx_skip(int handle, int32_t n);
// The record numbers of the entries from the current one on, for walks that need
// nothing else: visit(context, recno) for each until it returns false, `limit` entries
// were visited or the entries end (an EntriesEnd: the index then rests on the entry
// visited last, or after the end, as ntx_skip would leave it). Leaves are read through
// the checks of a descent without joining the page cache. The index must rest on an
// entry (as ntx_top and ntx_skip leave it). *visited counts the calls.
int ntx_visit_entries(int handle, int32_t limit, bool (*visit)(void* context, int32_t recno),
                      void* context, int32_t* visited);
// kMoved positioned; kPastEnd an empty index; kMoveFailed.
Move ntx_top(int handle);
Move ntx_bottom(int handle);
// The current entry; false when none (no current page or past the last key).
bool ntx_entry(int handle, NtxEntry* entry);
// The record number of the current entry, 0 when none.
int32_t ntx_recno(int handle);
// True when the index is positioned after its last key (a seek or skip ran off).
bool ntx_at_end(int handle);
// Where the current entry stands in the index's order, estimated from the page path
// (engine/entry_place.h); false when the index rests on no entry or has lost its
// path to another program's change.
bool ntx_place(int handle, EntryPlace* place);
// Puts the index on the entry of the area's current record (its key evaluated on the
// record buffer and `recno`). kSeekFound on it; kSeekNoEntry the record has no entry
// (positioned where its key would be); kSeekFailed.
Seek ntx_position_on_record(int handle, int32_t recno);

// 0 added; 1 refused, the key is in this unique index; 2 the entry is there; -1 error.
int ntx_add_key(int handle, const unsigned char* key, int32_t recno);
// 0 removed; 1 no such entry; -1 error.
int ntx_remove_key(int handle, const unsigned char* key, int32_t recno);
// The encoded key of the area's current `record`: key-size bytes in a buffer the next
// call overwrites; nullptr when it cannot be evaluated.
const unsigned char* ntx_current_key(int handle);
char ntx_key_type(int handle);
int ntx_key_size(int handle);
bool ntx_unique(int handle);
// The index's NtxDamage (kNtxSound for a sound one, and for no such handle), and why
// it was set aside ("" when sound).
int ntx_damage(int handle);
std::string ntx_damage_reason(int handle);
// True once for each time the index was set aside, so that it is reported once.
bool ntx_take_new_damage(int handle);

// Rebuilding: one index, or every index of the current area for -1. 0 when every build
// succeeded; kLockRefused (-2) when another program has one of the files open (nothing
// was touched: a rebuild over a file another program reads would pull it from under
// it). Each index is built into a new file beside it, which replaces it only when
// complete: a build that fails (a duplicate key in a unique index, a full disk, a
// kill) leaves the old file exactly as it was, and the reason is noted. A rebuilt
// index is sound again.
int ntx_reindex(int handle);
// The exclusive form of an index file, without waiting: granted (calls nest), refused
// when another program has it open (kOpenElsewhereText noted), failed; and back.
LockResult ntx_exclusive_begin(int handle);
int ntx_exclusive_end(int handle);
// The same for every index of an area, all or none (exclusive), or back to shared for
// those held exclusively.
LockResult ntx_exclusive_all(int area, bool exclusive);
// The memory the build may use for sorting; larger tables spill sorted runs to a
// temporary file and merge them. The default is kNtxDefaultSortBudget.
constexpr size_t kNtxDefaultSortBudget = 16u << 20;
void ntx_set_sort_budget(size_t bytes);
size_t ntx_sort_budget();

// The handle's record, or nullptr for a slot that holds no open index.
IndexHandle* ntx_handle(int handle);

}  // namespace kovu
