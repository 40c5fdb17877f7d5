// Key and mouse decoding. See key_decoder.h.
#include "platform/key_decoder.h"

#include <curses.h>
#include <term.h>

#include <cstdio>
#include <cstring>

#include "platform/cp866.h"
#include "platform/key_codes.h"
#include "platform/utf8.h"

namespace kovu {

namespace {

struct NamedKey {
  const char* capability;
  uint16_t key;
};

constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", kKeyUp},      {"kcud1", kKeyDown},       {"kcub1", kKeyLeft},
    {"kcuf1", kKeyRight},   {"khome", kKeyHome},       {"kend", kKeyEnd},
    {"kpp", kKeyPgUp},      {"knp", kKeyPgDn},         {"kich1", kKeyIns},
    {"kdch1", kKeyDel},     {"kcbt", kKeyShiftTab},    {"kbs", kKeyBackspace},
    {"kent", kKeyEnter},    {"kLFT5", kKeyCtrlLeft},   {"kRIT5", kKeyCtrlRight},
    {"kHOM5", kKeyCtrlHome}, {"kEND5", kKeyCtrlEnd},   {"kPRV5", kKeyCtrlPgUp},
    {"kNXT5", kKeyCtrlPgDn}, {"kUP5", 0x8D00},         {"kDN5", 0x9100},
    {"kLFT3", 0x9B00},      {"kRIT3", 0x9D00},         {"kUP3", 0x9800},
    {"kDN3", 0xA000},       {"kHOM3", 0x9700},         {"kEND3", 0x9F00},
    {"kPRV3", 0x9900},      {"kNXT3", 0xA100},         {"kDC5", 0x9300},
    {"kIC5", 0x9200},
};

const char* capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || !*value) return nullptr;
  return value;
}

void add(KeyDecoder* d, const char* bytes, uint16_t key) {
  if (!bytes || !key) return;
  for (const KeySequence& s : d->sequences)
    if (s.bytes == bytes) return;  // the first name given to a sequence wins
  d->sequences.push_back({bytes, key});
}

void add_function_key(KeyDecoder* d, int number, uint16_t key) {
  char name[16];  // "kf" and any int
  std::snprintf(name, sizeof name, "kf%d", number);
  add(d, capability(name), key);
}

// Parameters of a CSI sequence: up to two numbers, 0 when absent.
struct Csi {
  int p[2] = {0, 0};
  int count = 0;
  bool private_marker = false;
  unsigned char final = 0;
};

uint16_t modified_function(int n, int modifier_param) {
  int bits = modifier_param > 1 ? modifier_param - 1 : 0;  // 1 Shift, 2 Alt, 4 Ctrl
  if (bits & 4) return function_key(n, 2);
  if (bits & 2) return function_key(n, 3);
  if (bits & 1) return function_key(n, 1);
  return function_key(n, 0);
}

// Cursor-pad keys with their Ctrl and Alt forms (PC scan codes).
uint16_t modified_cursor(int which, int modifier_param) {
  //                         Up      Down    Left    Right   Home    End     PgUp    PgDn    Ins     Del
  static const uint16_t plain[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyHome, kKeyEnd,
                                   kKeyPgUp, kKeyPgDn, kKeyIns, kKeyDel};
  static const uint16_t ctrl[] = {0x8D00, 0x9100, kKeyCtrlLeft, kKeyCtrlRight, kKeyCtrlHome,
                                  kKeyCtrlEnd, kKeyCtrlPgUp, kKeyCtrlPgDn, 0x9200, 0x9300};
  static const uint16_t alt[] = {0x9800, 0xA000, 0x9B00, 0x9D00, 0x9700,
                                 0x9F00, 0x9900, 0xA100, 0xA200, 0xA300};
  int bits = modifier_param > 1 ? modifier_param - 1 : 0;
  if (bits & 4) return ctrl[which];
  if (bits & 2) return alt[which];
  return plain[which];
}

uint16_t decode_csi(const Csi& c) {
  if (c.private_marker) return 0;
  int mod = c.count >= 2 ? c.p[1] : 1;
  switch (c.final) {
    case 'A': return modified_cursor(0, mod);
    case 'B': return modified_cursor(1, mod);
    case 'D': return modified_cursor(2, mod);
    case 'C': return modified_cursor(3, mod);
    case 'H': return modified_cursor(4, mod);
    case 'F': return modified_cursor(5, mod);
    case 'P': case 'Q': case 'R': case 'S': return modified_function(c.final - 'P' + 1, mod);
    case 'Z': return kKeyShiftTab;
    case '~':
      switch (c.p[0]) {
        case 1: case 7: return modified_cursor(4, mod);
        case 2: return modified_cursor(8, mod);
        case 3: return modified_cursor(9, mod);
        case 4: case 8: return modified_cursor(5, mod);
        case 5: return modified_cursor(6, mod);
        case 6: return modified_cursor(7, mod);
        case 11: case 12: case 13: case 14: case 15: return modified_function(c.p[0] - 10, mod);
        case 17: case 18: case 19: case 20: case 21: return modified_function(c.p[0] - 11, mod);
        case 23: return kKeyF11;
        case 24: return kKeyF12;
        default: return 0;
      }
    default: return 0;
  }
}

