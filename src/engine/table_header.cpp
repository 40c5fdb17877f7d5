// The header's record count and record length, checked and corrected. See
// table_header.h.
#include "engine/table_header.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int64_t kCountOffset = 4, kLengthOffset = 10;

// The append lock for the length of a scope, unless the area held it (or the whole
// file) already: then it stays as it was.
struct AppendLock {
  explicit AppendLock(int area) : area(area) {
    WorkArea* wa = table_area(area);
    held_before = wa && wa->lock_state != kNoFileLock;
    result = held_before ? 0 : table_lock(area, 0, true);
  }
  ~AppendLock() {
    if (result == 0 && !held_before) table_unlock(area, 0);
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;
  int area;
  bool held_before = false;
  int result = -1;
};


}  // namespace

int table_header_facts(int area, HeaderFacts* facts) {
  if (!table_area(area)) return -1;
  AppendLock lock(area);
  if (lock.result != 0) return lock.result;
  WorkArea* wa = table_area(area);
  unsigned char stored[12];
  if (file_read_at(wa->handle, 0, stored, sizeof stored) != static_cast<int64_t>(sizeof stored)) {
    if (failure_reason().empty()) failure_note("the header cannot be read");
    return -1;
  }
  int32_t count = table_record_count(area);
  if (count < 0) return -1;
  wa = table_area(area);
  facts->stored_count = static_cast<int32_t>(get_le32(stored + kCountOffset));
  facts->computed_count = count;
  facts->stored_length = get_le16(stored + kLengthOffset);
  facts->computed_length = wa->record_length;
  // The copy follows what the file says now (another program's appends among it).
  std::memcpy(wa->header + 4, stored + 4, 8);
  return 0;
}

int table_fix_header(int area, int kind) {
  WorkArea* wa = table_area(area);
  if (!wa || (kind != kFixRecordCount && kind != kFixRecordLength)) return -1;
  if (wa->read_only) {
    failure_note("the table is read-only");
    return -1;
  }
  if (wa->rewrite_state == kRewriteUnfinished) {
    // The journal of the unfinished work owns the header until it is finished.
    failure_note("the table is half rewritten and must be finished first");
    return -1;
  }
  const int bytes = kind == kFixRecordCount ? 4 : 2;
  const int64_t offset = kind == kFixRecordCount ? kCountOffset : kLengthOffset;
  // The record length in the exclusive form only: other programs read the records by it.
  int exclusive = kind == kFixRecordLength ? table_exclusive_begin(area) : 0;
  if (exclusive != 0) return exclusive;
  int result = 0;
  {
    AppendLock lock(area);
    if (lock.result != 0) {
      result = lock.result;
    } else {
      wa = table_area(area);
      unsigned char old_bytes[4] = {0, 0, 0, 0}, new_bytes[4] = {0, 0, 0, 0};
      uint32_t wanted = 0;
      if (kind == kFixRecordCount) {
        int32_t count = table_record_count(area);
        wa = table_area(area);
        if (count < 0) result = -1;
        wanted = static_cast<uint32_t>(count);
      } else {
        wanted = wa->record_length;
      }
      if (result == 0 &&
          file_read_at(wa->handle, offset, old_bytes, static_cast<size_t>(bytes)) != bytes) {
        if (failure_reason().empty()) failure_note("the header cannot be read");
        result = -1;
      }
      if (bytes == 4) put_le32(new_bytes, wanted);
      else put_le16(new_bytes, wanted);
      if (result == 0 && std::memcmp(old_bytes, new_bytes, static_cast<size_t>(bytes)) != 0) {
        int64_t written = file_write_at(wa->handle, offset, new_bytes, static_cast<size_t>(bytes));
        if (written != bytes) {
          // What failed is the reason to tell, not how the putting back went.
          std::string reason = failure_reason();
          if (written > 0) file_write_at(wa->handle, offset, old_bytes, static_cast<size_t>(bytes));
          failure_note(reason.empty() ? std::string(std::strerror(EIO)) : reason);
          result = -1;
        }
      }
      if (result == 0) std::memcpy(wa->header + offset, new_bytes, static_cast<size_t>(bytes));
    }
  }
  if (kind == kFixRecordLength) table_exclusive_end(area);
  return result;
}

}  // namespace kovu
