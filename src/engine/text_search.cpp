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
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int kFieldTextLimit = 999;
constexpr int64_t kDefaultBlockBytes = 1 << 20;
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

}  // namespace

void search_upper_case(unsigned char* bytes, size_t length) {
  prepare_upper();
  for (size_t i = 0; i < length; ++i) bytes[i] = upper_table[bytes[i]];
}

void engine_set_search_block_records(int32_t records) { block_records_override = records; }

namespace {

// The scan of records first..last (already inside the table) for the text: on_hit(r)
// for each record r that holds it, in record order, until it returns true. The record
// on which it stopped; 0 at the end of the range (or of the table, when another
// program cut it short); -1 on a read failure, -2 when the user stopped it.
template <class OnHit>
int32_t scan_text(WorkArea* wa, int32_t first, int32_t last, int32_t count,
                  const std::string& text, const std::vector<Span>& spans,
                  const std::vector<int>& readings, const Progress* progress, OnHit on_hit) {
  const int64_t length = wa->record_length;
  int64_t per_block = block_records_override > 0 ? block_records_override
                                                 : (kDefaultBlockBytes / length > 0
                                                        ? kDefaultBlockBytes / length
                                                        : 1);
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length));
  const unsigned char* needle = reinterpret_cast<const unsigned char*>(text.data());
  const size_t needle_size = text.size();

  for (int64_t r = first; r <= last;) {
    int64_t n = last - r + 1 < per_block ? last - r + 1 : per_block;
    int64_t offset = wa->header_length + (r - 1) * length;
    int64_t got = file_read_at(wa->handle, offset, block.data(), static_cast<size_t>(n * length));
    if (got < 0) return -1;
    int64_t whole = got / length;
    if (whole == 0) return got == 0 ? 0 : -1;  // another program cut the table short
    size_t bytes = static_cast<size_t>(whole * length);
    if (!readings.empty()) {
      for (int64_t k = 0; k < whole; ++k)
        if (record_holds(wa, block.data() + k * length, spans, readings, text) &&
            on_hit(static_cast<int32_t>(r + k)))
          return static_cast<int32_t>(r + k);
    } else {
      search_upper_case(block.data(), bytes);
      const unsigned char* base = block.data();
      const unsigned char* from = base;
      size_t left = bytes;
      while (left >= needle_size) {
        const void* hit = memmem(from, left, needle, needle_size);
        if (!hit) break;
        size_t at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - base);
        size_t record = at / static_cast<size_t>(length);
        int64_t in_record = static_cast<int64_t>(at % length);
        size_t next = at + 1;
        if (within_one_span(spans, static_cast<int>(in_record), static_cast<int>(needle_size))) {
          int32_t recno = static_cast<int32_t>(r + static_cast<int64_t>(record));
          if (on_hit(recno)) return recno;
          next = (record + 1) * static_cast<size_t>(length);  // the record is marked
        }
        if (next >= bytes) break;
        from = base + next;
        left = bytes - next;
      }
    }
    r += whole;
    progress_show(progress, r - 1, count);
    if (r <= last && progress_stop_requested(progress)) return -2;
    if (whole < n) break;  // the table ended early
  }
  return 0;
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
  return scan_text(wa, first, last, count, text, spans, readings, progress,
                   [](int32_t) { return true; });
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
  int32_t rc = scan_text(wa, 1, count, count, text, spans, readings, progress,
                         [marks](int32_t recno) {
                           marks->set(recno);
                           return false;
                         });
  return rc < 0 ? rc : 0;
}

}  // namespace kovu
