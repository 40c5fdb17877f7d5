// The xBase family's functions that users type in filters and that other programs'
// index keys use, with the meanings that family gives them:
//   LEFT(c, n), RIGHT(c, n)   the first or last n characters (none for n below 1, the
//                             whole text for n beyond its length)
//   TRIM(c) = RTRIM(c), LTRIM(c), ALLTRIM(c)
//                             the text without its trailing, leading or both blanks
//   LEN(c)                    the length of the text
//   EMPTY(x)                  a text of blanks, tabs and line ends only, the number 0, an
//                             empty date, false
//   PADL(c, n [, fill]), PADR(c, n [, fill])
//                             the text filled on the left or right with the first
//                             character of fill (a blank by default) to n characters; a
//                             longer text keeps its first n
//   ABS(n), INT(n)            the magnitude; the whole part, toward zero
//   ROUND(n, d)               n rounded to d decimals (d below 0 rounds to tens,
//                             hundreds, ...), halves away from zero
//   STOD(c)                   the date the 8 characters CCYYMMDD give, an empty date
//                             when they are no valid date
// Every argument shown is required but PADL's and PADR's fill. Numbers used as counts
// are truncated toward zero. A date passed where a text is wanted (PADL, PADR) is its 8
// characters, as DTOC gives them here.
//
// Results are written at the call's place, over the arguments (memmove), and checked
// to fit the work buffer before any byte is written.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/date_convert.h"
#include "engine/expr.h"
#include "engine/expr_machine.h"

namespace kovu {

namespace {

bool is_text(const ExprArguments& a, int k) { return a.used > k && a.values[k].type == 'C'; }
bool is_number(const ExprArguments& a, int k) { return a.used > k && a.values[k].type == 'N'; }

bool put_text(ExprMachine& m, int place, const unsigned char* from, int n, ExprValue& out) {
  if (!m.fits(place, n)) return false;
  if (n > 0) std::memmove(m.buffer + place, from, static_cast<size_t>(n));
  out = {'C', n};
  return true;
}

// Halves away from zero, also where the binary value of a decimal half lies a hair
// below it (1.005 * 100 is 100.49999999999999): what a user who typed the decimal
// expects, and what the family's programs give.
double round_half_away(double y) {
  double whole = std::trunc(y);
  double part = std::fabs(y - whole);
  if (std::fabs(part - 0.5) <= std::fabs(y) * 4 * DBL_EPSILON)
    return whole + (y < 0 ? -1.0 : 1.0);
  return std::round(y);
}

double round_to(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  if (decimals > 300) return x;
  if (decimals < -330) return 0.0;
  if (decimals >= 0) {
    double scale = std::pow(10.0, decimals);
    double y = x * scale;
    if (!std::isfinite(y)) return x;
    return round_half_away(y) / scale;
  }
  double scale = std::pow(10.0, -decimals);
  return round_half_away(x / scale) * scale;
}

bool is_blank_byte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool expr_eval_xbase_function(ExprMachine& m, unsigned char code, const ExprArguments& a,
                              int place, ExprValue& out) {
  unsigned char* b = m.buffer;
  const unsigned char* text = b + a.places[0];
  const int length = a.used > 0 ? a.values[0].length : 0;
  switch (code) {
    case kExprLeft:
    case kExprRight: {
      if (!is_text(a, 0) || !is_number(a, 1)) return false;
      int n = expr_integer(m.number(a.places[1]));
      if (n < 0) n = 0;
      if (n > length) n = length;
      return put_text(m, place, code == kExprLeft ? text : text + length - n, n, out);
    }
    case kExprTrim:
    case kExprRtrim:
    case kExprLtrim:
    case kExprAlltrim: {
      if (!is_text(a, 0)) return false;
      int first = 0, end = length;
      if (code == kExprLtrim || code == kExprAlltrim)
        while (first < end && text[first] == ' ') ++first;
      if (code != kExprLtrim)
        while (end > first && text[end - 1] == ' ') --end;
      return put_text(m, place, text + first, end - first, out);
    }
    case kExprLen:
      if (!is_text(a, 0)) return false;
      return m.put_number(place, length, out);
    case kExprEmpty: {
      if (a.used < 1) return false;
      bool empty = true;
      switch (a.values[0].type) {
        case 'C':
          for (int k = 0; k < length && empty; ++k) empty = is_blank_byte(text[k]);
          break;
        case 'N': empty = m.number(a.places[0]) == 0; break;
        case 'D':
          for (int k = 0; k < length && empty; ++k) empty = text[k] == ' ';
          break;
        case 'L': empty = m.logical(a.places[0]) == 0; break;
        default: return false;
      }
      return m.put_logical(place, empty, out);
    }
    case kExprPadl:
    case kExprPadr: {
      if (a.used < 2 || (a.values[0].type != 'C' && a.values[0].type != 'D') ||
          !is_number(a, 1))
        return false;
      if (a.used >= 3 && a.values[2].type != 'C') return false;
      unsigned char fill = ' ';
      if (a.used >= 3 && a.values[2].length > 0) fill = b[a.places[2]];
      int n = expr_integer(m.number(a.places[1]));
      if (n < 0) n = 0;
      if (!m.fits(place, n)) return false;
      int kept = length < n ? length : n;
      int pad = n - kept;
      // The text lies behind the place (it is the first argument), so moving it first
      // and filling after never overwrites bytes still to be read.
      if (code == kExprPadl) {
        std::memmove(b + place + pad, text, static_cast<size_t>(kept));
        std::memset(b + place, fill, static_cast<size_t>(pad));
      } else {
        std::memmove(b + place, text, static_cast<size_t>(kept));
        std::memset(b + place + kept, fill, static_cast<size_t>(pad));
      }
      out = {'C', n};
      return true;
    }
    case kExprAbs:
      if (!is_number(a, 0)) return false;
      return m.put_number(place, std::fabs(m.number(a.places[0])), out);
    case kExprInt:
      if (!is_number(a, 0)) return false;
      return m.put_number(place, std::trunc(m.number(a.places[0])), out);
    case kExprRound:
      if (!is_number(a, 0) || !is_number(a, 1)) return false;
      return m.put_number(
          place, round_to(m.number(a.places[0]), expr_integer(m.number(a.places[1]))), out);
    case kExprStod: {
      if (!is_text(a, 0) || !m.fits(place, 8)) return false;
      char date[8];
      std::memset(date, ' ', 8);
      bool valid = length >= 8;
      if (valid) std::memcpy(date, text, 8);
      for (int k = 0; k < 8 && valid; ++k) valid = date[k] >= '0' && date[k] <= '9';
      // Year 0 is no year of the calendar: "00000000" is how some programs write an
      // empty date.
      valid = valid && std::memcmp(date, "0000", 4) != 0 && date_to_julian(date, nullptr) == 0;
      if (valid)
        std::memcpy(b + place, date, 8);
      else
        std::memset(b + place, ' ', 8);
      out = {'D', 8};
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kovu
