// The evaluator: a recursive walk over the prefix form. A binary operator evaluates
// its right operand at the place and its left operand just behind it, so the right
// one is always first in the buffer; both are always evaluated.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/byte_order.h"
#include "base/number_text.h"
#include "engine/binary_fields.h"
#include "engine/expr.h"
#include "engine/expr_machine.h"
#include "engine/field_access.h"
#include "engine/work_area.h"

namespace kovu {

namespace {

char last_type = 0;
int last_length = 0;

bool eval_field(ExprMachine& m, int place, ExprValue& out) {
  uint32_t bits = get_le32(m.at);
  m.at += 4;
  FieldRef ref = static_cast<FieldRef>(bits);
  int area = field_ref_area(ref);
  WorkArea* wa = m.cached;
  if (area != m.cached_area || !wa) {
    wa = table_area(area);
    m.cached_area = area;
    m.cached = wa;
  }
  int index = field_ref_index(ref);
  if (!wa || index < 0 || index >= wa->field_count) return false;
  const FieldDesc& f = wa->fields[index];
  const unsigned char* data = wa->record + f.offset;
  switch (f.type) {
    case 'N':
    case 'F':
      return m.put_number(place, text_to_number(reinterpret_cast<const char*>(data), f.length),
                          out);
    case 'L': {
      char c = f.length > 0 ? static_cast<char>(data[0]) : ' ';
      return m.put_logical(place, c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y', out);
    }
    case 'C':
      if (!m.fits(place, f.length)) return false;
      std::memcpy(m.buffer + place, data, f.length);
      out = {'C', f.length};
      return true;
    case 'D': {
      if (!m.fits(place, 8)) return false;
      int n = f.length < 8 ? f.length : 8;
      std::memset(m.buffer + place, ' ', 8);
      std::memcpy(m.buffer + place, data, static_cast<size_t>(n));
      out = {'D', 8};
      return true;
    }
    default:
      // The binary values of Visual FoxPro tables as numbers, and a date and time as
      // its date; memo fields, and the other types of other programs, have no value here.
      switch (binary_kind(f)) {
        case BinaryKind::kInteger:
        case BinaryKind::kCurrency:
        case BinaryKind::kDouble:
          return m.put_number(place, binary_number(f, data), out);
        case BinaryKind::kDateTime: {
          if (!m.fits(place, 8)) return false;
          std::memcpy(m.buffer + place, binary_datetime_text(data).data(), 8);
          out = {'D', 8};
          return true;
        }
        default:
          return false;
      }
  }
}

// Where the left text occurs in the right one.
bool contains(const unsigned char* hay, int hay_length, const unsigned char* needle, int length) {
  if (length == 0) return true;
  for (int k = 0; k + length <= hay_length; ++k)
    if (hay[k] == needle[0] && std::memcmp(hay + k, needle, static_cast<size_t>(length)) == 0)
      return true;
  return false;
}

bool eval_binary(ExprMachine& m, unsigned char code, int place, ExprValue& out) {
  ExprValue right, left;
  if (!expr_eval_element(m, place, right)) return false;
  int left_place = place + right.length;
  if (!expr_eval_element(m, left_place, left)) return false;
  if (left.type != right.type) return false;
  unsigned char* r = m.buffer + place;
  unsigned char* l = m.buffer + left_place;
  char type = left.type;
  switch (code) {
    case kExprAdd:
    case kExprSubtract:
      if (type == 'N') {
        double a = m.number(left_place), b = m.number(place);
        return m.put_number(place, code == kExprAdd ? a + b : a - b, out);
      }
      if (type != 'C') return false;
      // [right][left] becomes [left][right]; for '-' the left's trailing blanks then
      // move behind the right.
      std::rotate(r, l, l + left.length);
      if (code == kExprSubtract) {
        int blanks = 0;
        while (blanks < left.length && r[left.length - 1 - blanks] == ' ') ++blanks;
        std::rotate(r + left.length - blanks, r + left.length, r + left.length + right.length);
      }
      out = {'C', left.length + right.length};
      return true;
    case kExprMultiply:
    case kExprDivide:
    case kExprPower: {
      if (type != 'N') return false;
      double a = m.number(left_place), b = m.number(place);
      double x = code == kExprMultiply ? a * b
                 : code == kExprDivide ? (b == 0 ? 0.0 : a / b)
                                       : std::pow(a, b);
      return m.put_number(place, x, out);
    }
    case kExprAnd:
    case kExprOr: {
      if (type != 'L') return false;
      bool a = m.logical(left_place) != 0, b = m.logical(place) != 0;
      return m.put_logical(place, code == kExprAnd ? (a && b) : (a || b), out);
    }
    case kExprIn:
      if (type != 'C') return false;
      return m.put_logical(place, contains(r, right.length, l, left.length), out);
    case kExprExactEqual:
      // Equal values of any type: texts of the same length with the same bytes, not
      // the comparison over the shorter length that '=' makes.
      if (type == 'N') return m.put_logical(place, m.number(left_place) == m.number(place), out);
      if (type == 'L')
        return m.put_logical(place, (m.logical(left_place) != 0) == (m.logical(place) != 0), out);
      return m.put_logical(place,
                           left.length == right.length &&
                               std::memcmp(l, r, static_cast<size_t>(left.length)) == 0,
                           out);
    default: {
      int order;
      if (type == 'N') {
        double a = m.number(left_place), b = m.number(place);
        switch (code) {
          case kExprGreaterEqual: return m.put_logical(place, a >= b, out);
          case kExprLessEqual: return m.put_logical(place, a <= b, out);
          case kExprGreater: return m.put_logical(place, a > b, out);
          case kExprLess: return m.put_logical(place, a < b, out);
          case kExprEqual: return m.put_logical(place, a == b, out);
          default: return m.put_logical(place, a != b, out);
        }
      }
      if (type != 'C' && type != 'D') return false;
      int n = left.length < right.length ? left.length : right.length;
      order = n > 0 ? std::memcmp(l, r, static_cast<size_t>(n)) : 0;
      switch (code) {
        case kExprGreaterEqual: return m.put_logical(place, order >= 0, out);
        case kExprLessEqual: return m.put_logical(place, order <= 0, out);
        case kExprGreater: return m.put_logical(place, order > 0, out);
        case kExprLess: return m.put_logical(place, order < 0, out);
        case kExprEqual: return m.put_logical(place, order == 0, out);
        default: return m.put_logical(place, order != 0, out);
      }
    }
  }
}

}  // namespace

bool expr_eval_element(ExprMachine& m, int place, ExprValue& out) {
  unsigned char code = *m.at++;
  switch (code) {
    case kExprTrue:
    case kExprFalse:
      return m.put_logical(place, code == kExprTrue, out);
    case kExprText: {
      int n = *m.at++;
      if (!m.fits(place, n)) return false;
      std::memcpy(m.buffer + place, m.at, static_cast<size_t>(n));
      m.at += n;
      out = {'C', n};
      return true;
    }
    case kExprNumber: {
      uint64_t bits = get_le64(m.at);
      m.at += 8;
      double x;
      std::memcpy(&x, &bits, sizeof x);
      return m.put_number(place, x, out);
    }
    case kExprField:
      return eval_field(m, place, out);
    case kExprNot: {
      ExprValue operand;
      if (!expr_eval_element(m, place, operand) || operand.type != 'L') return false;
      return m.put_logical(place, m.logical(place) == 0, out);
    }
    default:
      if (expr_is_binary(code)) return eval_binary(m, code, place, out);
      if (expr_is_function(code)) return expr_eval_function(m, code, place, out);
      return false;
  }
}

const unsigned char* expr_evaluate(const unsigned char* form) {
  if (!form || form[0] != kExprNumber || form[9] != kExprText) return nullptr;
  EngineState& e = engine();
  if (!e.started && engine_start(10, 10, 12, 3000) != 0) return nullptr;
  uint64_t bits = get_le64(form + 1);
  double area_number;
  std::memcpy(&area_number, &bits, sizeof area_number);
  int area = (area_number >= 0 && area_number < 32768) ? static_cast<int>(area_number) : -1;

  int previous = e.selected_area;
  ExprMachine m{e.work_buffer.get(), e.work_buffer_size, form + 11 + form[10]};
  m.cached = table_area(area);
  m.cached_area = area;
  if (m.cached) e.selected_area = area;
  ExprValue value;
  bool ok = expr_eval_element(m, 0, value);
  e.selected_area = previous;
  if (!ok) return nullptr;
  if (value.length < m.size) m.buffer[value.length] = '\0';
  last_type = value.type;
  last_length = value.length;
  return m.buffer;
}

char expr_type() { return last_type; }
int expr_length() { return last_length; }

}  // namespace kovu
