// The calculator's texts of numbers and its export into a field. See calculator.h.
//
// A field without decimals gets the value rounded to a whole number in the field's
// width, as one with decimals gets it rounded to them: a result shown as 29.000000 but
// held as 28.999999999999996 is stored as 29, and a whole number is never cut to the
// 16 bits of the integer form that field_store takes.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/number_text.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "tools/calculator.h"

namespace kovu {

const char kCalcErrorText[] = "ERROR IN EXPRESSION!";

std::string calc_result_text(long double value) {
  if (value == 0) value = 0;  // no "-0.000000"
  char text[400];
  std::snprintf(text, sizeof text, "%Lf", value);
  return text;
}

std::string calc_number_text(double value) {
  if (value == 0) value = 0;
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  std::string out(text, result.ptr);
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

std::string calc_continuation_text(long double value) {
  std::string shown = calc_result_text(value);
  double back = 0;
  auto result = std::from_chars(shown.data(), shown.data() + shown.size(), back);
  if (result.ec == std::errc() && static_cast<long double>(back) == value) return shown;
  return calc_number_text(static_cast<double>(value));
}

int calc_export(int area, int32_t recno, int index, double value) {
  if (!table_area(area)) return kCalcWriteFailed;
  if (table_read_only(area)) return kCalcReadOnly;
  int32_t count = table_record_count(area);
  if (recno < 1 || recno > count) return kCalcNoRecord;
  if (table_go(area, recno) != kMoved) return kCalcWriteFailed;
  FieldRef ref = make_field_ref(area, index);
  int length = field_length(ref);
  int decimals = field_decimals(ref);
  if (length < 1) return kCalcWriteFailed;
  if (decimals > 0) {
    if (field_store(ref, &value) == kStoreTooLong) return kCalcTooLong;
  } else {
    const char* text = number_to_text(value, length, 0);
    if (text[0] == '*') return kCalcTooLong;
    std::memcpy(field_data(ref), text, static_cast<size_t>(length));
  }
  RecordWriteResult rc = table_write_record(area, recno);
  if (rc != kRecordWritten) {
    table_go(area, recno);
    return rc == kRecordDuplicateKey ? kCalcDuplicateKey : kCalcWriteFailed;
  }
  return kCalcExported;
}

}  // namespace kovu
