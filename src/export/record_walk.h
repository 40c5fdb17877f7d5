// The records a copy takes, in record-number order: a range, and within it optionally
// only the records marked for deletion and only the records of the filter list. The
// table file is read in blocks of about a megabyte, apart from the record buffer (the
// current record stays as it was); after each block the progress is shown and the user
// may stop.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/progress.h"

namespace kovu {

struct RecordChoice {
  int32_t start = 1;
  int32_t end = 0;            // held to the record count
  bool marked_only = false;   // only records marked for deletion
  bool filtered_only = false; // only the records in `filter_records`
  std::vector<int32_t> filter_records;  // any order; sorted by the walk
};

enum WalkResult {
  kWalkDone = 0,
  kWalkStopped = 1,     // the user chose to stop, or the block callback said stop
  kWalkFailed = -1,     // the table could not be read (reason noted)
};

// One block's chosen records: their numbers and their bytes (record length each).
struct RecordBlock {
  std::vector<int32_t> recnos;
  std::vector<const unsigned char*> records;
};

// Calls `each` with the chosen records of every block read; `each` answers false to
// stop the walk.
int walk_records(int area, const RecordChoice& choice, const Progress* progress,
                 const std::function<bool(const RecordBlock&)>& each);

// The first record from start to end marked for deletion, 0 when none (or -1 when the
// table cannot be read); only the flag bytes matter.
int32_t first_marked_record(int area, int32_t start, int32_t end);

// The bytes of each block read, and of each block of text written (tests make it small
// to cross block edges; 0 goes back to about a megabyte).
void export_set_block_bytes(int64_t bytes);
int64_t export_block_bytes();

}  // namespace kovu
