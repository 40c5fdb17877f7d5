// The field sum scan. See field_sum.h.
//
// Bounds: a value read exactly has at most 28 digits in units of its last place, so
// it is below 10^28, and a table holds fewer than 2^31 records: the exact total stays
// below 2.2 * 10^37, inside a 128-bit integer.
#include "engine/field_sum.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/number_text.h"
#include "base/text_routines.h"
#include "engine/table.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int64_t kDefaultBlockBytes = 1 << 20;
constexpr int kNumberTextLimit = 49;  // what text_to_number reads
constexpr int kExactDigits = 28;
constexpr int kMaxDecimals = 18;
int32_t block_records_override = 0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return text_is_blank(c, Blank::kWhiteSpace); }

__int128 power_of_ten(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// The text as a plain fixed-point number in units of 10^-decimals; false when it is
// not one (the caller then reads it as a real).
bool read_exact(const char* text, int length, int decimals, __int128* value) {
  if (length > kNumberTextLimit) length = kNumberTextLimit;
  int pos = 0;
  while (pos < length && text[pos] != '\0' && is_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < length && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  __int128 v = 0;
  int digits = 0, fraction = 0;
  auto take = [&](char c) {
    if (v != 0 || c != '0') ++digits;
    v = v * 10 + (c - '0');
  };
  while (pos < length && is_digit(text[pos])) take(text[pos++]);
  if (pos < length && text[pos] == '.') {
    ++pos;
    while (pos < length && is_digit(text[pos])) {
      take(text[pos++]);
      ++fraction;
      if (fraction > decimals) return false;
    }
  }
  if (pos < length && (text[pos] == 'e' || text[pos] == 'E')) {
    int e = pos + 1;
    if (e < length && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < length && is_digit(text[e])) return false;
  }
  if (digits + (decimals - fraction) > kExactDigits) return false;
  v *= power_of_ten(decimals - fraction);
  *value = negative ? -v : v;
  return true;
}

std::string digits_of(__int128 v) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v > 0);
  return out;
}

}  // namespace

void engine_set_sum_block_records(int32_t records) { block_records_override = records; }

void field_sum_add(FieldSum* sum, const char* text, int length) {
  __int128 v = 0;
  if (read_exact(text, length, sum->decimals, &v)) {
    sum->exact += v;
  } else {
    sum->inexact += text_to_number(text, length);
    sum->any_inexact = true;
  }
  ++sum->records;
}

int table_sum_field(int area, int field, const Progress* progress, FieldSum* sum) {
  WorkArea* wa = table_area(area);
  if (!wa || field < 0 || field >= wa->field_count) return kSumReadFailure;
  int32_t count = table_record_count(area);
  if (count < 0) return kSumReadFailure;
  const FieldDesc f = wa->fields[field];
  *sum = FieldSum{};
  sum->decimals = f.decimals < kMaxDecimals ? f.decimals : kMaxDecimals;
  if (count == 0) return kSumDone;

  const int64_t length = wa->record_length;
  int64_t per_block = block_records_override > 0 ? block_records_override
                                                 : (kDefaultBlockBytes / length > 0
                                                        ? kDefaultBlockBytes / length
                                                        : 1);
  std::vector<char> block(static_cast<size_t>(per_block * length));
  progress_show(progress, 0, count);
  for (int64_t r = 1; r <= count;) {
    int64_t n = count - r + 1 < per_block ? count - r + 1 : per_block;
    int64_t offset = wa->header_length + (r - 1) * length;
    int64_t got = file_read_at(wa->handle, offset, block.data(), static_cast<size_t>(n * length));
    if (got < 0) return kSumReadFailure;
    int64_t whole = got / length;
    // Another program may have cut the table short meanwhile: what is there is added.
    if (whole == 0) break;
    for (int64_t i = 0; i < whole; ++i)
      field_sum_add(sum, block.data() + i * length + f.offset, f.length);
    r += whole;
    progress_show(progress, r - 1, count);
    if (r <= count && progress_stop_requested(progress)) return kSumStopped;
    if (whole < n) break;
  }
  return kSumDone;
}

std::string field_sum_text(const FieldSum& sum) {
  int d = sum.decimals;
  if (sum.any_inexact) {
    long double total = static_cast<long double>(sum.exact) / std::pow(10.0L, d) + sum.inexact;
    // The odd values may have more decimals than the field: fifteen digits, as many as
    // the real numbers they were read as hold.
    char text[128];
    std::snprintf(text, sizeof text, "%.15Lg", total);
    return text;
  }
  __int128 v = sum.exact;
  bool negative = v < 0;
  std::string digits = digits_of(negative ? -v : v);
  size_t places = static_cast<size_t>(d);
  if (digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
  std::string out = negative ? "-" : "";
  out += digits.substr(0, digits.size() - places);
  if (places > 0) out += "." + digits.substr(digits.size() - places);
  return out;
}

}  // namespace kovu
