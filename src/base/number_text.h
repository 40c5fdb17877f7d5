// The fixed-point text form of numbers that numeric fields, the expression function
// STR and numeric index keys share, and the readings of numbers from text.
//
// number_to_text returns its text in the shared conversion buffer of 130 bytes, which
// the date conversions use too; every call of the family overwrites it. The reading
// and writing here never depend on the process locale: the decimal point is '.'.
#pragma once

#include <cstdint>

namespace kovu {

constexpr int kConversionBufferSize = 130;
constexpr int kMaxNumberWidth = 128;

// The one buffer that number_to_text, date_to_text and date_from_text return.
char* conversion_buffer();

// x right-aligned in |width| characters (at most 128) with the given decimals (at
// most 15 and at most |width| - 1), or "**" when it does not fit.
const char* number_to_text(double x, int width, int decimals);
// n in exactly |width| characters at the destination, no terminator: right-aligned
// with blanks for a positive width, zero-filled for a negative one; all '*' when it
// does not fit.
char* long_to_text(int32_t n, char* destination, int width);
// The number at the start of the text (blanks skipped, reading at most 49 characters
// and stopping at the first that cannot belong to a number); 0 when there is none.
double text_to_number(const char* text, int length);
// The integer at the start of the text, read from at most 127 characters; values
// beyond 32 bits are held at the nearest limit.
int32_t text_to_long(const char* text, int length);

}  // namespace kovu
