// The record edit form: inputs laid over the values the main screen shows (the value
// column of the record view, or the visible fields of the current browse row), edited
// in place in the area's record buffer and written back with F2 or Enter.
//
// The memo bookkeeping is what the memo viewer (export/memo_view.h) reads while the
// form is up: the memo inputs' field references in the order the form added them, and
// the record number being edited (for its title). It stays until the next form
// replaces it.
#pragma once

#include <cstdint>

namespace kovu {

// Edits record `recno`, the record the screen shows at view position `position`, or a
// new record when the position is 0 (the blank buffer is prepared here; the write
// appends). The record is taken by its number, so the form edits the record the
// screen showed even when another program has moved others into its position since.
// `first_shown` is the shown index of the record view's top line. Returns 0 when the
// record was written, 1 when the form ended any other way (Esc, the close box, a write
// the table refused, no such record). Leaves main_window current, the plain key-bar
// row shown and the frame corners redrawn.
int edit_record(int first_shown, int32_t position, int32_t recno);

// The memo action parameter of the form's n-th memo input (from 0): the memo kind in
// the high byte (0x10 for a DBT file, version byte 0x83 or 0x8B; else 0x20 for FPT)
// and n in the low byte.
int memo_action_parameter(int area, int ordinal);
constexpr int kMemoKindDbt = 0x1000, kMemoKindFpt = 0x2000;

// The bookkeeping of the last form.
int form_memo_count();
// The FieldRef of memo input `ordinal`, -1 when there is none.
int32_t form_memo_field(int ordinal);
int32_t form_memo_record();

}  // namespace kovu
