// The expression language of filters and index keys: compiling a text once into a
// compact prefix byte form, and evaluating that form against the current records.
//
// Compiled form, read front to back, each element led by its code byte:
//   3 <area as 8-byte little-endian double>  the area current at compile time
//   2 <n> <source text and its NUL>          skipped by evaluation
//   then the expression: operators before their operands, right operand first;
//   functions as code, argument count, arguments last first; fields as 81 and a
//   32-bit little-endian FieldRef.
// Beside the fourteen functions and the operators of the language's own set, the
// xBase family's `$` (compiled as .IN.), `==` and LEFT, RIGHT, TRIM, RTRIM, LTRIM,
// ALLTRIM, LEN, EMPTY, PADL, PADR, ABS, INT, ROUND and STOD are taken, with codes of
// their own above those of the own set, so that no text of the own set changes its form
// or its value.
// Values: 'C' bytes with a length, 'N' double, 'D' 8 characters CCYYMMDD, 'L' a
// 16-bit 1 or 0.
//
// Evaluation allocates nothing: every value lives in the engine's work buffer, and
// the result stays at its start until the next compilation or evaluation. The area
// recorded in the form is current while a form is evaluated and the previous current
// area is put back afterwards, whatever happens.
#pragma once

#include <cstdint>

namespace kovu {

enum ExprCode : unsigned char {
  kExprTrue = 0,
  kExprFalse = 1,
  kExprText = 2,
  kExprNumber = 3,
  kExprAdd = 4,
  kExprSubtract = 5,
  kExprMultiply = 6,
  kExprDivide = 7,
  kExprPower = 8,
  kExprAnd = 9,
  kExprOr = 10,
  kExprNot = 11,
  kExprGreaterEqual = 12,
  kExprLessEqual = 13,
  kExprGreater = 14,
  kExprLess = 15,
  kExprEqual = 16,
  kExprNotEqual = 17,
  kExprIn = 18,
  kExprDate = 19,
  kExprDtoc = 20,
  kExprCtod = 21,
  kExprRecno = 22,
  kExprReccount = 23,
  kExprTime = 24,
  kExprStr = 25,
  kExprVal = 26,
  kExprSubstr = 27,
  kExprIif = 28,
  kExprDeleted = 29,
  kExprDel = 30,
  kExprUpper = 31,
  kExprDtos = 32,
  kExprExactEqual = 33,
  kExprLeft = 34,
  kExprRight = 35,
  kExprTrim = 36,
  kExprRtrim = 37,
  kExprLtrim = 38,
  kExprAlltrim = 39,
  kExprLen = 40,
  kExprEmpty = 41,
  kExprPadl = 42,
  kExprPadr = 43,
  kExprAbs = 44,
  kExprInt = 45,
  kExprRound = 46,
  kExprStod = 47,
  kExprField = 81,
};

// Elements with a right and a left operand; function calls (code, count, arguments).
constexpr bool expr_is_binary(unsigned char code) {
  return (code >= kExprAdd && code <= kExprIn && code != kExprNot) || code == kExprExactEqual;
}
constexpr bool expr_is_function(unsigned char code) {
  return (code >= kExprDate && code <= kExprDtos) || (code >= kExprLeft && code <= kExprStod);
}

// Limits of the compiler: pending operators and markers, the whole form, a character
// literal, and the source text (stored with its NUL behind a one-byte length).
constexpr int kExprMaxPending = 64;
constexpr int kExprMaxForm = 2936;
constexpr int kExprMaxLiteral = 255;
constexpr int kExprMaxSource = 254;

// The length of the compiled form, which *form then owns (free it with expr_free);
// -1 and *form = nullptr on a syntax error, an unknown name, a limit passed or lack of
// memory.
int expr_compile(const char* text, unsigned char** form);
void expr_free(unsigned char* form);
// True when an expression's text names the delete flag (DELETED() or DEL()), so that a
// change of the flag alone may change a key or a condition that uses it.
bool expr_uses_delete_flag(const char* text);

// The value at the start of the work buffer, NUL-terminated when it leaves room;
// nullptr on an evaluation error or when no form is given.
const unsigned char* expr_evaluate(const unsigned char* form);
// Type letter and length in bytes of the last successful evaluation's value.
char expr_type();
int expr_length();

// The source text kept in a compiled form.
const char* expr_source(const unsigned char* form);

// True when the length of the form's text value can differ from record to record
// through a function that cuts it to its content (the TRIM family; LEFT, RIGHT, PADL
// and PADR with a count that is not a constant). Such a key is cut or padded with blanks
// to its index's key size, as the other xBase engines store it.
bool expr_width_varies(const unsigned char* form);

}  // namespace kovu
