// The filter list of the main screen: the records that passed the filter in force, in
// the order the screen walks them (record numbers, or the controlling index's order).
// Position n of the view is slot n of the list while a filter is on.
//
// The list is built in blocks of records (or through the controlling index) by the
// engine, with no limit on its length; slot 0 is unused, so slot k holds the k-th
// passing record. A record on which the expression cannot be evaluated does not pass,
// unless it is the first one, when the expression is taken as unusable.
//
// Invariants: `filter_count` is -1 while no filter is on, else the number of filled
// slots of `filter_list`; the list is never read past that count. The expression in
// force is the one the list was last built from; only a build that succeeds changes it,
// so a typing mistake that did not compile never changes what a later rebuild applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/progress.h"

namespace kovu {

extern int32_t filter_count;               // -1 off
extern std::vector<int32_t> filter_list;   // record numbers, from slot 1

// Turns the filter off (every table (re)open does).
void filter_off();

// Compiles `expression` and builds the list from it over the main screen's table; an
// error is shown in a box. 0 built (the filter is on), -1 an error was shown (the
// filter is then off) or the user stopped the build through `progress` (the filter
// stays as it was).
int filter_list_build(const std::string& expression, const Progress* progress);

// Builds the list again from the expression in force, without a prompt, after a
// command changed the table or its order; nothing while the filter is off. The current
// record is put back. 0 when a filter is in force afterwards, 1 off, -1 an error was
// shown.
int filter_rebuild();

}  // namespace kovu
