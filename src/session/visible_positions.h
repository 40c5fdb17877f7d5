// The positions through which the main screen walks its table: position n (from 1) is
// slot n of the filter list while a filter is on, otherwise the n-th record in the
// order of the controlling index, otherwise record number n. 0 is the position of an
// empty view.
//
// Invariant: a position is 0 only for an empty view; otherwise 1 <= position <=
// visible_count(area).
#pragma once

#include <cstdint>

#include "engine/results.h"

#include "session/filter_list.h"
#include "session/ordered_positions.h"

namespace kovu {

// The number of positions: the filter count while a filter is on, else the record
// count of the area (0 when it cannot be had).
int32_t visible_count(int area);
// Makes the record at position n current. Returns table_go's result: kMoved,
// kNoRecord (the buffer is blank), kMoveFailed.
Move go_to_position(int area, int32_t n);
// The record number at position n in natural order or through the filter list; 0 when
// there is none. With a controlling index the number is known only after a move.
int32_t position_record(int area, int32_t n);
// Reads the record shown at position n on the screen; the same mapping as
// go_to_position, kept apart so that drawing can be told from moving.
Move read_for_display(int area, int32_t n);
// The position at which record `recno` shows: its slot in the filter list, its place
// in the controlling index's order (its entry found by its key and number), or the
// record number itself; 0 when the record is not shown.
int32_t position_of_record(int area, int32_t recno);

}  // namespace kovu
