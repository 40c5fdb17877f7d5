// The record the main screen shows as current, known by its number, its bytes as they
// were drawn and its key in the controlling index, together with what the view was
// drawn from (the record count, the controlling index and that index's version).
//
// Other programs change the table while the screen waits for a key: they append,
// pack, insert, edit records and move keys. Before a key acts, the loop asks here
// whether the record shown is still the record at the shown position, and where it
// is now:
// - natural order: by its number, or, when the record count changed, by its bytes at
//   the numbers a removal or an insertion before it would have moved it to;
// - index order: by the key it holds now and its number, counted from the top;
// - filter list: by its slot, after the list is built again when records moved or the
//   record itself changed (it may no longer pass).
// A record that cannot be found again is gone: the view lands on its nearest
// neighbour (the record that took its number, or the next key in index order).
//
// Invariants: `recno` is the record read as current at `position`, or 0 when the view
// was empty or nothing could be read there; the stamp (`record_count`, `order`,
// `index_version`) was taken before that read.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/results.h"

namespace kovu {

struct ShownRecord {
  int area = -1;
  int32_t position = 0;
  int32_t recno = 0;
  std::vector<unsigned char> bytes;  // the record as drawn, delete flag included
  std::vector<unsigned char> key;    // its key in the controlling index, when one
  // What the view was drawn from.
  int32_t record_count = 0;
  int order = -1;
  uint32_t index_version = 0;
};

enum class Refound {
  kSame,     // nothing changed that shows
  kRedraw,   // the same record, unchanged, but the view around it changed (or its place)
  kChanged,  // the same record, changed by another program
  kGone,     // the record is gone: the view landed on another record
};

// Takes what the view is about to be drawn from (the record count, the controlling
// index and its version). Taken before the rows are read, so that a change made while
// they are read shows as a change at the next look.
void shown_record_stamp(ShownRecord* shown, int area);

// Reads the record at `position` (go_to_position's result is returned) and notes it as
// the record shown as current; position 0, or a position with no record, notes an
// empty view.
Move shown_record_read(ShownRecord* shown, int area, int32_t position);

// Finds the shown record again; *position becomes its position now (or the nearest
// record's, 0 for an empty view). The stamp is taken afresh. Anything but kSame wants a
// redraw (which reads and notes the current record again) before a key acts.
Refound shown_record_find(ShownRecord* shown, int area, int32_t* position);

}  // namespace kovu
