// The filter of the main screen: the expression the user gave and the list of the
// records that passed it (visible_positions.h holds the list and its count).
//
// The expression typed last is offered again at the next prompt; the expression of
// the filter in force is kept apart, so a typing mistake that did not compile never
// changes what a later rebuild (after pack or an index change) applies.
#pragma once

#include <string>

namespace kovu {

extern std::string filter_expression;  // offered at the prompt, at most 80 characters

// reapply false: the interactive command (prompt, "OFF", build). reapply true: builds
// the list again from the expression in force, without a prompt; nothing while the
// filter is off. Returns 0 when a filter is in force afterwards, 1 off, -1 an error
// was shown.
int filter_apply(bool reapply);

}  // namespace kovu
