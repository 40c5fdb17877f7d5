// Adding up one numeric field over every record of a table, deleted records included:
// the scan behind the sum tool.
//
// Records are read many to a system call, without record locks, as the text search
// reads them, and over a few threads for a large table; the blocks are added in record
// order, so the total is the one a single thread gives. A field's stored text is read as field_number reads it (blanks, one
// sign, digits, a point, digits, an exponent); a plain fixed-point text with no more
// decimals than the field declares, the form every numeric field is written in, is
// added exactly, in units of the field's last decimal place, so that a total of a
// million amounts keeps every cent. Any other text (an exponent, more decimals, more
// than 28 digits) is added as the real number field_number gives.
#pragma once

#include <cstdint>
#include <string>

#include "base/progress.h"

namespace kovu {

struct FieldSum {
  int decimals = 0;         // places of `exact`'s unit (the field's decimals, at most 18)
  __int128 exact = 0;       // the exactly read values, in units of 10^-decimals
  long double inexact = 0;  // the other values
  bool any_inexact = false;
  int32_t records = 0;      // records added
};

enum FieldSumResult {
  kSumDone = 0,
  kSumReadFailure = -1,
  kSumStopped = -2,  // the user stopped the scan
};

// Sums field `field` (0-based index) of `area` over records 1 to the record count.
// `progress` sees the records added against the count, after each block.
int table_sum_field(int area, int field, const Progress* progress, FieldSum* sum);
// The total: exact with the field's decimals when every value was added exactly, else
// with fifteen significant digits.
std::string field_sum_text(const FieldSum& sum);
// The value of one stored field text as the sum adds it.
void field_sum_add(FieldSum* sum, const char* text, int length);

// Records per read (tests use small blocks to see the bar advance record by record).
void engine_set_sum_block_records(int32_t records);

}  // namespace kovu
