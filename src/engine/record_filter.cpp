// Filter building. See record_filter.h.
#include "engine/record_filter.h"

#include <cstring>

#include "engine/expr.h"
#include "engine/order_walk.h"
#include "engine/table.h"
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

// Verdicts of the block pass, one byte per record: what evaluate gave.
enum Verdict : unsigned char { kFails = 0, kPasses = 1, kEvaluationFailed = 2, kNotLogical = 3 };

Verdict verdict_of(int rc) {
  return rc == 1 ? kPasses : rc == 0 ? kFails : rc == -1 ? kEvaluationFailed : kNotLogical;
}

// Evaluates the expression on records 1..count a block at a time, the area's record
// buffer pointing into the block meanwhile; on_record(recno, verdict) for each, until it
// returns false. kFilterBuilt also when on_record stopped it or another program cut
// the table short (*read then says how far it got), or the failure.
template <class OnRecord>
int evaluate_in_blocks(int area, const unsigned char* form, int32_t count, const Progress* progress,
                       int32_t* read, OnRecord on_record) {
  WorkArea* wa = table_area(area);
  const int64_t length = wa->record_length;
  int64_t per_block = block_records_override > 0
                          ? block_records_override
                          : (kDefaultBlockBytes / length > 0 ? kDefaultBlockBytes / length : 1);
  // One spare byte after the last record keeps the buffer's NUL terminator rule.
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length) + 1, 0);
  unsigned char* own_record = wa->record;
  *read = 0;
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
      Verdict verdict = verdict_of(evaluate(form));
      wa = table_area(area);
      wa->record = own_record;
      *read = static_cast<int32_t>(r + i);
      if (!on_record(static_cast<int32_t>(r + i), verdict)) return kFilterBuilt;
    }
    r += whole;
    progress_show(progress, r - 1, count);
    if (whole < n) break;  // another program cut the table short
    if (r <= count && progress_stop_requested(progress)) return kFilterStopped;
  }
  return kFilterBuilt;
}

int build_in_record_order(int area, const unsigned char* form, int32_t count,
                          std::vector<int32_t>* list, const Progress* progress) {
  progress_show(progress, 0, count);
  bool first = true;
  int result = kFilterBuilt;
  int32_t read = 0;
  int rc = evaluate_in_blocks(area, form, count, progress, &read,
                              [&](int32_t recno, Verdict verdict) {
                                if (verdict == kNotLogical || (verdict == kEvaluationFailed && first)) {
                                  result = kFilterNotLogical;
                                  return false;
                                }
                                first = false;
                                if (verdict == kPasses) list->push_back(recno);
                                return true;
                              });
  return rc != kFilterBuilt ? rc : result;
}

// Index order: every record is evaluated in blocks first, its verdict kept; then the
// index's entries are walked and each record's verdict taken in key order, so the list,
// and what counts as the first record evaluated, are those of a visit in key order. A
// record appended after the block pass is read and evaluated when its entry comes.
// The bar shows the blocks over its first half and the walk over the second.
struct OrderedBuild {
  int area;
  const unsigned char* form;
  const std::vector<unsigned char>* verdicts;  // index: record number
  std::vector<int32_t>* list;
  ProgressPart* part;
  int32_t count;
  bool first = true;
  int result = kFilterBuilt;
};

int build_in_index_order(int area, const unsigned char* form, int32_t count,
                         std::vector<int32_t>* list, const Progress* progress) {
  const int64_t whole = 2 * static_cast<int64_t>(count);
  progress_show(progress, 0, whole);
  std::vector<unsigned char> verdicts(static_cast<size_t>(count) + 1, kFails);
  int32_t read = 0;
  {
    ProgressPart blocks(progress, 0, count, whole);
    int rc = evaluate_in_blocks(area, form, count, &blocks.progress, &read,
                                [&](int32_t recno, Verdict verdict) {
                                  verdicts[static_cast<size_t>(recno)] = verdict;
                                  return true;
                                });
    if (rc != kFilterBuilt) return rc;
  }
  verdicts.resize(static_cast<size_t>(read) + 1);
  ProgressPart walk_part(progress, count, count, whole);
  OrderedBuild build{area, form, &verdicts, list, &walk_part, count};
  OrderWalk walk;
  walk.context = &build;
  walk.visit = [](void* context, int32_t, int32_t recno) {
    auto* b = static_cast<OrderedBuild*>(context);
    int verdict;
    if (static_cast<size_t>(recno) < b->verdicts->size()) {
      verdict = (*b->verdicts)[static_cast<size_t>(recno)];
    } else {
      if (table_go(b->area, recno) != kMoved) {
        b->result = kFilterReadFailure;
        return false;
      }
      verdict = verdict_of(evaluate(b->form));
    }
    if (verdict == kNotLogical || (verdict == kEvaluationFailed && b->first)) {
      b->result = kFilterNotLogical;
      return false;
    }
    b->first = false;
    if (verdict == kPasses) b->list->push_back(recno);
    return true;
  };
  walk.checkpoint = [](void* context, int32_t visited) {
    auto* b = static_cast<OrderedBuild*>(context);
    progress_show(&b->part->progress, visited < b->count ? visited : b->count, b->count);
  };
  int walked = order_walk(area, walk, &walk_part.progress);
  if (walked == kWalkStopped) return kFilterStopped;
  if (walked != kWalkDone) return kFilterReadFailure;
  if (build.result != kFilterBuilt) return build.result;
  progress_show(progress, whole, whole);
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
  int rc = wa->order >= 0 ? build_in_index_order(area, form, count, list, progress)
                          : build_in_record_order(area, form, count, list, progress);
  if (rc != kFilterBuilt) list->clear();
  return rc;
}

}  // namespace kovu
