// Appending a block of records. See table_append_block.h.
#include "engine/table_append_block.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "engine/table.h"
#include "platform/clock.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

int append_one_by_one(int area, const unsigned char* records, int32_t count, int32_t* appended) {
  for (int32_t i = 0; i < count; ++i) {
    WorkArea* wa = table_area(area);
    std::memcpy(wa->record, records + static_cast<size_t>(i) * wa->record_length, wa->record_length);
    if (table_write_record(area, 0) < 0) return -1;
    if (appended) *appended = i + 1;
  }
  return 0;
}

}  // namespace

int table_append_records(int area, const unsigned char* records, int32_t count,
                         int32_t* appended) {
  if (appended) *appended = 0;
  WorkArea* wa = table_writable(area);
  if (!wa) return -1;
  if (count <= 0) return 0;
  if (area_has_indexes(wa)) return append_one_by_one(area, records, count, appended);

  if (table_lock(area, 0, true) != kLockGranted) return -1;
  wa = table_area(area);
  const int64_t old_length = file_length(wa->handle);
  if (old_length < 0) {
    table_unlock(area, 0);
    return -1;
  }
  const int64_t length = wa->record_length;
  int64_t existing = old_length >= wa->header_length ? (old_length - wa->header_length) / length : 0;
  if (existing + count > INT32_MAX) {
    table_unlock(area, 0);
    failure_note("the table cannot hold more records");
    return -1;
  }
  const int32_t first = static_cast<int32_t>(existing) + 1;
  bool region = false;
  if (wa->lock_state != kWholeFileLock) {
    if (lock_region(wa->handle, kLockBase + first, count, false) != kLockGranted) {
      // Someone holds one of them: take the ordinary path, which waits record by record.
      table_unlock(area, 0);
      return append_one_by_one(area, records, count, appended);
    }
    region = true;
  }
  auto let_go = [&]() {
    if (region) unlock_region(table_area(area)->handle, kLockBase + first, count);
    table_unlock(area, 0);
  };

  const int64_t offset = wa->header_length + (first - 1) * length;
  size_t tail_length = old_length > offset ? static_cast<size_t>(old_length - offset) : 0;
  std::vector<unsigned char> tail(tail_length);
  if (tail_length > 0 &&
      file_read_at(wa->handle, offset, tail.data(), tail_length) != static_cast<int64_t>(tail_length)) {
    let_go();
    return -1;
  }
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(length);
  std::vector<unsigned char> image(bytes + 1);
  std::memcpy(image.data(), records, bytes);
  image[bytes] = 0x1A;
  const int32_t last = first + count - 1;
  unsigned char stored_count[4];
  put_le32(stored_count, static_cast<uint32_t>(last));
  bool ok = file_write_at(wa->handle, offset, image.data(), image.size()) ==
                static_cast<int64_t>(image.size()) &&
            file_write_at(wa->handle, 4, stored_count, 4) == 4;
  if (!ok) {
    std::string why = failure_reason();
    if (file_truncate(wa->handle, old_length) == 0) {
      if (tail_length > 0) file_write_at(wa->handle, offset, tail.data(), tail_length);
    } else if (appended) {
      // The file could not be cut back: the records it holds now are there for every
      // reader that counts them from the file's length, as this program does.
      int64_t now = file_length(wa->handle);
      int64_t held = now > offset ? (now - offset) / length : 0;
      *appended = static_cast<int32_t>(held < count ? held : count);
    }
    let_go();
    failure_note(why);
    return -1;
  }
  wa = table_area(area);
  std::memcpy(wa->header + 4, stored_count, 4);
  CalendarDate today = platform_today();
  wa->header[1] = static_cast<unsigned char>(today.year - 1900);
  wa->header[2] = static_cast<unsigned char>(today.month);
  wa->header[3] = static_cast<unsigned char>(today.day);
  wa->recno = last;
  std::memcpy(wa->record, records + bytes - static_cast<size_t>(length), static_cast<size_t>(length));
  let_go();
  if (appended) *appended = count;
  return 0;
}

}  // namespace kovu
