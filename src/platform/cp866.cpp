// The code page 866 glyph table. See cp866.h.
#include "platform/cp866.h"

#include "platform/code_pages.h"
#include "platform/key_codes.h"
#include "platform/utf8.h"

namespace kovu {

namespace {

constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char32_t kBox[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580};

constexpr char32_t kHigh[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457,
                                0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
                                0x2116, 0x00A4, 0x25A0, 0x00A0};

// ASCII stand-ins for 0xB0-0xDF: shades, then lines and corners.
constexpr char kBoxAscii[49] = "###|++++++|+++++++++-++++++++=+++++++++++++#####";

}  // namespace

char32_t cp866_to_unicode(uint8_t b) {
  if (b < 0x20) return kLow[b];
  if (b < 0x7F) return b;
  if (b == 0x7F) return 0x2302;
  if (b < 0xB0) return 0x0410 + (b - 0x80);  // А-Я then а-п
  if (b < 0xE0) return kBox[b - 0xB0];
  if (b < 0xF0) return 0x0440 + (b - 0xE0);  // р-я
  return kHigh[b - 0xF0];
}

int unicode_to_cp866(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x043F) return 0x80 + static_cast<int>(c - 0x0410);
  if (c >= 0x0440 && c <= 0x044F) return 0xE0 + static_cast<int>(c - 0x0440);
  for (int i = 0; i < 48; ++i)
    if (kBox[i] == c) return 0xB0 + i;
  for (int i = 0; i < 16; ++i)
    if (kHigh[i] == c) return 0xF0 + i;
  for (int i = 1; i < 32; ++i)
    if (kLow[i] == c) return i;
  if (c == 0x2302) return 0x7F;
  return -1;
}

char cp866_to_ascii(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  if (b >= 0xB0 && b < 0xE0) return kBoxAscii[b - 0xB0];
  switch (b) {
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0xFE: return '#';
    case 0xFB: return 'v';
    case 0xF8: return 'o';
    default: break;
  }
  if (b >= 0x80) return '?';
  return ' ';
}

namespace {

constexpr char kStandIn = '?';

// The code point of the UTF-8 sequence at text[at], and its length in *used; -1 when
// the bytes there form no valid sequence (overlong forms and surrogates included).
long decode_utf8(const std::string& text, size_t at, size_t* used) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) {
    *used = 1;
    return lead;
  }
  char32_t code = 0;
  size_t need = utf8_sequence_length(lead, &code);
  if (need == 0 || at + need > text.size()) return -1;
  for (size_t i = 1; i < need; ++i)
    if (!utf8_continue(byte(at + i), &code)) return -1;
  if (!utf8_valid(code, need)) return -1;
  *used = need;
  return static_cast<long>(code);
}

}  // namespace

std::string cp866_from_utf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t used = 1;
    long code = decode_utf8(text, at, &used);
    if (code < 0) {
      out += text[at];  // not UTF-8: the byte as code page 866 shows it
    } else if (code < 0x20 || code == 0x7F) {
      out += kStandIn;
    } else {
      int byte = unicode_to_cp866(static_cast<char32_t>(code));
      out += byte < 0x20 ? kStandIn : static_cast<char>(byte);
    }
    at += used;
  }
  return out;
}

std::u32string name_characters(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t used = 1;
    long code = decode_utf8(text, at, &used);
    out += code < 0 ? cp866_to_unicode(static_cast<uint8_t>(text[at])) : static_cast<char32_t>(code);
    at += used;
  }
  return out;
}

// GCC 12 at -O3 follows the byte into the inlined cp866_to_unicode past its b < 0x20
// test and reports kLow read out of bounds; the read cannot happen.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
std::string utf8_from_cp866(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x80) out += c;
    else utf8_append(out, cp866_to_unicode(b));
  }
  return out;
}
#pragma GCC diagnostic pop

uint16_t alt_letter_key(int letter) {
  static const uint8_t scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (letter >= 'a' && letter <= 'z') letter -= 32;
  if (letter < 'A' || letter > 'Z') return 0;
  return static_cast<uint16_t>(scan[letter - 'A'] << 8);
}

}  // namespace kovu
