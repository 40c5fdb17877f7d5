// The list of a compound index's tags that Ctrl-F10 shows after opening a CDX file:
// one row a tag (its name, key expression and FOR condition), the first one chosen at
// first; Up and Down (Home, End) move the choice, Enter takes it, Esc gives up.
#pragma once

#include <string>
#include <vector>

namespace kovu {

// The row chosen (from 0), or -1 for Esc or an empty list.
int pick_tag(const std::string& title, const std::vector<std::string>& rows);

// The text of a tag's row: name, key expression and "FOR condition", in columns.
std::string tag_row_text(const std::string& name, const std::string& expression,
                         const std::string& filter, bool unique, bool descending);

}  // namespace kovu
