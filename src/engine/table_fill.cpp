// Filling a work table in blocks. See table_fill.h.
#include "engine/table_fill.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/dcheck.h"
#include "engine/table.h"
#include "engine/table_pack.h"
#include "platform/clock.h"
#include "platform/file_io.h"

namespace kovu {

int table_fill_records(int area, int32_t first, const unsigned char* records, int32_t count) {
  WorkArea* wa = table_writable(area);
  if (!wa || first < 1 || count < 0) return -1;
  // Keys would be missed: a table with indexes takes its records one by one.
  KOVU_DCHECK(!area_has_indexes(wa));
  if (count == 0) return 0;
  const int64_t length = wa->record_length;
  const int64_t offset = wa->header_length + (static_cast<int64_t>(first) - 1) * length;
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(length);
  return file_write_at(wa->handle, offset, records, bytes) == static_cast<int64_t>(bytes) ? 0 : -1;
}

int table_fill_finish(int area, int32_t count) {
  WorkArea* wa = table_writable(area);
  if (!wa || count < 0) return -1;
  if (table_file_cut(wa->handle, wa->header_length, wa->record_length, count) != 0) return -1;
  put_le32(wa->header + 4, static_cast<uint32_t>(count));
  CalendarDate today = platform_today();
  wa->header[1] = static_cast<unsigned char>(today.year - 1900);
  wa->header[2] = static_cast<unsigned char>(today.month);
  wa->header[3] = static_cast<unsigned char>(today.day);
  wa->recno = 0;
  return 0;
}

}  // namespace kovu
