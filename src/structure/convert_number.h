// The text of a numeric field carried into a numeric field of another width or other
// decimals during a structure change.
//
// Rule: with the decimals unchanged (and not 0) the trimmed text is right-aligned in
// the new width; with no decimals in the new field the text is cut at its decimal
// point (the fraction dropped, not rounded) and right-aligned. Every other change is
// worked out on the decimal digits of the text, never through binary floating point,
// so that no digit of a long number changes: decimals added get zeros, decimals
// removed (to a non-zero number) round half away from zero. A value that does not fit
// the new width becomes asterisks over the whole width; a text without digits becomes
// blanks (an empty value). The result is always exactly the new width.
#pragma once

#include <string>

namespace kovu {

std::string convert_number(int new_width, int new_decimals, int old_width, int old_decimals,
                           const std::string& old_text);

}  // namespace kovu