uint16_t decode_ss3(unsigned char f) {
  switch (f) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'M': return kKeyEnter;
    case 'P': case 'Q': case 'R': case 'S': return function_key(f - 'P' + 1, 0);
    default: return 0;
  }
}

uint8_t mouse_modifiers(int b) {
  uint8_t m = 0;
  if (b & 4) m |= kShiftLeft;
  if (b & 8) m |= kShiftAlt;
  if (b & 16) m |= kShiftCtrl;
  return m;
}

void fill_mouse(InputEvent* e, int b, int col, int row, bool release) {
  if (b & 64) return;  // the wheel: no counterpart on a PC mouse
  e->kind = kInputMouse;
  e->button = static_cast<uint8_t>(b & 3);
  e->modifiers = mouse_modifiers(b);
  e->row = static_cast<int16_t>(row < 0 ? 0 : row > 32767 ? 32767 : row);
  e->col = static_cast<int16_t>(col < 0 ? 0 : col > 32767 ? 32767 : col);
  if (release) {
    e->action = kMouseRelease;
  } else if (b & 32) {
    e->action = kMouseMotion;
  } else {
    e->action = kMousePress;
  }
}

// ESC [ < b ; x ; y M|m. Returns bytes used, 0 when incomplete.
size_t decode_sgr_mouse(const unsigned char* d, size_t n, InputEvent* e, bool* broken) {
  long v[3] = {0, 0, 0};
  int k = 0;
  for (size_t i = 3; i < n; ++i) {
    unsigned char c = d[i];
    if (c >= '0' && c <= '9') {
      if (v[k] < 100000) v[k] = v[k] * 10 + (c - '0');
    } else if (c == ';') {
      if (++k > 2) { *broken = true; return i + 1; }
    } else if (c == 'M' || c == 'm') {
      if (k == 2) fill_mouse(e, static_cast<int>(v[0]), static_cast<int>(v[1]) - 1,
                             static_cast<int>(v[2]) - 1, c == 'm');
      return i + 1;
    } else {
      *broken = true;
      return i;
    }
    if (i > 32) { *broken = true; return i + 1; }
  }
  return 0;
}

}  // namespace

void key_decoder_from_current_terminal(KeyDecoder* d) {
  d->sequences.clear();
  for (const NamedKey& k : kNamedKeys) add(d, capability(k.capability), k.key);
  for (int n = 1; n <= 10; ++n) add_function_key(d, n, function_key(n, 0));
  bool xterm_layout = capability("kf21") != nullptr;
  bool console_layout = !xterm_layout && capability("kf13") != nullptr;
  if (xterm_layout) {
    // Twelve keys per modifier: Shift from kf13, Ctrl from kf25, Alt from kf49.
    add_function_key(d, 11, kKeyF11);
    add_function_key(d, 12, kKeyF12);
    for (int n = 1; n <= 10; ++n) {
      add_function_key(d, 12 + n, function_key(n, 1));
      add_function_key(d, 24 + n, function_key(n, 2));
      add_function_key(d, 48 + n, function_key(n, 3));
    }
  } else if (console_layout) {
    // The Linux console sends Shift-F1 ... Shift-F10 as F11 ... F20.
    for (int n = 1; n <= 10; ++n) add_function_key(d, 10 + n, function_key(n, 1));
  } else {
    add_function_key(d, 11, kKeyF11);
    add_function_key(d, 12, kKeyF12);
  }
}

int key_decoder_from_terminfo(const char* term, KeyDecoder* decoder) {
  TERMINAL* saved = cur_term;
  int error = 0;
  if (setupterm(const_cast<char*>(term), -1, &error) != OK) {
    // A failed setupterm leaves the previous terminal current.
    set_curterm(saved);
    return -1;
  }
  TERMINAL* mine = cur_term;
  key_decoder_from_current_terminal(decoder);
  set_curterm(saved);
  del_curterm(mine);
  return 0;
}

