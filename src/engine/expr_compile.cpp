// The expression compiler: operator precedence over a text, emitting the prefix form
// from its end towards its start.
//
// The form grows downward in a buffer of kExprMaxForm bytes, so emitting an operand,
// then its operator, reads back as operator then operand; the pending operators and
// the markers of open parentheses and argument lists sit on a stack of at most
// kExprMaxPending entries. Every emit and push checks its room first: a text that
// would pass either limit does not compile. Recursion depth is bounded by the source
// length limit, which is checked before anything else.
//
// Lexical points users meet: identifier characters include '.', so A.AND.B is one
// name; a number that swallowed the dot of a following .AND., .OR. or .NOT. gives it
// back; a '-' or '+' that does not start a number reads as 0, so -X is 0 - X. "=="
// is taken before "=", so A == B is the exact comparison, never A = (= B).
#include "engine/expr.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/byte_order.h"
#include "base/text_routines.h"
#include "engine/field_access.h"
#include "engine/table.h"

namespace kovu {

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr int kMarkerPrecedence = 2;

struct Compiler {
  const char* text;
  int pos = 0;
  unsigned char out[kExprMaxForm];
  int start = kExprMaxForm;  // first byte of the form built so far
  unsigned char pending[kExprMaxPending];
  int pending_count = 0;
};

struct FunctionName {
  const char* name;
  unsigned char code;
};

constexpr FunctionName kFunctions[] = {
    {"STR", kExprStr},       {"VAL", kExprVal},         {"IIF", kExprIif},
    {"DEL", kExprDel},       {"DATE", kExprDate},       {"DTOC", kExprDtoc},
    {"DTOS", kExprDtos},     {"CTOD", kExprCtod},       {"TIME", kExprTime},
    {"RECNO", kExprRecno},   {"UPPER", kExprUpper},     {"SUBSTR", kExprSubstr},
    {"DELETED", kExprDeleted}, {"RECCOUNT", kExprReccount},
    // The xBase family's text and number functions that users type and other
    // programs' index keys use.
    {"LEFT", kExprLeft},     {"RIGHT", kExprRight},     {"TRIM", kExprTrim},
    {"RTRIM", kExprRtrim},   {"LTRIM", kExprLtrim},     {"ALLTRIM", kExprAlltrim},
    {"LEN", kExprLen},       {"EMPTY", kExprEmpty},     {"PADL", kExprPadl},
    {"PADR", kExprPadr},     {"ABS", kExprAbs},         {"INT", kExprInt},
    {"ROUND", kExprRound},   {"STOD", kExprStod},
};

bool is_blank(char c) { return text_is_blank(c, Blank::kControlOrSpace); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '.' ||
         c == '\\' || c == '_';
}

// Whether the text at p begins with the keyword, compared in any letter case.
bool starts_with(const char* p, const char* keyword) {
  for (; *keyword; ++p, ++keyword)
    if (text_upper(*p) != *keyword) return false;
  return true;
}

void skip_blanks(Compiler& c) {
  while (is_blank(c.text[c.pos])) ++c.pos;
}

bool emit(Compiler& c, const void* bytes, int n) {
  if (n > c.start) return false;
  c.start -= n;
  std::memcpy(c.out + c.start, bytes, static_cast<size_t>(n));
  return true;
}

bool emit_code(Compiler& c, unsigned char code) { return emit(c, &code, 1); }

bool emit_number(Compiler& c, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char element[9];
  element[0] = kExprNumber;
  put_le64(element + 1, bits);
  return emit(c, element, 9);
}

bool emit_text(Compiler& c, const char* bytes, int n) {
  if (n > kExprMaxLiteral || n + 2 > c.start) return false;
  c.start -= n + 2;
  c.out[c.start] = kExprText;
  c.out[c.start + 1] = static_cast<unsigned char>(n);
  std::memcpy(c.out + c.start + 2, bytes, static_cast<size_t>(n));
  return true;
}

bool emit_field(Compiler& c, FieldRef ref) {
  unsigned char element[5] = {kExprField};
  put_le32(element + 1, static_cast<uint32_t>(ref));
  return emit(c, element, 5);
}

bool push(Compiler& c, unsigned char entry) {
  if (c.pending_count >= kExprMaxPending) return false;
  c.pending[c.pending_count++] = entry;
  return true;
}

int precedence(unsigned char entry) {
  switch (entry) {
    case kMarker: return kMarkerPrecedence;
    case kExprPower: return 9;
    case kExprMultiply:
    case kExprDivide: return 8;
    case kExprAdd:
    case kExprSubtract: return 7;
    case kExprNot: return 5;
    case kExprAnd: return 4;
    case kExprOr: return 3;
    default: return 6;  // comparisons and .IN.
  }
}

bool compile_expression(Compiler& c);
bool compile_operand(Compiler& c);

// The open table an alias names: as table_find sees it, else an open table whose
// file name without its extension is the alias in any letter case.
int find_alias(const std::string& alias) {
  int area = table_find(alias);
  if (area >= 0) return area;
  for (int a = engine().newest_area; a >= 0;) {
    WorkArea* wa = table_area(a);
    if (!wa) break;
    std::string stem = name_part(wa->name, false, false);
    if (stem.size() == alias.size()) {
      bool same = true;
      for (size_t k = 0; k < stem.size() && same; ++k) same = text_upper(stem[k]) == text_upper(alias[k]);
      if (same) return a;
    }
    a = wa->links.prev;
  }
  return -1;
}

bool compile_function(Compiler& c, int name_start, int name_length, int open_paren) {
  unsigned char code = 0;
  for (const FunctionName& f : kFunctions) {
    if (static_cast<int>(std::strlen(f.name)) != name_length) continue;
    bool same = true;
    for (int k = 0; k < name_length && same; ++k)
      same = text_upper(c.text[name_start + k]) == f.name[k];
    if (same) {
      code = f.code;
      break;
    }
  }
  if (code == 0) return false;
  c.pos = open_paren + 1;
  if (!push(c, kMarker)) return false;
  int count = 0;
  skip_blanks(c);
  if (c.text[c.pos] == ')') {
    ++c.pos;
  } else {
    for (;;) {
      if (!compile_expression(c)) return false;
      char next = c.text[c.pos];
      if (next != ',' && next != ')') return false;
      if (++count > 255) return false;
      ++c.pos;
      if (next == ')') break;
      skip_blanks(c);
      if (c.text[c.pos] == ')') {
        ++c.pos;
        break;
      }
    }
  }
  --c.pending_count;  // the marker
  unsigned char count_byte = static_cast<unsigned char>(count);
  return emit(c, &count_byte, 1) && emit_code(c, code);
}

// A field named by an identifier run, with or without an alias. 1 compiled, 0 not a
// field (the caller goes on to numbers), -1 an error.
int compile_field(Compiler& c, int run_start, int run_end) {
  int length = run_end - run_start;
  if (c.text[run_end] == '-' && c.text[run_end + 1] == '>') {
    if (length > 9) return -1;
    int area = find_alias(std::string(c.text + run_start, static_cast<size_t>(length)));
    if (area < 0) return -1;
    int name_start = run_end + 2;
    int name_end = name_start;
    while (is_identifier(c.text[name_end])) ++name_end;
    if (name_end == name_start || name_end - name_start > 10) return -1;
    std::string name(c.text + name_start, static_cast<size_t>(name_end - name_start));
    int previous = engine().selected_area;
    engine().selected_area = area;
    FieldRef ref = field_by_name(name.c_str());
    engine().selected_area = previous;
    if (ref < 0) return -1;
    c.pos = name_end;
    return emit_field(c, ref) ? 1 : -1;
  }
  if (length > 10) return 0;
  std::string name(c.text + run_start, static_cast<size_t>(length));
  FieldRef ref = field_by_name(name.c_str());
  if (ref < 0) return 0;
  c.pos = run_end;
  return emit_field(c, ref) ? 1 : -1;
}

bool compile_number(Compiler& c) {
  const char* t = c.text;
  int k = c.pos;
  if (t[k] == '-' || t[k] == '+') ++k;
  int digits = 0;
  while (is_digit(t[k])) ++k, ++digits;
  if (t[k] == '.' && (digits > 0 || is_digit(t[k + 1]))) {
    ++k;
    while (is_digit(t[k])) ++k, ++digits;
  }
  if (digits == 0) {
    // A sign that starts no number: the 0 of 0 - X, nothing read.
    return emit_number(c, 0.0);
  }
  if (t[k] == 'e' || t[k] == 'E') {
    int e = k + 1;
    if (t[e] == '-' || t[e] == '+') ++e;
    if (is_digit(t[e])) {
      while (is_digit(t[e])) ++e;
      k = e;
    }
  }
  if (t[k - 1] == '.' &&
      (starts_with(t + k - 1, ".AND.") || starts_with(t + k - 1, ".OR.") ||
       starts_with(t + k - 1, ".NOT.")))
    --k;
  const char* first = t + c.pos;
  bool negative = *first == '-';
  if (*first == '-' || *first == '+') ++first;
  double value = 0;
  auto result = std::from_chars(first, t + k, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const char* e = first;
    while (e < t + k && *e != 'e' && *e != 'E') ++e;
    value = (e + 1 < t + k && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    return false;
  }
  c.pos = k;
  return emit_number(c, negative ? -value : value);
}

bool compile_operand(Compiler& c) {
  skip_blanks(c);
  const char* t = c.text;
  char first = t[c.pos];
  if (first == '(') {
    ++c.pos;
    if (!push(c, kMarker) || !compile_expression(c)) return false;
    skip_blanks(c);
    if (t[c.pos] != ')') return false;
    ++c.pos;
    --c.pending_count;
    return true;
  }
  if (first == '.') {
    static const struct {
      const char* word;
      unsigned char code;
    } kConstants[] = {{".TRUE.", kExprTrue}, {".FALSE.", kExprFalse}, {".T.", kExprTrue},
                      {".F.", kExprFalse}};
    for (const auto& k : kConstants) {
      if (starts_with(t + c.pos, k.word)) {
        c.pos += static_cast<int>(std::strlen(k.word));
        return emit_code(c, k.code);
      }
    }
    if (starts_with(t + c.pos, ".NOT.")) {
      c.pos += 5;
      return compile_operand(c) && emit_code(c, kExprNot);
    }
  }
  // FoxPro's short form of .NOT. (FOR !DELETED() in many of its compound indexes); "!="
  // is the operator and never starts an operand.
  if (first == '!' && t[c.pos + 1] != '=') {
    c.pos += 1;
    return compile_operand(c) && emit_code(c, kExprNot);
  }
  if (is_identifier(first)) {
    int run_end = c.pos;
    while (is_identifier(t[run_end])) ++run_end;
    int after = run_end;
    while (is_blank(t[after])) ++after;
    if (t[after] == '(') return compile_function(c, c.pos, run_end - c.pos, after);
    int field = compile_field(c, c.pos, run_end);
    if (field != 0) return field > 0;
  }
  if (is_digit(first) || first == '-' || first == '+') return compile_number(c);
  if (first == '\'' || first == '"') {
    const char* close = std::strchr(t + c.pos + 1, first);
    if (!close) return false;
    int start = c.pos + 1;
    int length = static_cast<int>(close - t) - start;
    if (length > kExprMaxLiteral) return false;
    c.pos = static_cast<int>(close - t) + 1;
    return emit_text(c, t + start, length);
  }
  return false;
}

// The operator at the position: its code and length; false for a bad one.
bool read_operator(const Compiler& c, unsigned char* code, int* length) {
  const char* p = c.text + c.pos;
  *length = 1;
  switch (p[0]) {
    case '^': *code = kExprPower; return true;
    case '*':
      if (p[1] == '*') {
        *code = kExprPower;
        *length = 2;
      } else {
        *code = kExprMultiply;
      }
      return true;
    case '/': *code = kExprDivide; return true;
    case '+': *code = kExprAdd; return true;
    case '-': *code = kExprSubtract; return true;
    case '>':
      if (p[1] == '=') {
        *code = kExprGreaterEqual;
        *length = 2;
      } else {
        *code = kExprGreater;
      }
      return true;
    case '<':
      if (p[1] == '=') {
        *code = kExprLessEqual;
        *length = 2;
      } else if (p[1] == '>') {
        *code = kExprNotEqual;
        *length = 2;
      } else {
        *code = kExprLess;
      }
      return true;
    case '=':
      if (p[1] == '=') {
        *code = kExprExactEqual;
        *length = 2;
      } else {
        *code = kExprEqual;
      }
      return true;
    case '#': *code = kExprNotEqual; return true;
    // The xBase family's "is contained in": the same element as .IN.
    case '$': *code = kExprIn; return true;
    case '!':
      if (p[1] != '=') return false;
      *code = kExprNotEqual;
      *length = 2;
      return true;
    case '.':
      if (starts_with(p, ".IN.")) {
        *code = kExprIn;
        *length = 4;
        return true;
      }
      if (starts_with(p, ".AND.")) {
        *code = kExprAnd;
        *length = 5;
        return true;
      }
      if (starts_with(p, ".OR.")) {
        *code = kExprOr;
        *length = 4;
        return true;
      }
      // .NOT. between two operands would take only the right one and leave the left
      // in the form unread: such a text is refused rather than half evaluated.
      return false;
    default:
      return false;
  }
}

bool compile_expression(Compiler& c) {
  if (!compile_operand(c)) return false;
  for (;;) {
    skip_blanks(c);
    char next = c.text[c.pos];
    if (next == '\0' || next == ')' || next == ',') {
      while (c.pending_count > 0 && c.pending[c.pending_count - 1] != kMarker)
        if (!emit_code(c, c.pending[--c.pending_count])) return false;
      return true;
    }
    unsigned char code;
    int length;
    if (!read_operator(c, &code, &length)) return false;
    c.pos += length;
    int p = precedence(code);
    while (c.pending_count > 0 && precedence(c.pending[c.pending_count - 1]) >= p)
      if (!emit_code(c, c.pending[--c.pending_count])) return false;
    if (!push(c, code)) return false;
    if (!compile_operand(c)) return false;
  }
}

}  // namespace

int expr_compile(const char* text, unsigned char** form) {
  if (form) *form = nullptr;
  if (!text || !form) return -1;
  size_t source_length = strnlen(text, kExprMaxSource + 1);
  if (source_length > static_cast<size_t>(kExprMaxSource)) return -1;
  Compiler c;
  c.text = text;
  if (!compile_expression(c) || c.pending_count != 0) return -1;
  if (!emit_text(c, text, static_cast<int>(source_length) + 1)) return -1;
  if (!emit_number(c, static_cast<double>(engine().selected_area))) return -1;
  int length = kExprMaxForm - c.start;
  auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
  if (!block) return -1;
  std::memcpy(block, c.out + c.start, static_cast<size_t>(length));
  *form = block;
  return length;
}

void expr_free(unsigned char* form) { std::free(form); }

const char* expr_source(const unsigned char* form) {
  if (!form || form[0] != kExprNumber || form[9] != kExprText) return nullptr;
  return reinterpret_cast<const char*>(form + 11);
}

bool expr_uses_delete_flag(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if (!std::isalnum(*p) && *p != '_' && *p != '.' && *p != '\\') {
      ++p;
      continue;
    }
    std::string word;
    while (std::isalnum(*p) || *p == '_' || *p == '.' || *p == '\\')
      word += text_upper(*p++);
    const unsigned char* q = p;
    while (*q >= 1 && *q <= 32) ++q;
    if (*q == '(' && (word == "DELETED" || word == "DEL")) return true;
  }
  return false;
}

}  // namespace kovu
