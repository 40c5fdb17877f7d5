// Building a filter: the record numbers of the records for which a compiled
// expression is true, in record-number order or in the order of the area's controlling
// index.
//
// The records are read many to a system call and the expression is evaluated on each
// in place (the area's record buffer points into the block while it is evaluated), so
// a filter over a large table builds at close to the speed of reading it. In index
// order each record's verdict is kept, and the index's entries are then walked for
// the list in key order: the same list, and the same record counted as the first one
// evaluated, as a visit of the records in key order gives.
//
// The list has no fixed size: every passing record is listed. A record on which the
// evaluation fails is not listed, unless it is the first record evaluated, when the
// expression is taken as unusable.
#pragma once

#include <cstdint>
#include <vector>

#include "base/progress.h"

namespace kovu {

enum FilterBuildResult {
  kFilterBuilt = 0,
  kFilterReadFailure = -1,
  kFilterStopped = -2,
  kFilterNotLogical = -3,  // the expression gives no logical value
};

// Fills `list` with the passing record numbers; the area's current record is put back
// as it was. `progress` sees the records visited against the record count.
int filter_build(int area, const unsigned char* form, std::vector<int32_t>* list,
                 const Progress* progress);

// Records per read in record-number order (tests use small blocks).
void engine_set_filter_block_records(int32_t records);

}  // namespace kovu
