// Writing DBT memo files. See dbt_write.h.
#include "engine/dbt_write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/byte_order.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int kHeaderBytes = 24;
constexpr size_t kScanChunk = 64 * 1024;
constexpr uint64_t kLargestLength = 0xFFFFFFFFull;

}  // namespace

int dbt_read_header(int fd, DbtHeader* header) {
  unsigned char h[kHeaderBytes];
  if (file_read_at(fd, 0, h, sizeof h) != kHeaderBytes) {
    failure_note("the memo file has no header");
    return -1;
  }
  header->next_free = get_le32(h);
  header->block_size = get_le16(h + 20);
  if (header->block_size == 0) header->block_size = kDbtDefaultBlockSize;
  return 0;
}

int dbt_write_next_free(int fd, uint32_t next_free) {
  unsigned char next[4];
  put_le32(next, next_free);
  return file_write_at(fd, 0, next, 4) == 4 ? 0 : -1;
}

int dbt_create(const std::string& path, MemoKind kind, uint32_t block_size,
               const std::string& table_name) {
  if (block_size < kHeaderBytes || block_size > 0xFFFF) {
    failure_note("a memo block size must lie between 24 and 65535");
    return -1;
  }
  // The header takes 512 bytes, and the whole first block when blocks are larger.
  const uint32_t header_bytes = std::max<uint32_t>(block_size, 512);
  std::vector<unsigned char> header(header_bytes, 0);
  put_le32(header.data(), (header_bytes + block_size - 1) / block_size);
  if (kind == MemoKind::kDbt4) {
    // dBASE IV names its table (without extension) in the header.
    std::string name = table_name;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    for (size_t i = 0; i < name.size() && i < 8; ++i) header[8 + i] = static_cast<unsigned char>(name[i]);
  } else {
    header[16] = 3;
  }
  put_le16(header.data() + 20, block_size);
  int fd = file_create_new(path);
  if (fd < 0) return -1;
  bool ok = file_write_at(fd, 0, header.data(), header.size()) ==
                static_cast<int64_t>(header.size()) &&
            file_sync(fd) == 0;
  if (file_close(fd) != 0) ok = false;
  if (!ok) {
    std::string reason = failure_reason();
    if (reason.empty()) reason = "the memo file could not be written";
    file_delete(path);
    failure_note(reason);
    return -1;
  }
  return 0;
}

bool dbt_block_image(MemoKind kind, const void* text, size_t length, uint32_t block_size,
                     std::vector<unsigned char>* image) {
  if (block_size == 0) return false;
  const bool with_header = kind == MemoKind::kDbt4;
  const uint64_t head = with_header ? 8 : 0;
  const uint64_t tail = with_header ? 1 : 2;  // 0x1F, or 0x1A 0x1A
  if (head + length + tail > kLargestLength) return false;
  const uint64_t bs = block_size;
  uint64_t blocks = (head + length + tail + bs - 1) / bs;
  image->assign(static_cast<size_t>(blocks * bs), 0);
  unsigned char* p = image->data();
  if (with_header) {
    p[0] = 0xFF;
    p[1] = 0xFF;
    p[2] = 0x08;
    p[3] = 0x00;
    put_le32(p + 4, static_cast<uint32_t>(head + length));
  }
  if (length) std::memcpy(p + head, text, length);
  if (with_header) {
    p[head + length] = 0x1F;
  } else {
    p[length] = 0x1A;
    p[length + 1] = 0x1A;
  }
  return true;
}

uint64_t dbt_next_block(const DbtHeader& header, int64_t file_end) {
  const uint64_t bs = header.block_size;
  uint64_t end = file_end > 0 ? (static_cast<uint64_t>(file_end) + bs - 1) / bs : 1;
  return std::max<uint64_t>({header.next_free, 1, end});
}

int dbt_memo_extent(int fd, uint32_t block_size, uint32_t block, uint64_t* bytes) {
  const int64_t file_end = file_length(fd);
  const uint64_t at = static_cast<uint64_t>(block) * block_size;
  if (block == 0 || file_end < 0 || at >= static_cast<uint64_t>(file_end)) {
    failure_note("a memo lies outside the memo file");
    return -1;
  }
  const uint64_t room = static_cast<uint64_t>(file_end) - at;
  unsigned char head[8] = {};
  int64_t got = file_read_at(fd, static_cast<int64_t>(at), head, sizeof head);
  if (got < 0) return -1;
  if (got == 8 && head[0] == 0xFF && head[1] == 0xFF) {
    *bytes = std::min<uint64_t>(get_le32(head + 4), room);
    if (*bytes < 8) *bytes = std::min<uint64_t>(8, room);
    return 0;
  }
  std::vector<unsigned char> chunk(kScanChunk);
  for (uint64_t done = 0; done < room;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kScanChunk, room - done));
    int64_t n = file_read_at(fd, static_cast<int64_t>(at + done), chunk.data(), want);
    if (n <= 0) return -1;
    const void* mark = std::memchr(chunk.data(), 0x1A, static_cast<size_t>(n));
    if (mark) {
      uint64_t end = done + static_cast<uint64_t>(static_cast<const unsigned char*>(mark) - chunk.data()) + 1;
      // The second terminator belongs to the memo too when it is there.
      unsigned char next = 0;
      if (end < room && file_read_at(fd, static_cast<int64_t>(at + end), &next, 1) == 1 &&
          next == 0x1A)
        ++end;
      *bytes = end;
      return 0;
    }
    done += static_cast<uint64_t>(n);
  }
  *bytes = room;
  return 0;
}

}  // namespace kovu
