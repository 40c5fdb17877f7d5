// Filter building. See record_filter.h.
#include "engine/record_filter.h"

#include <cstring>

#include "engine/expr.h"
#include "engine/order_walk.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/parallel_pieces.h"

namespace kovu {

namespace {

constexpr int64_t kDefaultBlockBytes = 1 << 20;
constexpr int kLookInMilliseconds = 20;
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
// the table short (*read then says how far it got), or the failure. The expression
// machine is one for the program, so the evaluation stays on this thread; where there
// are processors to spare, one thread reads the next blocks meanwhile.
template <class OnRecord>
int evaluate_in_blocks(int area, const unsigned char* form, int32_t count, const Progress* progress,
                       int32_t* read, OnRecord on_record) {
  WorkArea* wa = table_area(area);
  const int64_t length = wa->record_length;
  int64_t per_block = block_records_override > 0
                          ? block_records_override
                          : (kDefaultBlockBytes / length > 0 ? kDefaultBlockBytes / length : 1);
  const int64_t blocks = (count + per_block - 1) / per_block;
  *read = 0;
  if (blocks == 0) return kFilterBuilt;
  struct Block {
    // One spare byte after the last record keeps the buffer's NUL terminator rule.
    std::vector<unsigned char> bytes;
    int64_t got = 0;
    int error = 0;
  };
  struct Job {
    int area;
    const unsigned char* form;
    int handle;
    int64_t header, length, per_block, count;
    std::vector<Block> blocks;  // used round: piece i in blocks[i % size]
    const Progress* progress;
    int32_t* read;
    OnRecord* on_record;
    int64_t taken = 0;
    int result = kFilterBuilt;
  } job{area, form, wa->handle, wa->header_length, length, per_block, count,
        std::vector<Block>(3), progress, read, &on_record};
  for (Block& b : job.blocks) b.bytes.assign(static_cast<size_t>(per_block * length) + 1, 0);
  ParallelPieces pieces;
  pieces.context = &job;
  pieces.ahead = static_cast<int64_t>(job.blocks.size());
  pieces.run = [](void* context, int64_t index, int) {
    auto* j = static_cast<Job*>(context);
    Block& b = j->blocks[static_cast<size_t>(index) % j->blocks.size()];
    int64_t r = 1 + index * j->per_block;
    int64_t n = j->count - r + 1 < j->per_block ? j->count - r + 1 : j->per_block;
    b.got = file_read_at_quietly(j->handle, j->header + (r - 1) * j->length, b.bytes.data(),
                                 static_cast<size_t>(n * j->length), &b.error);
  };
  pieces.look_in = [](void* context, int64_t done) {
    auto* j = static_cast<Job*>(context);
    for (; j->taken < done; ++j->taken) {
      Block& b = j->blocks[static_cast<size_t>(j->taken) % j->blocks.size()];
      int64_t r = 1 + j->taken * j->per_block;
      int64_t n = j->count - r + 1 < j->per_block ? j->count - r + 1 : j->per_block;
      if (b.got < 0) {
        failure_note_errno(b.error);
        j->result = kFilterReadFailure;
        return false;
      }
      int64_t whole = b.got / j->length;
      WorkArea* w = table_area(j->area);
      unsigned char* own_record = w->record;
      for (int64_t i = 0; i < whole; ++i) {
        w = table_area(j->area);
        w->record = b.bytes.data() + i * j->length;
        w->recno = static_cast<int32_t>(r + i);
        Verdict verdict = verdict_of(evaluate(j->form));
        w = table_area(j->area);
        w->record = own_record;
        *j->read = static_cast<int32_t>(r + i);
        if (!(*j->on_record)(static_cast<int32_t>(r + i), verdict)) return false;
      }
      r += whole;
      progress_show(j->progress, r - 1, j->count);
      if (whole < n) return false;  // another program cut the table short
      if (r <= j->count && progress_stop_requested(j->progress)) {
        j->result = kFilterStopped;
        return false;
      }
    }
    return true;
  };
  const int readers = blocks >= 2 && parallel_workers() > 1 ? 1 : 0;
  parallel_pieces(pieces, blocks, readers, kLookInMilliseconds);
  return job.result;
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
