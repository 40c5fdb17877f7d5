// CDX compound index files: opening, creating from a tag list, reindexing and closing
// them, and on each tag walking, seeking, adding and removing keys; plus the area-wide
// operations shaped like the table's IndexHooks, through which record writes keep every
// tag of an area's open CDX files in step.
//
// Layering: cdx_file (open, close, lock, flush, the page cache, the free list and the
// tag directory) under cdx_tag (the walk and the changes of one tag's tree) over
// cdx_node (one node's encoding); cdx_key evaluates and encodes keys, cdx_build writes
// whole files bottom-up, cdx_area keeps an area's tags in step with its records.
//
// Handles: a `CdxFile` is a slot of the CDX file pool, a `CdxTag` a slot of the tag
// pool; callers hold these numbers, never pointers across calls. A file belongs to the
// area that was current when it was opened; one file has one handle.
//
// Writes: each change of a tree is written at once, node by node, in an order that
// leaves the file after a kill at any moment either right or detectably damaged: new
// nodes before the nodes that point to them, a node's neighbours before the node that
// now points past them, parents after children, the tag header (its root) last. Every
// reader checks what it passes (counts, masks, offsets, key order, neighbours and
// separators, depth and cycles), so damage gives -1, never a crash or an endless walk.
//
// Results: 0 success, -1 failure (including a damaged file), -2 a refused lock or a
// duplicate key kept out of a unique tag; seeking and moving have the small codes of
// the NTX operations of the same names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/slot_pool.h"
#include "engine/cdx_format.h"
#include "engine/entry_place.h"
#include "engine/results.h"
#include "platform/file_lock.h"

