// Positions in the order of the controlling index (an NTX index or a CDX tag): position n is the record
// reached by table_top and n - 1 steps of table_skip; the last of the order's entries
// is position `entries` (the record count, or the entries a tag that leaves records out
// holds), reached by table_bottom.
//
// Nothing in the index counts the entries under a page, so a position is found by
// walking from a place whose position is known: the first entry, the last one, or the
// last position reached, whichever is nearest. The main screen reads its rows one
// position after the other, and a jump to either end (Ctrl-PgUp, Ctrl-PgDn) or a page
// on from the rows shown costs the depth of the tree and the rows, not the entries
// before them. The remembered place holds while the index is the same file, its header
// version (bumped by every change, by this program or another) and the record count
// are unchanged; the index commands forget it outright, since a rebuilt index may
// reuse a handle and a version.
//
// Every move takes the index lock (reading the header, which tells of other
// programs' changes) and gives it back at the end, so that other programs can change
// the index while the screen waits for a key; a run of reads (the rows of one drawing)
// keeps it from its first read to its release, and takes the record count once.
//
// The position of a record is counted from its entry (found by its key and number) to
// the nearer end of the order in one move, which goes page by page rather than entry
// by entry; which end is nearer the page path tells (engine/entry_place.h). The place
// found is remembered as well.
#include <climits>
#include <cstdlib>

#include "session/ordered_positions.h"

#include "base/dcheck.h"
#include "engine/index_order.h"
#include "engine/table.h"
#include "engine/table_order.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

struct Walk {
  bool valid = false;
  int area = -1;
  int handle = -1;
  uint64_t table_device = 0, table_inode = 0;
  uint64_t index_device = 0, index_inode = 0;
  uint32_t version = 0;
  int32_t count = 0;
  int32_t position = 0;
  int32_t recno = 0;
};

Walk walk;

// Nested ordered_reads_hold calls not yet released: while above 0 the index keeps its
// lock between reads.
int held = 0;

// The record count of the area as a run of reads first took it (-1 not yet taken):
// one look at the file's length serves every row of a drawing.
int held_area = -1;
int32_t held_count = -1;

// The end of one read: the lock goes back unless a run of reads holds it.
void let_go(int handle) {
  if (held == 0) order_flush(handle);
}

int32_t record_count(int area) {
  if (held == 0) return table_record_count(area);
  if (held_count < 0 || held_area != area) {
    held_area = area;
    held_count = table_record_count(area);
  }
  return held_count;
}

// The index's identity and version as read under its lock.
struct IndexState {
  uint64_t device = 0, inode = 0;
  uint32_t version = 0;
};

bool same_place(const Walk& w, int area, int handle, const WorkArea* wa,
                const IndexState& ix, int32_t count) {
  return w.valid && w.area == area && w.handle == handle &&
         w.table_device == wa->file_device && w.table_inode == wa->file_inode &&
         w.index_device == ix.device && w.index_inode == ix.inode &&
         w.version == ix.version && w.count == count;
}

// From the top: on the record, no such position (blank buffer), or failed.
Move from_top(int area, int32_t n) {
  Move rc = table_top(area);
  if (rc == kPastEnd) return kNoRecord;
  if (rc != kMoved) return kMoveFailed;
  if (n == 1) return kMoved;
  rc = table_skip(area, n - 1);
  if (rc == kPastEnd) return kNoRecord;
  return rc == kMoved ? kMoved : kMoveFailed;
}

// From the last entry, which is position `entries`: on the record, no such position
// (blank buffer), or failed (also when the order holds fewer entries than `entries`
// says, which another program's change between the count and the walk can bring:
// counting from the top then tells).
Move from_bottom(int area, int32_t n, int32_t entries) {
  Move rc = table_bottom(area);
  if (rc == kPastEnd) return kNoRecord;
  if (rc != kMoved) return kMoveFailed;
  if (n == entries) return kMoved;
  rc = table_skip(area, n - entries);
  if (rc == kPastEnd) return kNoRecord;
  return rc == kMoved ? kMoved : kMoveFailed;
}

// From the remembered place: on the record; anything else means start again.
Move from_remembered(int area, WorkArea* wa, int32_t n) {
  int32_t d = n - walk.position;
  if (d == 0 || wa->recno != walk.recno) {
    // Reading the record again keeps the buffer fresh and gives the skip its start.
    if (table_go(area, walk.recno) != kMoved) return kMoveFailed;
    if (d == 0) return kMoved;
  }
  return table_skip(area, d) == kMoved ? kMoved : kMoveFailed;
}

