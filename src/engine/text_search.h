// Finding the first record whose stored text contains a search text, in every field or
// in one field, over a range of record numbers: the scan behind Search and Continue
// search.
//
// Matching is on the field's stored characters (numbers as right-aligned digits, dates
// as CCYYMMDD, logicals as one letter, memo fields as their block number), upper-cased
// a to z only, within one field: a match never runs from one field into the next, and
// only the first 999 characters of a field count, as its shared text does. The binary
// fields of Visual FoxPro tables are matched in what a user reads in them
// (field_reading: numbers right-aligned, a date and time as "CCYYMMDD hh:mm:ss"), and
// the null flags not at all.
//
// Speed: records are read many to a system call, without record locks; the caller
// reads the record it found under its lock (table_go) before showing it. The scan
// upper-cases each block once and searches it as one text, checking each hit against
// the field bounds, so a search that finds nothing runs at the speed of a byte search
// over the file. Large scans are spread over a few threads; what they find, show and
// ask is taken block by block in record order, as one thread would.
#pragma once

#include <cstdint>
#include <string>

#include "base/progress.h"
#include "engine/record_marks.h"

namespace kovu {

constexpr int kSearchAllFields = -1;

// Upper-cases a to z only; every other byte is left as it is.
void search_upper_case(unsigned char* bytes, size_t length);

// The first record number in first..last (clamped to the table) whose field (0-based
// index, or kSearchAllFields) contains `text`, which must already be upper-cased.
// 0 when none does or `text` is empty, -1 on a read failure, -2 when the user stopped
// the scan. `progress` sees the record number against the table's record count.
int32_t table_find_text(int area, int32_t first, int32_t last, const std::string& text,
                        int field, const Progress* progress);

// The same test over every record of the table (1 to its count when called), each
// record that holds the text marked: what a search in another order than record
// numbers reads first, so that it then only looks the marks up. 0 (also when `text` is
// empty: nothing marked), -1 on a read failure, -2 when the user stopped it. `marks`
// covers the records scanned; a record past them (appended meanwhile) was not seen.
int table_mark_text(int area, const std::string& text, int field, const Progress* progress,
                    RecordMarks* marks);

// Records per read of the scan (tests use small blocks to cross block edges).
void engine_set_search_block_records(int32_t records);

}  // namespace kovu