namespace kovu {

struct CdxTagSpec {
  std::string name;        // up to 10 characters, stored upper-cased
  std::string expression;  // key expression
  std::string filter;      // FOR expression, empty for none
  bool unique = false;
  bool descending = false;
};

struct CdxFileState;
struct CdxCursor;

struct CdxFile {
  PoolLinks links;
  char* name;               // path as opened, owned; nullptr for a free slot
  int handle;               // file descriptor
  int16_t area;
  bool locked;              // the lock region is held and the headers were read under it
  bool changed;             // something was written while locked
  bool read_only;
  uint64_t file_device;
  uint64_t file_inode;
  CdxFileState* state;      // tags, cache, header image (owned)
};

struct CdxTag {
  PoolLinks links;
  int16_t file;             // -1 for a free slot
  uint32_t header_offset;
  char name[kCdxTagNameBytes];
  char key_type;            // 'C', 'N', 'D' or 'L'
  int16_t key_length;
  bool unique;
  bool descending;
  bool evaluable;           // both expressions compile and give the header's key form
  unsigned char pad;        // the trailing byte leaf nodes leave out
  unsigned char* key_code;  // compiled key expression (owned)
  unsigned char* for_code;  // compiled FOR expression, nullptr for none (owned)
  CdxCursor* cursor;        // path and position (owned)
};

// The structural index of a table: its path with the extension replaced by ".cdx",
// in the case of the table's name, or the spelling of such a file already there.
std::string cdx_structural_path(const std::string& table_path);

// Opening, creating, closing. cdx_open and cdx_create work on the current area.
int cdx_open(const std::string& name);
int cdx_create(const std::string& name, const std::vector<CdxTagSpec>& tags, bool must_be_new);
// Rebuilds every tag of the file from all records of its table, in a new file that
// then replaces the old one (the handle and its tag handles stay valid). 0 or -1.
int cdx_reindex(int file);
// The memory a build may use for sorting (shared by the tags of one file); more keys
// spill sorted runs to a work file and are merged.
constexpr size_t kCdxDefaultSortBudget = 64u << 20;
void cdx_set_sort_budget(size_t bytes);
// Whether an expression can be a tag's key (a character value of 1 to 240 bytes, a
// number, a date or a logical value) or its FOR condition (a logical value), compiled
// against the area: 0, or -1 with the reason noted. cdx_create applies the same rules,
// and refuses two tags of one name.
int cdx_check_key_expression(int area, const std::string& expression);
int cdx_check_for_expression(int area, const std::string& filter);
int cdx_close(int file);
int cdx_close_all(int area);
// Closes every CDX file of every area (the engine's shutdown).
void cdx_close_everything();
int cdx_find(const std::string& name);
// The open CDX files of an area, in opening order.
std::vector<int> cdx_files_of(int area);

// Locking: every operation that reads a tree takes the lock itself and keeps it until
// cdx_flush, which writes the header's change counter when something changed and lets
// the lock go. When another program changed the file since, the cached pages are
// dropped and each tag moves on from the entry it rested on.
LockResult cdx_lock(int file, bool wait);
int cdx_flush(int file);

// The tags, in the order they were created (the order of their headers in the file).
int cdx_tag_count(int file);
int cdx_tag(int file, int n);
int cdx_tag_by_name(int file, const std::string& name);
CdxTagSpec cdx_tag_spec(int tag);
char cdx_key_type(int tag);
int cdx_key_length(int tag);
// False when this program cannot compute the tag's keys (an expression it does not
// know, or one whose value does not fit the header): such a tag can be walked and
// sought, but no record write can keep it right.
bool cdx_tag_evaluable(int tag);

// Walking and seeking (codes as ntx_seek, ntx_find_entry, ntx_skip, ntx_top).
Seek cdx_seek(int tag, const unsigned char* key, int length);
Seek cdx_find_entry(int tag, const unsigned char* key, int length, int32_t recno);
int32_t cdx_skip(int tag, int32_t n);
Move cdx_top(int tag);
Move cdx_bottom(int tag);
// The current entry: its key (key-length bytes, valid until the next call on the tag)
// and record number; false when there is none.
bool cdx_entry(int tag, const unsigned char** key, int32_t* recno);
int32_t cdx_recno(int tag);
bool cdx_at_end(int tag);
// Where the current entry stands in the tag's order, estimated from the node path
// (engine/entry_place.h); false when the tag rests on no entry.
bool cdx_place(int tag, EntryPlace* place);
// Puts the tag on the entry of the area's current record. kSeekFound on it;
// kSeekNoEntry the record has no entry (its FOR condition is false, or the tag lacks
// it); kSeekFailed.
Seek cdx_position_on_record(int tag, int32_t recno);

// 0 added; 1 not added, a unique tag holds the key already; 2 that entry is there; -1.
int cdx_add_key(int tag, const unsigned char* key, int32_t recno);
// 0 removed; 1 no such entry; -1 error.
int cdx_remove_key(int tag, const unsigned char* key, int32_t recno);
// How many entries the tag holds, under the file's lock (kept held: cdx_flush lets it
// go). Counted by walking the tag once; then kept by the entries this program's own
// key changes add and remove, so that a tag with a FOR condition or a unique key is
// not walked again after each record write. Counted afresh after another program's
// change, a failed key change, a rebuild, a reload or a file set aside. -1 on a read
// failure.
int32_t cdx_entry_count(int tag);
// Forgets the remembered entry counts of every tag of the file: the next
// cdx_entry_count walks.
void cdx_forget_entry_counts(int file);
// The encoded key of the area's current `record` (key-length bytes into out) and
// whether the record belongs in the tag (its FOR condition). 0, or -1 when an
// expression fails or gives another type.
int cdx_record_key(int tag, unsigned char* out, bool* included);

// A full check of every tag: keys in order, every node reached once, neighbours and
// separators agreeing, free list apart from the trees. 0, or -1 with the problem.
int cdx_verify(int file, std::string* problem);

// The area-wide operations, shaped like IndexHooks (engine/table.h): they work on every
// tag of every CDX file open for the area.
int cdx_check_unique(int area, int32_t recno);
// The same for a rewrite of record `recno`, whose stored form is in `old_record`: a
// tag whose key the write leaves as it was is not looked at.
int cdx_check_unique_rewrite(int area, int32_t recno);
int cdx_update_keys(int area, int32_t recno, bool append);
int cdx_flush_all(int area);

// A record write in flight, told to every later run by an update marker beside the
// file (platform/update_marker.h; `<index>.upd`, as for NTX files): cdx_update_begin says '1' before the
// record is stored, cdx_update_end '0' after every tag took its keys. A marker that
// says '1' which this run did not set tells of a write cut short: the tags may not
// match the records (cdx_update_cut_short). 0, or -1 with the reason noted.
int cdx_update_begin(int file);
void cdx_update_end(int file);
bool cdx_update_cut_short(int file);
// True when the file's marker is held, so that record writes can be guarded by it.
bool cdx_update_guarded(int file);
// Clears the marker after a rebuild made the file right again (while held, it keeps
// saying '1' until the hold ends).
void cdx_update_clear(int file);
// Whole-table work that moves records (a pack, a removal, an insertion, a structure
// change) holds the marker at '1' from its start, so that a kill part-way leaves the
// file to be rebuilt; the hold ends with `hold` false, and the marker says '0' again
// when `done` (the records and the tags agree: nothing left unfinished).
int cdx_update_hold(int file, bool hold, bool done = true);
// Sets the file aside after a change that could not be finished: no more key changes,
// the marker left saying '1'. `reason` is noted.
void cdx_mark_damaged(int file, const std::string& reason);
bool cdx_file_damaged(int file);
std::string cdx_file_damage_reason(int file);
// The marker's path for an index file.
std::string cdx_marker_path(const std::string& index_path);

// The records of the pools, or nullptr for a slot that holds nothing.
CdxFile* cdx_file(int file);
CdxTag* cdx_tag_record(int tag);

}  // namespace kovu
