// The one-line prompt for a file name: a framed window over rows 8 to 12, columns 10
// to 70, with a label and an input line holding a starting text. Used by create table
// and by "Save structure as".
#pragma once

#include <string>

namespace kovu {

// The longest name the input line takes; it scrolls sideways past its shown width.
constexpr int kNameInputLength = 255;

// Shows the prompt until Enter or Esc ends the input (other ending keys, such as F2,
// give the input back). Returns the text typed with trailing blanks removed, and sets
// *cancelled on Esc (the text is then "").
std::string ask_name_line(const char* title, const char* label, const std::string& start,
                          bool* cancelled);

}  // namespace kovu
