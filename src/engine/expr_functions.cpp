// The fourteen functions of the expression language's own set, and the argument
// layout that every call shares (the xBase family's functions are in
// expr_xbase_functions.cpp).
//
// A call reads code, count, then its arguments last first. Arguments beyond the third
// are evaluated (their errors count) at the call's place and then dropped; the first
// three are laid out behind each other, the third at the place. Numbers used as
// integers are truncated toward zero and held within a range that no width or
// position can exceed, so that huge or NaN arguments never reach an integer
// conversion.
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/number_text.h"
#include "base/text_routines.h"
#include "engine/expr.h"
#include "engine/expr_machine.h"
#include "engine/table.h"
#include "platform/clock.h"

namespace kovu {

namespace {

void two_digits(unsigned char* out, int n) {
  out[0] = static_cast<unsigned char>('0' + (n / 10) % 10);
  out[1] = static_cast<unsigned char>('0' + n % 10);
}

// The current record of the current area, or nullptr.
const unsigned char* current_record() {
  WorkArea* wa = table_area(engine().selected_area);
  return wa ? wa->record : nullptr;
}

}  // namespace

int expr_integer(double x) {
  if (std::isnan(x)) return 0;
  x = std::trunc(x);
  if (x > 100000) return 100000;
  if (x < -100000) return -100000;
  return static_cast<int>(x);
}

bool expr_eval_function(ExprMachine& m, unsigned char code, int place, ExprValue& out) {
  int count = *m.at++;
  for (int k = count; k > 3; --k) {
    ExprValue dropped;
    if (!expr_eval_element(m, place, dropped)) return false;
  }
  int used = count < 3 ? count : 3;
  ExprValue args[3] = {};
  int places[3] = {place, place, place};
  int at = place;
  for (int k = used - 1; k >= 0; --k) {
    if (!expr_eval_element(m, at, args[k])) return false;
    places[k] = at;
    at += args[k].length;
  }
  unsigned char* b = m.buffer;
  switch (code) {
    case kExprDate: {
      if (!m.fits(place, 8)) return false;
      CalendarDate today = platform_today();
      two_digits(b + place, today.year / 100);
      two_digits(b + place + 2, today.year % 100);
      two_digits(b + place + 4, today.month);
      two_digits(b + place + 6, today.day);
      out = {'D', 8};
      return true;
    }
    case kExprTime: {
      if (!m.fits(place, 8)) return false;
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      two_digits(b + place, local.tm_hour);
      b[place + 2] = ':';
      two_digits(b + place + 3, local.tm_min);
      b[place + 5] = ':';
      two_digits(b + place + 6, local.tm_sec);
      out = {'C', 8};
      return true;
    }
    case kExprDtoc:
    case kExprDtos:
      if (used < 1 || args[0].type != 'D') return false;
      std::memmove(b + place, b + places[0], 8);
      out = {'C', 8};
      return true;
    case kExprCtod: {
      if (used < 1 || args[0].type != 'C' || !m.fits(place, 8)) return false;
      int n = args[0].length < 8 ? args[0].length : 8;
      std::memmove(b + place, b + places[0], static_cast<size_t>(n));
      std::memset(b + place + n, ' ', static_cast<size_t>(8 - n));
      out = {'D', 8};
      return true;
    }
    case kExprRecno:
      return m.put_number(place, table_recno(engine().selected_area), out);
    case kExprReccount: {
      int32_t n = table_record_count(engine().selected_area);
      return m.put_number(place, n < 0 ? 0 : n, out);
    }
    case kExprStr: {
      if (used < 1) return false;
      for (int k = 0; k < used; ++k)
        if (args[k].type != 'N') return false;
      // Without a width, 10; without decimals, none: as every xBase program gives
      // STR(n) and STR(n, width), so that their index keys are computed alike here.
      int width = used >= 2 ? expr_integer(m.number(places[1])) : 10;
      int decimals = used >= 3 ? expr_integer(m.number(places[2])) : 0;
      if (width > kMaxNumberWidth || width < -kMaxNumberWidth) width = kMaxNumberWidth;
      int n = width < 0 ? -width : width;
      if (!m.fits(place, n)) return false;
      const char* text = number_to_text(m.number(places[0]), width, decimals);
      // An overflow fills the whole width with '*', so the value keeps its width.
      if (text[0] == '*')
        std::memset(b + place, '*', static_cast<size_t>(n));
      else
        std::memcpy(b + place, text, static_cast<size_t>(n));
      out = {'C', n};
      return true;
    }
    case kExprVal:
      if (used < 1 || args[0].type != 'C') return false;
      return m.put_number(
          place, text_to_number(reinterpret_cast<const char*>(b + places[0]), args[0].length),
          out);
    case kExprSubstr: {
      if (used < 3 || args[0].type != 'C' || args[1].type != 'N' || args[2].type != 'N')
        return false;
      int length = args[0].length;
      int start = expr_integer(m.number(places[1]));
      int n = expr_integer(m.number(places[2]));
      if (length == 0 || n < 1) {
        out = {'C', 0};
        return true;
      }
      if (start < 1) start = 1;
      if (start > length) start = length;
      if (n > length - start + 1) n = length - start + 1;
      std::memmove(b + place, b + places[0] + start - 1, static_cast<size_t>(n));
      out = {'C', n};
      return true;
    }
    case kExprIif: {
      if (used < 3 || args[0].type != 'L' || args[1].type != args[2].type) return false;
      int chosen = m.logical(places[0]) != 0 ? 1 : 2;
      std::memmove(b + place, b + places[chosen], static_cast<size_t>(args[chosen].length));
      out = args[chosen];
      return true;
    }
    case kExprDeleted: {
      const unsigned char* record = current_record();
      return m.put_logical(place, record && record[0] == '*', out);
    }
    case kExprDel: {
      if (!m.fits(place, 1)) return false;
      const unsigned char* record = current_record();
      b[place] = record ? record[0] : ' ';
      out = {'C', 1};
      return true;
    }
    case kExprUpper: {
      if (used < 1 || args[0].type != 'C') return false;
      unsigned char* from = b + places[0];
      unsigned char* to = b + place;
      for (int k = 0; k < args[0].length; ++k) {
        to[k] = static_cast<unsigned char>(text_upper(static_cast<char>(from[k])));
      }
      out = {'C', args[0].length};
      return true;
    }
    default: {
      ExprArguments a;
      for (int k = 0; k < 3; ++k) {
        a.values[k] = args[k];
        a.places[k] = places[k];
      }
      a.used = used;
      return expr_eval_xbase_function(m, code, a, place, out);
    }
  }
}

}  // namespace kovu
