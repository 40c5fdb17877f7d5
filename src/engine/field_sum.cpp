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
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/parallel_pieces.h"

namespace kovu {

namespace {

constexpr int64_t kDefaultBlockBytes = 1 << 20;
constexpr int kNumberTextLimit = 49;  // what text_to_number reads
constexpr int kExactDigits = 28;
constexpr int kMaxDecimals = 18;
int32_t block_records_override = 0;
constexpr int64_t kParallelFromBlocks = 8;  // below it threads cost more than they save
constexpr int kLookInMilliseconds = 20;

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

namespace {

// What one block adds: the exact values' total, and the others one by one, so that
// they are added to the whole total in record order, as one thread would.
struct BlockSum {
  int64_t got = 0;  // bytes read, -1 failed
  int error = 0;
  __int128 exact = 0;
  std::vector<double> inexact;
  int32_t records = 0;
};

struct SumJob {
  int handle;
  int64_t header, length, per_block, count;
  FieldDesc field;
  int decimals;
  std::vector<std::vector<char>>* buffers;  // one per worker
  std::vector<BlockSum>* blocks;            // one per block, or one reused without workers
  const Progress* progress;
  FieldSum* sum;
  int64_t taken = 0;
  int result = kSumDone;
};

BlockSum& block_of(SumJob* j, int64_t index) {
  return (*j->blocks)[j->blocks->size() == 1 ? 0 : static_cast<size_t>(index)];
}

}  // namespace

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
  const int64_t blocks = (count + per_block - 1) / per_block;
  // The blocks are added up on a few threads when there are enough of them; what the
  // total, the bar and Esc see is taken block by block in record order here.
  const int workers = blocks >= kParallelFromBlocks && parallel_workers() > 1 ? parallel_workers() : 0;
  std::vector<std::vector<char>> buffers(static_cast<size_t>(workers > 0 ? workers : 1));
  std::vector<BlockSum> block_sums(static_cast<size_t>(workers > 0 ? blocks : 1));
  SumJob job{wa->handle, wa->header_length, length, per_block, count, f, sum->decimals,
             &buffers, &block_sums, progress, sum};
  ParallelPieces pieces;
  pieces.context = &job;
  pieces.run = [](void* context, int64_t index, int worker) {
    auto* j = static_cast<SumJob*>(context);
    BlockSum& out = block_of(j, index);
    out = BlockSum{};
    int64_t r = 1 + index * j->per_block;
    int64_t n = j->count - r + 1 < j->per_block ? j->count - r + 1 : j->per_block;
    std::vector<char>& block = (*j->buffers)[static_cast<size_t>(worker)];
    block.resize(static_cast<size_t>(j->per_block * j->length));
    out.got = file_read_at_quietly(j->handle, j->header + (r - 1) * j->length, block.data(),
                                   static_cast<size_t>(n * j->length), &out.error);
    if (out.got <= 0) return;
    for (int64_t i = 0, whole = out.got / j->length; i < whole; ++i) {
      const char* text = block.data() + i * j->length + j->field.offset;
      __int128 v = 0;
      if (read_exact(text, j->field.length, j->decimals, &v)) out.exact += v;
      else out.inexact.push_back(text_to_number(text, j->field.length));
      ++out.records;
    }
  };
  pieces.look_in = [](void* context, int64_t done) {
    auto* j = static_cast<SumJob*>(context);
    for (; j->taken < done; ++j->taken) {
      const BlockSum& in = block_of(j, j->taken);
      int64_t r = 1 + j->taken * j->per_block;
      int64_t n = j->count - r + 1 < j->per_block ? j->count - r + 1 : j->per_block;
      if (in.got < 0) {
        failure_note_errno(in.error);
        j->result = kSumReadFailure;
        return false;
      }
      int64_t whole = in.got / j->length;
      // Another program may have cut the table short meanwhile: what is there is added.
      if (whole == 0) return false;
      j->sum->exact += in.exact;
      for (double v : in.inexact) {
        j->sum->inexact += v;
        j->sum->any_inexact = true;
      }
      j->sum->records += in.records;
      r += whole;
      progress_show(j->progress, r - 1, j->count);
      if (r <= j->count && progress_stop_requested(j->progress)) {
        j->result = kSumStopped;
        return false;
      }
      if (whole < n) return false;
    }
    return true;
  };
  progress_show(progress, 0, count);
  parallel_pieces(pieces, blocks, workers, kLookInMilliseconds);
  return job.result;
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
