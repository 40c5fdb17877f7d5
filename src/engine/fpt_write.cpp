// Writing FPT memo files. See fpt_write.h.
#include "engine/fpt_write.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "engine/memo_file.h"
#include "engine/memo_kind.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr uint32_t kLargestMemo = 0x7FFFFFF0u;

bool visual_foxpro(const WorkArea* wa) {
  return wa->header[0] == 0x30 || wa->header[0] == 0x31 || wa->header[0] == 0x32;
}

}  // namespace

uint32_t fpt_first_block(uint32_t block_size) {
  return (kFptHeaderSize + block_size - 1) / block_size;
}

int fpt_create(const std::string& path, int block_size) {
  if (block_size < 1 || block_size > 0xFFFF) return -1;
  int fd = file_create_new(path);
  if (fd < 0) return -1;
  unsigned char header[kFptHeaderSize] = {};
  put_be32(header, fpt_first_block(static_cast<uint32_t>(block_size)));
  put_be16(header + 6, static_cast<uint32_t>(block_size));
  int rc = file_write_at(fd, 0, header, sizeof header) == kFptHeaderSize ? 0 : -1;
  file_close(fd);
  if (rc != 0) file_delete(path);
  return rc;
}

int fpt_read_header(int fd, FptHeader* header) {
  unsigned char h[8];
  if (file_read_at(fd, 0, h, sizeof h) != 8) {
    failure_note("the memo file has no header");
    return -1;
  }
  header->next_free = get_be32(h);
  header->block_size = get_be16(h + 6);
  if (header->block_size == 0) header->block_size = kFptDefaultBlockSize;
  return 0;
}

bool fpt_block_image(uint32_t type, const void* data, size_t length, uint32_t block_size,
                     std::vector<unsigned char>* image) {
  if (length > kLargestMemo || block_size == 0) return false;
  const uint64_t bs = block_size;
  uint64_t blocks = (8 + length + bs - 1) / bs;
  image->assign(static_cast<size_t>(blocks * bs), 0);
  put_be32(image->data(), type);
  put_be32(image->data() + 4, static_cast<uint32_t>(length));
  if (length) std::memcpy(image->data() + 8, data, length);
  return true;
}

uint64_t fpt_next_block(const FptHeader& header, int64_t file_end) {
  const uint64_t bs = header.block_size;
  uint64_t end = file_end > 0 ? (static_cast<uint64_t>(file_end) + bs - 1) / bs : 0;
  return std::max<uint64_t>({header.next_free, fpt_first_block(header.block_size), end});
}

int fpt_write_next_free(int fd, uint32_t next_free) {
  unsigned char next[4];
  put_be32(next, next_free);
  return file_write_at(fd, 0, next, 4) == 4 ? 0 : -1;
}

int fpt_append_locked(int fd, uint32_t type, const void* data, size_t length, uint32_t* block) {
  FptHeader header;
  int64_t file_end = file_length(fd);
  if (file_end < 0 || fpt_read_header(fd, &header) != 0) return -1;
  const uint64_t bs = header.block_size;
  uint64_t at = fpt_next_block(header, file_end);
  std::vector<unsigned char> image;
  if (!fpt_block_image(type, data, length, header.block_size, &image)) return -1;
  uint64_t blocks = image.size() / bs;
  if ((at + blocks) * bs > 0xFFFFFFFFull || at + blocks > 0xFFFFFFFFull) {
    failure_note("the memo file has reached its largest size");
    return -1;
  }
  if (file_write_at(fd, static_cast<int64_t>(at * bs), image.data(), image.size()) !=
          static_cast<int64_t>(image.size()) ||
      fpt_write_next_free(fd, static_cast<uint32_t>(at + blocks)) != 0)
    return -1;
  *block = static_cast<uint32_t>(at);
  return 0;
}

int fpt_append(int fd, uint32_t type, const void* data, size_t length, uint32_t* block) {
  if (length > kLargestMemo) return -1;
  if (memo_file_lock(fd, "the memo file") != kLockGranted) return -1;
  int rc = fpt_append_locked(fd, type, data, length, block);
  memo_file_unlock(fd);
  return rc;
}

int fpt_read_block(int fd, uint32_t block_size, uint32_t block, uint32_t* type, std::string* data) {
  int64_t file_end = file_length(fd);
  uint64_t at = static_cast<uint64_t>(block) * block_size;
  unsigned char head[8];
  if (block == 0 || file_end < 0 || at + 8 > static_cast<uint64_t>(file_end) ||
      file_read_at(fd, static_cast<int64_t>(at), head, 8) != 8) {
    failure_note("a memo lies outside the memo file");
    return -1;
  }
  uint32_t length = get_be32(head + 4);
  if (at + 8 + length > static_cast<uint64_t>(file_end)) {
    failure_note("a memo runs past the end of the memo file");
    return -1;
  }
  *type = get_be32(head);
  data->resize(length);
  if (length && file_read_at(fd, static_cast<int64_t>(at + 8), data->data(), length) != static_cast<int64_t>(length))
    return -1;
  return 0;
}

bool fpt_memo_field(int area, int field) {
  WorkArea* wa = table_area(area);
  if (!wa || field < 0 || field >= wa->field_count) return false;
  const FieldDesc& f = wa->fields[field];
  switch (f.type) {
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      return f.length == 10 || f.length == 4;
    case 'B':  // a double in Visual FoxPro tables, a binary memo in the others
      return !visual_foxpro(wa) && f.length == 10;
    default:
      return false;
  }
}

uint32_t fpt_field_block(int area, int field, const unsigned char* record) {
  if (!fpt_memo_field(area, field)) return 0;
  const FieldDesc& f = table_area(area)->fields[field];
  const unsigned char* p = record + f.offset;
  if (f.length == 4)
    return get_le32(p);
  return memo_block_from_text(p, f.length);
}

void fpt_field_store(int area, int field, uint32_t block, unsigned char* record) {
  if (!fpt_memo_field(area, field)) return;
  const FieldDesc& f = table_area(area)->fields[field];
  unsigned char* p = record + f.offset;
  if (f.length == 4) {
    put_le32(p, block);
    return;
  }
  memo_block_to_text(block, p, f.length);
}

int fpt_store_memo(int area, int field, const void* text, size_t length) {
  WorkArea* wa = table_area(area);
  if (!wa || !fpt_memo_field(area, field)) return -1;
  if (length == 0) {
    // An empty text is no memo at all.
    fpt_field_store(area, field, 0, wa->record);
    return 0;
  }
  std::string path = memo_fpt_file_name(area);
  if (!file_exists(path) && fpt_create(path, kFptDefaultBlockSize) != 0) return -1;
  bool read_only = false;
  int fd = file_open_shared(path, kOpenExisting, &read_only);
  if (fd < 0) return -1;
  uint32_t block = 0;
  int rc = read_only ? -1 : fpt_append(fd, kFptText, text, length, &block);
  file_close(fd);
  if (rc != 0) return -1;
  wa = table_area(area);
  fpt_field_store(area, field, block, wa->record);
  return 0;
}

}  // namespace kovu
