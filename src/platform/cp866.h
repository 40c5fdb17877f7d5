// Code page 866 as the screen shows it: every byte has one glyph (the PC glyphs in the
// control range, box drawing from 0xB0 to 0xDF, Cyrillic letters), and typed Unicode
// characters are mapped back to their byte when code page 866 has a place for them.
#pragma once

#include <cstdint>

namespace kovu {

// The Unicode code point shown for a byte.
char32_t cp866_to_unicode(uint8_t byte);
// The byte of a Unicode character, or -1 when code page 866 has none. Control
// characters below 0x20 map to themselves (they are keys, not glyphs).
int unicode_to_cp866(char32_t code);
// A plain ASCII stand-in for a byte, for terminals that cannot show Unicode.
char cp866_to_ascii(uint8_t byte);

}  // namespace kovu
