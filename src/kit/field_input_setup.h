// The one seam between forms and tables: an input field bound directly to a table
// field's bytes in its work area's record buffer.
#pragma once

#include <cstdint>

namespace kovu {

// Adds an input field at (row, column) of the current window that edits the field
// `ref` (a FieldRef of the table engine) in place; returns the input field's slot, or
// -1 for a bad reference or a full field pool.
int field_input_setup(int row, int column, int32_t ref);

}  // namespace kovu
