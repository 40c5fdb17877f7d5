// A memo text as the lines the viewer shows and the editor edits, and back.
//
// Splitting: every pair CR LF or LF CR ends a line, both bytes dropped; the text after
// the last pair is the last line (so a text ending with a pair has an empty last line);
// a CR or LF that is not part of such a pair stays in its line. Joining puts CR LF
// between the lines, as memos store them: a text whose line breaks are all CR LF comes
// back byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovu {

std::vector<std::string> memo_split_lines(std::string_view text);
std::string memo_join_lines(const std::vector<std::string>& lines);

}  // namespace kovu
