// Walking the records a copy takes. See record_walk.h.
#include "export/record_walk.h"

#include <algorithm>

#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int64_t kDefaultBlockBytes = 1 << 20;
int64_t block_bytes = kDefaultBlockBytes;

int64_t records_per_block(int64_t length) {
  int64_t n = block_bytes / length;
  return n > 0 ? n : 1;
}

}  // namespace

void export_set_block_bytes(int64_t bytes) { block_bytes = bytes > 0 ? bytes : kDefaultBlockBytes; }
int64_t export_block_bytes() { return block_bytes; }

int walk_records(int area, const RecordChoice& choice, const Progress* progress,
                 const std::function<bool(const RecordBlock&)>& each) {
  WorkArea* wa = table_area(area);
  if (!wa) return kWalkFailed;
  const int32_t count = table_record_count(area);
  if (count < 0) return kWalkFailed;
  wa = table_area(area);
  const int32_t start = std::max<int32_t>(choice.start, 1);
  const int32_t end = std::min(choice.end, count);
  if (end < start) return kWalkDone;
  std::vector<int32_t> wanted;
  size_t next_wanted = 0;
  if (choice.filtered_only) {
    wanted = choice.filter_records;
    std::sort(wanted.begin(), wanted.end());
    next_wanted = static_cast<size_t>(std::lower_bound(wanted.begin(), wanted.end(), start) - wanted.begin());
  }
  const int64_t length = wa->record_length;
  const int64_t per_block = records_per_block(length);
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length));
  RecordBlock chosen;
  const int64_t total = static_cast<int64_t>(end) - start + 1;
  progress_show(progress, 0, total);
  for (int32_t r = start; r <= end;) {
    if (choice.filtered_only && next_wanted >= wanted.size()) break;
    // A filtered walk reads only from the next listed record on.
    if (choice.filtered_only && wanted[next_wanted] > r) r = std::min(wanted[next_wanted], end + 1);
    if (r > end) break;
    const int64_t n = std::min<int64_t>(per_block, static_cast<int64_t>(end) - r + 1);
    wa = table_area(area);
    const int64_t offset = wa->header_length + static_cast<int64_t>(r - 1) * length;
    if (file_read_at(wa->handle, offset, block.data(), static_cast<size_t>(n * length)) != n * length) {
      if (failure_reason().empty()) failure_note("the table ends before its last record");
      return kWalkFailed;
    }
    chosen.recnos.clear();
    chosen.records.clear();
    for (int64_t i = 0; i < n; ++i) {
      const int32_t recno = r + static_cast<int32_t>(i);
      const unsigned char* record = block.data() + i * length;
      if (choice.filtered_only) {
        while (next_wanted < wanted.size() && wanted[next_wanted] < recno) ++next_wanted;
        if (next_wanted >= wanted.size() || wanted[next_wanted] != recno) continue;
        ++next_wanted;
        // A record listed twice is still taken once.
        while (next_wanted < wanted.size() && wanted[next_wanted] == recno) ++next_wanted;
      }
      if (choice.marked_only && (record[0] & 0x7F) != '*') continue;
      chosen.recnos.push_back(recno);
      chosen.records.push_back(record);
    }
    r += static_cast<int32_t>(n);
    if (!chosen.recnos.empty() && !each(chosen)) return kWalkStopped;
    progress_show(progress, static_cast<int64_t>(r) - start, total);
    if (r <= end && progress_stop_requested(progress)) return kWalkStopped;
  }
  return kWalkDone;
}

int32_t first_marked_record(int area, int32_t start, int32_t end) {
  RecordChoice choice;
  choice.start = start;
  choice.end = end;
  choice.marked_only = true;
  int32_t found = 0;
  int rc = walk_records(area, choice, nullptr, [&](const RecordBlock& block) {
    found = block.recnos.front();
    return false;
  });
  if (rc == kWalkFailed) return -1;
  return found;
}

}  // namespace kovu
