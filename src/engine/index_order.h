// The controlling order of an area, whichever kind of index gives it: `order` names
// either an NTX index (its handle) or a tag of an open CDX file (kCdxOrderBase + its
// tag handle). The operations here have the shapes and codes of the NTX operations of
// the same names (engine/ntx.h) and pass each call to the index that holds the order,
// so that the screen's positions, the refinding of its record and the record order of
// the table layer work alike over both.
//
// A CDX tag's reads take its file's lock; order_flush lets it go, as ntx_flush does.
#pragma once

#include <cstdint>
#include <string>

#include "engine/entry_place.h"
#include "engine/results.h"
#include "platform/file_lock.h"

namespace kovu {

constexpr int kCdxOrderBase = 0x4000;

inline bool order_is_cdx(int order) { return order >= kCdxOrderBase; }
inline int order_cdx_tag(int order) { return order - kCdxOrderBase; }
inline int order_of_cdx_tag(int tag) { return kCdxOrderBase + tag; }

// True when the order names an open index (or tag).
bool order_valid(int order);
Move order_top(int order);
Move order_bottom(int order);
int32_t order_skip(int order, int32_t n);
int32_t order_recno(int order);
bool order_at_end(int order);
Seek order_position_on_record(int order, int32_t recno);
Seek order_seek(int order, const unsigned char* key, int length);
Seek order_find_entry(int order, const unsigned char* key, int length, int32_t recno);
// Where the current entry stands in the order, estimated from the index's page path
// and exact at the first and the last entry (engine/entry_place.h): what tells from
// which end counting to an entry is shorter. False when the index rests on no entry.
bool order_place(int order, EntryPlace* place);
// The current entry's key (key-size bytes, valid until the next call) and record.
bool order_entry(int order, const unsigned char** key, int32_t* recno);
// The key of the area's current record, as order_entry gives keys; nullptr when it
// cannot be evaluated.
const unsigned char* order_current_key(int order);
int order_key_size(int order);
char order_key_type(int order);
LockResult order_lock(int order, bool wait);
int order_flush(int order);
// What tells one state of the index from another: the file's identity and its change
// counter (NTX header version, CDX change counter), read under the lock. False when it
// cannot be read. The lock is let go afterwards unless `keep_locked`.
bool order_version(int order, uint64_t* device, uint64_t* inode, uint32_t* version,
                   bool keep_locked = false);
// How many entries the order holds when that can differ from the record count (a CDX
// tag with a FOR condition or a unique one): counted by a walk once, then kept by this
// program's own key changes until another program changes the file (cdx_entry_count).
// -1 when every record has an entry (the record count tells), or on a read failure.
int32_t order_entry_count(int order);
// Selects the order of the current area: -1 for record-number order. The previous one
// is flushed.
void order_select(int order);

}  // namespace kovu
