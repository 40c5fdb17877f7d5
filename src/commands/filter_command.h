// The filter command of the main screen (Shift-F10): the prompt for the expression,
// "OFF", and the build of the filter list (session/filter_list.h holds the list, its
// count and the expression in force).
//
// The expression typed last is offered again at the next prompt; the expression of
// the filter in force is kept apart, so a typing mistake that did not compile never
// changes what a later rebuild (after pack or an index change) applies.
#pragma once

#include <string>

#include "session/command_call.h"

namespace kovu {

void run_filter(CommandCall&);  // Shift-F10

extern std::string filter_expression;  // offered at the prompt, at most 80 characters

// The interactive command: the prompt, "OFF" or the build. Returns 0 when a filter is
// in force afterwards, 1 off, -1 an error was shown.
int filter_apply();

}  // namespace kovu