void remember(int area, int handle, int32_t position, int32_t count) {
  WorkArea* wa = table_area(area);
  IndexState ix;
  if (!wa || !order_version(handle, &ix.device, &ix.inode, &ix.version, true) || wa->recno <= 0 ||
      position < 1) {
    walk.valid = false;
    return;
  }
  walk.valid = true;
  walk.area = area;
  walk.handle = handle;
  walk.table_device = wa->file_device;
  walk.table_inode = wa->file_inode;
  walk.index_device = ix.device;
  walk.index_inode = ix.inode;
  walk.version = ix.version;
  walk.count = count;
  walk.position = position;
  walk.recno = wa->recno;
}

// How many entries the order holds (what position its last entry has), the table
// holding `count` records.
int32_t entry_total(int handle, int32_t count) {
  int32_t entries = order_entry_count(handle);
  return entries >= 0 ? entries : count;
}

// The position of the entry the index rests on, which is the entry of the area's
// current record, counted to the nearer end: one more than the entries before it, or
// `entries` less the entries after it. 0 when the index cannot be read.
int32_t position_of_entry(int area, int handle) {
  EntryPlace place;
  if (order_place(handle, &place) && (place.last || place.fraction > 0.5)) {
    const int32_t entries = entry_total(handle, record_count(area));
    int32_t after = order_skip(handle, INT32_MAX);
    if (after < 0) return 0;  // a read failure gives back the count asked for, negated
    if (entries - after >= 1) return entries - after;
    // More entries after it than the order holds (another program changed the table
    // between the count and the walk): counted from the first entry instead.
    WorkArea* wa = table_area(area);
    if (!wa || order_position_on_record(handle, wa->recno) != kSeekFound) return 0;
  }
  int32_t moved = order_skip(handle, -INT32_MAX);
  if (moved > 0) return 0;
  return 1 - moved;
}

}  // namespace

void ordered_positions_forget() { walk.valid = false; }

void ordered_reads_hold() {
  if (held++ == 0) held_count = -1;
}

bool ordered_reads_held() { return held > 0; }

void ordered_reads_release(int area) {
  KOVU_DCHECK(held > 0);
  if (held > 0 && --held == 0) {
    WorkArea* wa = table_area(area);
    if (wa && order_valid(wa->order)) order_flush(wa->order);
  }
}

int32_t ordered_position_of_record(int area, int32_t recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0 || recno < 1) return 0;
  const int handle = wa->order;
  const int32_t count = record_count(area);
  if (table_go(area, recno) != kMoved) return 0;
  int32_t position = 0;
  if (order_position_on_record(handle, recno) == kSeekFound) position = position_of_entry(area, handle);
  if (order_valid(handle)) {
    remember(area, handle, position, count);
    let_go(handle);
  }
  return position;
}

int32_t ordered_position_from_key(int area, const unsigned char* key, int32_t recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0 || !key) return 0;
  const int handle = wa->order;
  if (!order_valid(handle)) return 0;
  const int32_t count = record_count(area);
  int32_t position = 0;
  Seek rc = order_find_entry(handle, key, order_key_size(handle), recno);
  bool on_entry = rc >= 0 && rc != kSeekPastEnd && rc != kSeekEqualToEnd;
  // Above every key, or equal keys up to the end: the last entry is the nearest.
  if (!on_entry && rc >= 0) on_entry = order_bottom(handle) == kMoved;
  if (on_entry) {
    int32_t found = order_recno(handle);
    // The record is read first: counting from its entry starts from the current record.
    if (found > 0 && table_go(area, found) == kMoved) position = position_of_entry(area, handle);
  }
  if (order_valid(handle)) {
    remember(area, handle, position, count);
    let_go(handle);
  }
  return position;
}

Move go_to_ordered_position(int area, int32_t n) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0) return kMoveFailed;
  if (n < 1) return table_go(area, n);
  const int handle = wa->order;
  IndexState ix;
  if (!order_version(handle, &ix.device, &ix.inode, &ix.version, true)) return kMoveFailed;
  const int32_t count = record_count(area);
  const int32_t entries = entry_total(handle, count);
  // The nearest place whose position is known.
  const int64_t from_first = static_cast<int64_t>(n) - 1;
  const int64_t from_last = entries > 0 ? std::llabs(static_cast<int64_t>(entries) - n) : INT64_MAX;
  const int64_t from_walk = same_place(walk, area, handle, wa, ix, count)
                                ? std::llabs(static_cast<int64_t>(n) - walk.position)
                                : INT64_MAX;
  Move rc = kMoveFailed;
  bool done = false;
  if (from_walk < from_first && from_walk <= from_last) {
    done = from_remembered(area, wa, n) == kMoved;
    if (done) rc = kMoved;
  }
  if (!done && from_last < from_first) {
    rc = from_bottom(area, n, entries);
    done = rc == kMoved || rc == kNoRecord;
  }
  if (!done) rc = from_top(area, n);
  if (rc == kMoved) remember(area, handle, n, count);
  else walk.valid = false;
  if (order_valid(handle)) let_go(handle);
  return rc;
}

}  // namespace kovu