size_t decode_input(const KeyDecoder& decoder, const unsigned char* d, size_t n, bool final,
                    InputEvent* e) {
  *e = InputEvent{};
  if (n == 0) return 0;

  // The terminal's own sequences first; the longest that matches wins.
  size_t best = 0;
  uint16_t best_key = 0;
  bool longer_possible = false;
  for (const KeySequence& s : decoder.sequences) {
    size_t len = s.bytes.size();
    if (len <= n) {
      if (len > best && std::memcmp(d, s.bytes.data(), len) == 0) {
        best = len;
        best_key = s.key;
      }
    } else if (std::memcmp(d, s.bytes.data(), n) == 0) {
      longer_possible = true;
    }
  }
  if (longer_possible && !final) return 0;
  if (best > 1 || (best == 1 && d[0] != 0x1B)) {
    e->kind = kInputKey;
    e->key = best_key;
    return best;
  }

  unsigned char c = d[0];
  if (c == 0x1B) {
    if (n == 1) {
      if (!final) return 0;
      e->kind = kInputKey;
      e->key = kKeyEsc;
      return 1;
    }
    unsigned char c1 = d[1];
    if (c1 == '[') {
      if (n >= 3 && d[2] == '<') {
        bool broken = false;
        size_t used = decode_sgr_mouse(d, n, e, &broken);
        if (used) {
          if (broken) *e = InputEvent{};
          return used;
        }
        if (!final) return 0;
        return n;  // truncated report
      }
      if (n >= 3 && d[2] == 'M') {  // X10 mouse: three bytes follow
        if (n < 6) return final ? n : 0;
        int b = d[3] - 32;
        bool release = (b & 3) == 3;
        fill_mouse(e, release ? (b & ~3) : b, d[4] - 33, d[5] - 33, release);
        return 6;
      }
      Csi csi;
      size_t i = 2;
      if (i < n && d[i] >= 0x3C && d[i] <= 0x3F) {
        csi.private_marker = true;
        ++i;
      }
      for (; i < n; ++i) {
        unsigned char p = d[i];
        if (p >= '0' && p <= '9') {
          if (csi.count == 0) csi.count = 1;
          int& v = csi.p[csi.count - 1 < 2 ? csi.count - 1 : 1];
          if (v < 10000) v = v * 10 + (p - '0');
        } else if (p == ';' || p == ':') {
          if (csi.count == 0) csi.count = 1;
          if (csi.count < 2) {
            ++csi.count;
          } else {
            csi.private_marker = true;  // more parameters than any key uses
          }
        } else if (p >= 0x20 && p <= 0x3F) {
          csi.private_marker = true;
        } else if (p >= 0x40 && p <= 0x7E) {
          csi.final = p;
          uint16_t key = decode_csi(csi);
          if (key) {
            e->kind = kInputKey;
            e->key = key;
          }
          return i + 1;
        } else {
          return i;  // not a CSI sequence after all: drop what came before
        }
        if (i > 40) return i + 1;
      }
      return final ? n : 0;
    }
    if (c1 == 'O') {
      if (n == 2) {
        if (!final) return 0;
        e->kind = kInputKey;
        e->key = alt_letter_key('O');
        return 2;
      }
      uint16_t key = decode_ss3(d[2]);
      if (key) {
        e->kind = kInputKey;
        e->key = key;
      }
      return 3;
    }
    if (c1 >= '0' && c1 <= '9') {
      e->kind = kInputKey;
      e->key = function_key(c1 == '0' ? 10 : c1 - '0', 0);
      return 2;
    }
    if (uint16_t alt = alt_letter_key(c1)) {
      e->kind = kInputKey;
      e->key = alt;
      return 2;
    }
    // Esc followed by anything else: Esc now, the rest is read on its own.
    e->kind = kInputKey;
    e->key = kKeyEsc;
    return 1;
  }

  if (c < 0x80) {
    if (c == 0) return 1;  // Ctrl-Space: no key of its own on a PC
    e->kind = kInputKey;
    e->key = c;
    return 1;
  }

  // UTF-8.
  char32_t code = 0;
  size_t need = utf8_sequence_length(c, &code);
  if (need == 0) return 1;  // a stray continuation byte or an invalid lead byte
  for (size_t i = 1; i < need; ++i) {
    if (i >= n) return final ? n : 0;
    if (!utf8_continue(d[i], &code)) return i;  // broken: drop the lead and what followed
  }
  if (!utf8_valid(code, need)) return need;  // overlong or a surrogate
  if (code < 0xA0) return need;  // C1 control codes: no key, no character
  int byte = unicode_to_cp866(code);
  e->kind = kInputKey;
  e->key = byte >= 0x20 ? static_cast<uint16_t>(byte) : kKeyCharacter;
  e->character = code;
  return need;
}

}  // namespace kovu
