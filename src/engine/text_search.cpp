// The record text scan. See text_search.h.
//
// Each block of whole records is read with one pread and upper-cased in place. One
// memmem over the whole block finds candidate hits; a hit counts only when it lies
// inside one searched field's first 999 characters. A hit that does not count moves
// the search on by one byte, so overlapping candidates are all seen.
#include "engine/text_search.h"

#include <cstring>
#include <vector>

#include "engine/binary_fields.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/parallel_pieces.h"

namespace kovu {

namespace {

constexpr int kFieldTextLimit = 999;
constexpr int64_t kDefaultBlockBytes = 1 << 20;
constexpr int kLookInMilliseconds = 20;  // Esc is answered well within 0.1 s
int32_t block_records_override = 0;

unsigned char upper_table[256];
bool upper_ready = false;

void prepare_upper() {
  if (upper_ready) return;
  for (int c = 0; c < 256; ++c)
    upper_table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  upper_ready = true;
}

// Searched byte ranges within a record: [start, end) per field.
struct Span {
  int start, end;
};

// The text fields' spans; the binary fields (Visual FoxPro values) are searched in
// `readings` by what a user reads in them, the null flags not at all.
std::vector<Span> searched_spans(const WorkArea* wa, int field, std::vector<int>* readings) {
  std::vector<Span> spans;
  for (int i = 0; i < wa->field_count; ++i) {
    if (field != kSearchAllFields && i != field) continue;
    BinaryKind kind = binary_kind(wa->fields[i]);
    if (kind != BinaryKind::kNone) {
      if (kind != BinaryKind::kNullFlags) readings->push_back(i);
      continue;
    }
    int length = wa->fields[i].length < kFieldTextLimit ? wa->fields[i].length : kFieldTextLimit;
    spans.push_back({wa->fields[i].offset, wa->fields[i].offset + length});
  }
  return spans;
}

// One record (its bytes as stored) against the text, field by field in field order:
// the path of tables with binary fields, which must be read before upper-casing.
bool record_holds(const WorkArea* wa, const unsigned char* record, const std::vector<Span>& spans,
                  const std::vector<int>& readings, const std::string& text) {
  std::string part;
  for (const Span& s : spans) {
    part.assign(reinterpret_cast<const char*>(record + s.start), static_cast<size_t>(s.end - s.start));
    search_upper_case(reinterpret_cast<unsigned char*>(part.data()), part.size());
    if (part.find(text) != std::string::npos) return true;
  }
  for (int i : readings) {
    part = field_reading(wa->fields[i], record + wa->fields[i].offset);
    search_upper_case(reinterpret_cast<unsigned char*>(part.data()), part.size());
    if (part.find(text) != std::string::npos) return true;
  }
  return false;
}

// The span holding record offset `at` whose end leaves room for `size` bytes from it.
bool within_one_span(const std::vector<Span>& spans, int at, int size) {
  for (const Span& s : spans)
    if (at >= s.start && at + size <= s.end) return true;
  return false;
}

// Upper-cases with the table made already: what the workers call.
void upper_case_bytes(unsigned char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) bytes[i] = upper_table[bytes[i]];
}

}  // namespace

void search_upper_case(unsigned char* bytes, size_t length) {
  prepare_upper();
  upper_case_bytes(bytes, length);
}

void engine_set_search_block_records(int32_t records) { block_records_override = records; }

namespace {

// What a scan looks for, and where.
struct TextScan {
  const WorkArea* wa;
  const std::string& text;
  const std::vector<Span>& spans;
  const std::vector<int>& readings;
  bool every_hit;  // all records that hold the text, else the first only
};

// The records of one block (`whole` records from record r, as read) that hold the
// text, in record order, into `hits`. The block is upper-cased in place.
void scan_block(const TextScan& scan, unsigned char* block, int64_t whole, int64_t r,
                std::vector<int32_t>* hits) {
  const int64_t length = scan.wa->record_length;
  const size_t bytes = static_cast<size_t>(whole * length);
  if (!scan.readings.empty()) {
    for (int64_t k = 0; k < whole; ++k)
      if (record_holds(scan.wa, block + k * length, scan.spans, scan.readings, scan.text)) {
        hits->push_back(static_cast<int32_t>(r + k));
        if (!scan.every_hit) return;
      }
    return;
  }
  upper_case_bytes(block, bytes);
  const auto* needle = reinterpret_cast<const unsigned char*>(scan.text.data());
  const size_t needle_size = scan.text.size();
  const unsigned char* from = block;
  size_t left = bytes;
  while (left >= needle_size) {
    const void* hit = memmem(from, left, needle, needle_size);
    if (!hit) break;
    size_t at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - block);
    size_t record = at / static_cast<size_t>(length);
    int64_t in_record = static_cast<int64_t>(at % length);
    size_t next = at + 1;
    if (within_one_span(scan.spans, static_cast<int>(in_record), static_cast<int>(needle_size))) {
      hits->push_back(static_cast<int32_t>(r + static_cast<int64_t>(record)));
      if (!scan.every_hit) return;
      next = (record + 1) * static_cast<size_t>(length);  // the record is counted
    }
    if (next >= bytes) break;
    from = block + next;
    left = bytes - next;
  }
}

int64_t records_per_block(int64_t length) {
  if (block_records_override > 0) return block_records_override;
  return kDefaultBlockBytes / length > 0 ? kDefaultBlockBytes / length : 1;
}

// Blocks from which a scan is spread over threads: below it the threads cost more
// than they save.
constexpr int64_t kParallelFromBlocks = 8;

// One block's outcome, as a worker leaves it.
struct BlockResult {
  int64_t got = 0;  // bytes read, -1 failed
  int error = 0;
  std::vector<int32_t> hits;
};

