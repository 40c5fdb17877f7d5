// Memo texts from DBT and FPT files. See memo_file.h.
#include "engine/memo_file.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/number_text.h"
#include "engine/lock_wait.h"
#include "engine/memo_create.h"
#include "engine/table.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int kDbtHeaderBytes = 24;
constexpr int kDefaultDbtBlock = 512;
constexpr int kDefaultFptBlock = 64;
constexpr int64_t kMaxBlockHeaderLength = 32767;

int32_t block_number(FieldRef field) {
  const FieldDesc* f = field_desc(field);
  unsigned char* data = field_data(field);
  if (!f || !data) return 0;
  int32_t n = text_to_long(reinterpret_cast<const char*>(data), f->length);
  return n > 0 ? n : 0;
}

// Opens the area's DBT when it is not open yet: 0, or -1 (retried on the next call).
int open_dbt(int area, WorkArea* wa) {
  if (wa->memo_handle >= 0) return 0;
  int fd = file_open_shared(memo_dbt_path(wa->name), kOpenExisting);
  if (fd < 0) return -1;
  unsigned char header[kDbtHeaderBytes];
  if (file_read_at(fd, 0, header, sizeof header) != kDbtHeaderBytes) {
    file_close(fd);
    return -1;
  }
  wa = table_area(area);
  wa->memo_handle = fd;
  wa->memo_block_size = get_le16(header + 20);
  if (wa->memo_block_size == 0) wa->memo_block_size = kDefaultDbtBlock;
  return 0;
}

// Reads the memo at `offset` into buffer[0..size-1] and terminates it: its length, or
// -1 on a read error or a block header claiming more than 32,767 bytes.
int read_dbt_text(int fd, int64_t offset, char* buffer, int size) {
  auto* out = reinterpret_cast<unsigned char*>(buffer);
  unsigned char head[8] = {};
  int64_t head_got = file_read_at(fd, offset, head, sizeof head);
  if (head_got < 0) return -1;
  if (head_got == 8 && head[0] == 0xFF && head[1] == 0xFF) {
    int64_t text_offset = get_le16(head + 2);
    int64_t stored = get_le32(head + 4);
    if (stored > kMaxBlockHeaderLength) return -1;
    int64_t length = stored - text_offset;
    if (length < 0) length = 0;
    if (length > size - 1) length = size - 1;
    int64_t got = length > 0 ? file_read_at(fd, offset + text_offset, out, static_cast<size_t>(length)) : 0;
    if (got < 0) return -1;
    out[got] = '\0';
    return static_cast<int>(got);
  }
  // Plain: up to the first 0x1A, the last byte of the buffer kept for the terminator.
  int64_t got = file_read_at(fd, offset, out, static_cast<size_t>(size - 1));
  if (got < 0) return -1;
  const void* mark = std::memchr(out, 0x1A, static_cast<size_t>(got));
  int64_t length = mark ? static_cast<const unsigned char*>(mark) - out : got;
  out[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace

std::string memo_file_name(int area) {
  WorkArea* wa = table_area(area);
  return wa ? memo_dbt_path(wa->name) : std::string();
}

std::string memo_fpt_file_name(int area) {
  WorkArea* wa = table_area(area);
  return wa ? memo_fpt_path(wa->name) : std::string();
}

int memo_read(FieldRef field, int32_t recno, char* buffer, int size) {
  int area = field_ref_area(field);
  WorkArea* wa = table_area(area);
  if (!wa || !buffer || size < 0) return -1;
  if (size == 0) return 0;
  int previous = table_select(area);
  Move rc = table_go(area, recno);
  int result = 0;
  // Every answer leaves a terminated buffer, also "no memo".
  buffer[0] = '\0';
  if (rc < 0) {
    result = -1;
  } else if (rc == kNoRecord) {
  } else if (int32_t block = block_number(field); block > 0) {
    wa = table_area(area);
    if (open_dbt(area, wa) != 0) {
      result = -1;
    } else {
      wa = table_area(area);
      int64_t offset = static_cast<int64_t>(block) * wa->memo_block_size;
      int fd = wa->memo_handle;
      if (lock_region_for(fd, offset, size, true, LockSubject{kSubjectMemo, wa->name}) != kLockGranted) {
        result = -1;
      } else {
        result = read_dbt_text(fd, offset, buffer, size);
        unlock_region(fd, offset, size);
      }
    }
  }
  table_select(previous);
  return result;
}

int memo_read_fpt(FieldRef field, unsigned char* buffer) {
  int area = field_ref_area(field);
  WorkArea* wa = table_area(area);
  if (!wa || !buffer) return -1;
  int fd = file_open_shared(memo_fpt_path(wa->name), kOpenExisting);
  if (fd < 0) return -1;
  int result = -1;
  unsigned char header[8];
  if (file_read_at(fd, 0, header, sizeof header) == 8) {
    int64_t block_size = get_be16(header + 6);
    if (block_size == 0) block_size = kDefaultFptBlock;
    int32_t block = block_number(field);
    if (block == 0) {
      result = 0;
    } else {
      unsigned char head[8];
      int64_t offset = static_cast<int64_t>(block) * block_size;
      if (file_read_at(fd, offset, head, sizeof head) == 8) {
        uint32_t length = get_be32(head + 4);
        size_t wanted = length < static_cast<uint32_t>(kFptViewBytes) ? length : kFptViewBytes;
        int64_t got = file_read_at(fd, offset + 8, buffer, wanted);
        result = got < 0 ? -1 : static_cast<int>(got);
      }
    }
  }
  file_close(fd);
  return result;
}

}  // namespace kovu
