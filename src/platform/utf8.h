// UTF-8, as terminals and file names on this system use it: the lead bytes, the
// checks that refuse overlong forms, surrogates and code points past U+10FFFF, and the
// encoding of a code point.
#pragma once

#include <cstddef>
#include <string>

namespace kovu {

// For a lead byte of a sequence of 2 to 4 bytes: that length, and in *bits the code
// point bits the lead byte carries. 0 for an ASCII byte, a continuation byte or a byte
// that can lead no valid sequence (0xC0, 0xC1, 0xF5 and above).
size_t utf8_sequence_length(unsigned char lead, char32_t* bits);
// Adds a continuation byte to the code point bits; false when the byte is none.
bool utf8_continue(unsigned char byte, char32_t* code);
// True when a decoded sequence of `length` bytes is a code point UTF-8 may encode so.
bool utf8_valid(char32_t code, size_t length);
// Appends the UTF-8 bytes of a code point.
void utf8_append(std::string& out, char32_t c);

}  // namespace kovu