struct ParallelScan {
  const TextScan* scan;
  int handle;
  int64_t header, length, per_block, first, last, count;
  std::vector<std::vector<unsigned char>>* buffers;  // one per worker
  std::vector<BlockResult>* results;
  const Progress* progress;
  void (*take_hit)(void* context, int32_t recno);  // every hit, in record order
  void* hit_context;
  int64_t taken = 0;   // blocks looked at, in order
  int32_t outcome = 0;  // what the scan ends with: a record, 0, -1, -2
  bool finished = false;
};

// The scan of records first..last (already inside the table): each record that holds
// the text goes to take_hit in record order, the first only unless every_hit. The
// record found first (when not every_hit); 0 at the end of the range (or of the
// table, when another program cut it short); -1 on a read failure, -2 when the user
// stopped it. `progress` sees the record number against `count` after each block and
// is asked about Esc between blocks. Large scans are spread over threads; what they
// give, what is shown and when Esc is asked are as in one thread, block by block.
int32_t scan_text(const TextScan& scan, int32_t first, int32_t last, int32_t count,
                  const Progress* progress, void (*take_hit)(void*, int32_t), void* hit_context) {
  const WorkArea* wa = scan.wa;
  const int64_t length = wa->record_length;
  const int64_t per_block = records_per_block(length);
  const int64_t blocks = (static_cast<int64_t>(last) - first + per_block) / per_block;
  const int workers = blocks >= kParallelFromBlocks && parallel_workers() > 1 ? parallel_workers() : 0;
  prepare_upper();  // the workers only read the table

  std::vector<std::vector<unsigned char>> buffers(static_cast<size_t>(workers > 0 ? workers : 1));
  std::vector<BlockResult> results(static_cast<size_t>(workers > 0 ? blocks : 1));
  ParallelScan job{&scan, wa->handle, wa->header_length, length, per_block, first, last,
                   count, &buffers, &results, progress, take_hit, hit_context};
  ParallelPieces pieces;
  pieces.context = &job;
  pieces.run = [](void* context, int64_t index, int worker) {
    auto* j = static_cast<ParallelScan*>(context);
    BlockResult& out = (*j->results)[j->results->size() == 1 ? 0 : static_cast<size_t>(index)];
    int64_t r = j->first + index * j->per_block;
    int64_t n = j->last - r + 1 < j->per_block ? j->last - r + 1 : j->per_block;
    std::vector<unsigned char>& block = (*j->buffers)[static_cast<size_t>(worker)];
    block.resize(static_cast<size_t>(j->per_block * j->length));
    out.hits.clear();
    out.got = file_read_at_quietly(j->handle, j->header + (r - 1) * j->length, block.data(),
                                   static_cast<size_t>(n * j->length), &out.error);
    if (out.got > 0) scan_block(*j->scan, block.data(), out.got / j->length, r, &out.hits);
  };
  pieces.look_in = [](void* context, int64_t done) {
    auto* j = static_cast<ParallelScan*>(context);
    for (; j->taken < done; ++j->taken) {
      const BlockResult& in =
          (*j->results)[j->results->size() == 1 ? 0 : static_cast<size_t>(j->taken)];
      int64_t r = j->first + j->taken * j->per_block;
      int64_t n = j->last - r + 1 < j->per_block ? j->last - r + 1 : j->per_block;
      if (in.got < 0) {
        failure_note_errno(in.error);
        j->outcome = -1;
        return false;
      }
      int64_t whole = in.got / j->length;
      if (whole == 0) {  // another program cut the table short
        j->outcome = in.got == 0 ? 0 : -1;
        return false;
      }
      for (int32_t hit : in.hits) j->take_hit(j->hit_context, hit);
      if (!in.hits.empty() && !j->scan->every_hit) {
        j->outcome = in.hits.front();
        return false;
      }
      r += whole;
      progress_show(j->progress, r - 1, j->count);
      if (whole < n || r > j->last) return false;  // the table ended early, or the range
      if (progress_stop_requested(j->progress)) {
        j->outcome = -2;
        return false;
      }
    }
    return true;
  };
  parallel_pieces(pieces, blocks, workers, kLookInMilliseconds);
  return job.outcome;
}

}  // namespace

int32_t table_find_text(int area, int32_t first, int32_t last, const std::string& text,
                        int field, const Progress* progress) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  int32_t count = table_record_count(area);
  if (count < 0) return -1;
  if (text.empty()) return 0;
  if (first < 1) first = 1;
  if (last > count) last = count;
  if (first > last) return 0;
  std::vector<int> readings;
  std::vector<Span> spans = searched_spans(wa, field, &readings);
  if (spans.empty() && readings.empty()) return 0;
  progress_show(progress, 0, count);
  TextScan scan{wa, text, spans, readings, false};
  return scan_text(scan, first, last, count, progress, [](void*, int32_t) {}, nullptr);
}

int table_mark_text(int area, const std::string& text, int field, const Progress* progress,
                    RecordMarks* marks) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  int32_t count = table_record_count(area);
  if (count < 0) return -1;
  marks->reset(count);
  std::vector<int> readings;
  std::vector<Span> spans = searched_spans(wa, field, &readings);
  if (count == 0 || text.empty() || (spans.empty() && readings.empty())) return 0;
  progress_show(progress, 0, count);
  TextScan scan{wa, text, spans, readings, true};
  int32_t rc = scan_text(scan, 1, count, count, progress,
                         [](void* context, int32_t recno) { static_cast<RecordMarks*>(context)->set(recno); },
                         marks);
  return rc < 0 ? rc : 0;
}

}  // namespace kovu
