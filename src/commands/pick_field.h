// Choosing one field of the current table for a command (Search in field, Replace,
// Search & Replace): the one place the commands ask for a field.
#pragma once

namespace kovu {

// The chosen field's number (from 1), 0 when the user gave up.
int pick_field(const char* title);

}  // namespace kovu
