// Insert record (Shift-F4): a blank record, a copy of the current one or of a record
// chosen by number, before or after the current record.
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_insert_record(CommandCall&);  // Shift-F4: found = position

}  // namespace kovu
