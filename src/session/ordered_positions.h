// Positions in the order of the controlling index (an NTX index or a CDX tag):
// position n is the record reached by table_top and n - 1 steps of table_skip, the
// last position the order's last entry. A position is walked to from the nearest place
// known (the first entry, the last one, the last position reached), and the position
// of a record is counted from its entry to the nearer end, so that the main screen's
// rows near either end, or near the rows it showed, cost the tree's depth and the rows
// rather than the entries before them (ordered_positions.cpp says when the remembered
// place holds).
#pragma once

#include <cstdint>

#include "engine/results.h"

namespace kovu {

// Position n in the order of the area's controlling index: the first key and n - 1
// steps on (walked from whichever known place is nearest). kMoved, kNoRecord past the
// last position (a blank buffer), kMoveFailed.
Move go_to_ordered_position(int area, int32_t n);
// The position of record `recno` in the controlling index's order, its entry found by
// the key the record holds now and its number; the record is left current. 0 when the
// index has no entry for it (or cannot be read).
int32_t ordered_position_of_record(int area, int32_t recno);
// Where an entry that left the controlling index stood (`key` is key-size bytes): the
// position of the entry of `key` and `recno` when the index holds it, else of the first
// entry whose key comes after `key`, else of the last entry; that entry's record is
// left current. 0 when the index is empty or cannot be read.
int32_t ordered_position_from_key(int area, const unsigned char* key, int32_t recno);

// A run of reads of positions (the rows of one drawing) with the controlling index's
// lock kept from the first read to the release, rather than taken and given back (the
// header read again) for every row; the release gives it back. Runs nest. Nothing
// waits for a key or another program inside a run.
void ordered_reads_hold();
void ordered_reads_release(int area);
bool ordered_reads_held();

// Forgets the place the ordered walk of the main screen's positions remembers (an
// index opened, closed, created or rebuilt).
void ordered_positions_forget();

}  // namespace kovu
