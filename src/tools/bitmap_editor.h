// The bitmap editor: one byte shown as eight base-2 digits that the user flips. It
// edits a character of an input field (Ctrl-E in any form) or a byte of a record of
// the main screen's table (Ctrl-E on the main screen: the current record's first byte,
// its deletion flag).
//
// A byte of the table is read and written back through the table layer, under the
// record's lock, as a record rewrite in which only that byte changed; a read-only
// table is refused before anything is shown. Only bytes of records can be edited
// there: a position in the header or past the last record shows nothing and changes
// nothing.
#pragma once

#include <cstdint>

#include "session/command_call.h"

namespace kovu {

void run_edit_bitmap(CommandCall&);  // Ctrl-E

// `position` is 1-based within the table file and used with `file_flag`; otherwise
// `value` is the byte edited. Returns the new byte value, or 0 when the user gave up
// (Esc) or nothing could be edited or written (the user was told why).
int edit_bitmap(int64_t position, int file_flag, int value);
// The form reader's Ctrl-E: edit_bitmap of a character.
int edit_form_character(int value);

// The eight base-2 digits of a byte, most significant first ("01000001" for 'A'), and
// back (any character but "1" counts as 0).
void bitmap_digits(int value, char digits[9]);
int bitmap_value(const char* digits);

}  // namespace kovu
