// The calculator in its dialog window: the expression line, the result line, F2 import
// and F3 export of numeric field values of the main screen's current record, and the
// calculator help.
//
// The result line shows the value with six decimals, or "ERROR IN EXPRESSION!" for
// every failed evaluation (after which the last result is 0). A value whose six-decimal
// text does not fit the 51-character line is shown as that error too rather than cut.
// An expression that starts with an operator continues from the last result: the
// result's six-decimal text is put in front when it reads back as that very value,
// else the shortest text that does, so no digit of the last result is lost.
#pragma once

#include <cstdint>
#include <string>

#include "session/command_call.h"

namespace kovu {

void run_calculator(CommandCall&);  // Alt-F3

constexpr int kCalcLineLength = 51;
extern const char kCalcErrorText[];  // "ERROR IN EXPRESSION!"

// The calculator over the main screen's table (F2 and F3 reach the record that the
// area's record buffer holds), or alone when started with "/C" or without a table.
// Returns 1 when a value was written into the table, else 0.
int calc_run();

// The result line's text of a value: "%Lf" (a negative zero shows as 0.000000).
std::string calc_result_text(long double value);
// What an expression that starts with an operator gets in front (see above).
std::string calc_continuation_text(long double value);
// The shortest text that reads back as exactly the value, with an upper-case "E"
// where it has an exponent ("1234567.89", "1E+20"): what F2 imports.
std::string calc_number_text(double value);

enum CalcExportResult {
  kCalcExported = 0,
  kCalcWriteFailed = -1,
  kCalcDuplicateKey = -2,   // the new key is already in a unique index
  kCalcTooLong = -3,        // "Number is too long for this field!"
  kCalcReadOnly = -4,
  kCalcNoRecord = -5,       // the view is empty: no record to write into
};
// Stores `value` into field `index` (from 0) of record `recno` of `area`, rounded to
// the field's decimals, and writes the record. Nothing in the table changes unless the
// result is kCalcExported; the record buffer then holds the record as written, else
// the record as stored.
int calc_export(int area, int32_t recno, int index, double value);

}  // namespace kovu
