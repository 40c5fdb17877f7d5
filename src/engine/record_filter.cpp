// Filter building. See record_filter.h.
#include "engine/record_filter.h"

#include <cstring>

#include "engine/expr.h"
#include "engine/table.h"
#include "engine/table_order.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int64_t kDefaultBlockBytes = 1 << 20;
int32_t block_records_override = 0;

// 1 passes, 0 does not, -1 evaluation failed, -3 not a logical value.
int evaluate(const unsigned char* form) {
  const unsigned char* value = expr_evaluate(form);
  if (!value) return -1;
  if (expr_type() != 'L') return -3;
  int16_t truth = 0;
  std::memcpy(&truth, value, sizeof truth);
  return truth ? 1 : 0;
}

// Puts the area's record buffer and position back as they were before the build.
struct AreaState {
  int area;
  unsigned char* record;
  int32_t recno;
  std::vector<unsigned char> bytes;
  explicit AreaState(int a) : area(a) {
    WorkArea* wa = table_area(a);
    record = wa->record;
    recno = wa->recno;
    bytes.assign(wa->record, wa->record + wa->record_length);
  }
  ~AreaState() {
    WorkArea* wa = table_area(area);
    if (!wa) return;
    wa->record = record;
    wa->recno = recno;
    std::memcpy(wa->record, bytes.data(), bytes.size());
  }
};

int build_in_record_order(int area, const unsigned char* form, int32_t count,
                          std::vector<int32_t>* list, const Progress* progress) {
  WorkArea* wa = table_area(area);
  const int64_t length = wa->record_length;
  int64_t per_block = block_records_override > 0
                          ? block_records_override
                          : (kDefaultBlockBytes / length > 0 ? kDefaultBlockBytes / length : 1);
  // One spare byte after the last record keeps the buffer's NUL terminator rule.
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length) + 1, 0);
  unsigned char* own_record = wa->record;
  bool first = true;
  for (int64_t r = 1; r <= count;) {
    int64_t n = count - r + 1 < per_block ? count - r + 1 : per_block;
    int64_t got = file_read_at(wa->handle, wa->header_length + (r - 1) * length, block.data(),
                               static_cast<size_t>(n * length));
    if (got < 0) return kFilterReadFailure;
    int64_t whole = got / length;
    for (int64_t i = 0; i < whole; ++i) {
      wa = table_area(area);
      wa->record = block.data() + i * length;
      wa->recno = static_cast<int32_t>(r + i);
      int verdict = evaluate(form);
      wa = table_area(area);
      wa->record = own_record;
      if (verdict == -3 || (verdict == -1 && first)) return kFilterNotLogical;
      first = false;
      if (verdict == 1) list->push_back(static_cast<int32_t>(r + i));
    }
    r += whole;
    progress_show(progress, r - 1, count);
    if (whole < n) break;  // another program cut the table short
    if (r <= count && progress_stop_requested(progress)) return kFilterStopped;
  }
  return kFilterBuilt;
}

int build_in_index_order(int area, const unsigned char* form, int32_t count,
                         std::vector<int32_t>* list, const Progress* progress) {
  Move rc = table_top(area);
  bool first = true;
  for (int64_t visited = 1; rc == kMoved; ++visited) {
    int verdict = evaluate(form);
    if (verdict == -3 || (verdict == -1 && first)) return kFilterNotLogical;
    first = false;
    if (verdict == 1) list->push_back(table_recno(area));
    if (visited % 1024 == 0) {
      progress_show(progress, visited < count ? visited : count, count);
      if (progress_stop_requested(progress)) return kFilterStopped;
    }
    rc = table_skip(area, 1);
  }
  if (rc != kPastEnd) return kFilterReadFailure;
  progress_show(progress, count, count);
  return kFilterBuilt;
}

}  // namespace

void engine_set_filter_block_records(int32_t records) { block_records_override = records; }

int filter_build(int area, const unsigned char* form, std::vector<int32_t>* list,
                 const Progress* progress) {
  list->clear();
  WorkArea* wa = table_area(area);
  if (!wa || !form) return kFilterReadFailure;
  int32_t count = table_record_count(area);
  if (count < 0) return kFilterReadFailure;
  if (count == 0) return kFilterBuilt;
  AreaState saved(area);
  progress_show(progress, 0, count);
  int rc = wa->order >= 0 ? build_in_index_order(area, form, count, list, progress)
                          : build_in_record_order(area, form, count, list, progress);
  if (rc != kFilterBuilt) list->clear();
  return rc;
}

}  // namespace kovu
