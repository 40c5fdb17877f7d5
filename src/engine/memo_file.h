// Reading memo texts: DBT files (dBASE) through the area's kept memo handle, and FPT
// files (FoxPro) opened for each read.
//
// DBT: the block size is the 16-bit value at offset 20 of the file (files that do not
// record one, with 0 there, use the usual 512). A memo starts at block × block size,
// either with a block header (0xFFFF, the 16-bit offset of the text, the 32-bit length
// counted from the block start) or plainly, running up to the first 0x1A.
// FPT: the block size is the big-endian 16 bits at offset 6 (0 is taken as FoxPro's
// usual 64); a memo block holds a 32-bit type, a big-endian 32-bit length and the text.
//
// A memo's block number is the memo field's text read as a whole number; 0 or blanks
// mean no memo. Nothing read from a memo file is trusted: offsets and lengths are held
// to the file and to the caller's buffer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/field_access.h"

namespace kovu {

constexpr int kFptViewBytes = 515;

// The memo text of record `recno` into `buffer` (NUL-terminated): its length, 0 for a
// record without memo or outside the table, -1 on failure. The current area is kept.
int memo_read(FieldRef field, int32_t recno, char* buffer, int size);
// The first bytes (at most kFptViewBytes, not terminated) of the current record's FPT
// memo into `buffer`: their number, 0 without memo, -1 when the FPT file cannot be read.
int memo_read_fpt(FieldRef field, unsigned char* buffer);
// The DBT and FPT file names that belong to an area's table (looked up case-blind;
// a name that does not exist yet takes the table name's case).
std::string memo_file_name(int area);
std::string memo_fpt_file_name(int area);

}  // namespace kovu
