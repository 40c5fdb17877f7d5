// Whole memo texts. See memo_text.h.
#include "engine/memo_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "engine/dbt_write.h"
#include "engine/fpt_write.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr size_t kChunk = 64 * 1024;

MemoReadResult outside() {
  failure_note("a memo lies outside the memo file");
  return kMemoUnreadable;
}

// `length` bytes from `offset` (already held to the file), the first `cap` kept.
MemoReadResult read_counted(int fd, uint64_t offset, uint64_t length, size_t cap, MemoText* text) {
  text->full_length = length;
  text->cut = length > cap;
  size_t keep = static_cast<size_t>(std::min<uint64_t>(length, cap));
  text->bytes.resize(keep);
  if (keep && file_read_at(fd, static_cast<int64_t>(offset), text->bytes.data(), keep) !=
                  static_cast<int64_t>(keep)) {
    text->bytes.clear();
    return kMemoUnreadable;
  }
  return kMemoRead;
}

// A dBASE III text: up to the first 0x1A or the end of the file. Reads start with one
// block and grow, since most texts are short.
MemoReadResult read_plain(int fd, uint64_t at, uint64_t room, uint32_t block_size, size_t cap, MemoText* text) {
  std::vector<char> chunk(kChunk);
  uint64_t done = 0;
  size_t step = std::clamp<size_t>(block_size, 64, kChunk);
  while (done < room) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(step, room - done));
    step = std::min(step * 2, kChunk);
    int64_t n = file_read_at(fd, static_cast<int64_t>(at + done), chunk.data(), want);
    if (n <= 0) return kMemoUnreadable;
    const char* mark = static_cast<const char*>(std::memchr(chunk.data(), 0x1A, static_cast<size_t>(n)));
    size_t part = mark ? static_cast<size_t>(mark - chunk.data()) : static_cast<size_t>(n);
    if (text->bytes.size() < cap)
      text->bytes.append(chunk.data(), std::min(part, cap - text->bytes.size()));
    done += part;
    if (mark) break;
  }
  text->full_length = done;
  text->cut = done > text->bytes.size();
  return kMemoRead;
}

}  // namespace

MemoReadResult memo_source_open(int area, MemoSource* source) {
  WorkArea* wa = table_area(area);
  if (!wa) return kMemoUnreadable;
  memo_source_close(source);
  source->kind = memo_kind(area);
  source->path = memo_path(area);
  bool read_only = false;
  int fd = file_open_shared(source->path, kOpenExisting, &read_only);
  if (fd < 0) {
    if (failure_reason().empty()) failure_note("the memo file is not there");
    return kMemoFileMissing;
  }
  int rc = 0;
  if (source->kind == MemoKind::kFpt) {
    FptHeader header;
    rc = fpt_read_header(fd, &header);
    source->block_size = header.block_size;
  } else {
    DbtHeader header;
    rc = dbt_read_header(fd, &header);
    source->block_size = header.block_size;
  }
  if (rc != 0) {
    file_close(fd);
    return kMemoUnreadable;
  }
  source->fd = fd;
  source->read_only = read_only;
  return kMemoRead;
}

void memo_source_close(MemoSource* source) {
  if (source->fd >= 0) file_close(source->fd);
  source->fd = -1;
}

MemoReadResult memo_source_read(const MemoSource& source, uint32_t block, size_t cap, MemoText* text) {
  text->bytes.clear();
  text->full_length = 0;
  text->cut = false;
  if (block == 0) return kMemoRead;
  const int64_t file_end = file_length(source.fd);
  const uint64_t at = static_cast<uint64_t>(block) * source.block_size;
  if (file_end < 0) return kMemoUnreadable;
  const uint64_t end = static_cast<uint64_t>(file_end);
  if (at >= end) return outside();
  unsigned char head[8] = {};
  int64_t got = file_read_at(source.fd, static_cast<int64_t>(at), head, sizeof head);
  if (got < 0) return kMemoUnreadable;
  if (source.kind == MemoKind::kFpt) {
    if (got != 8) return outside();
    uint64_t length = get_be32(head + 4);
    if (at + 8 + length > end) {
      failure_note("a memo runs past the end of the memo file");
      return kMemoUnreadable;
    }
    return read_counted(source.fd, at + 8, length, cap, text);
  }
  if (got == 8 && head[0] == 0xFF && head[1] == 0xFF) {
    uint64_t offset = get_le16(head + 2);
    uint64_t stored = get_le32(head + 4);
    if (stored > end - at) stored = end - at;  // a memo cut off by the end of the file
    uint64_t length = stored > offset ? stored - offset : 0;
    return read_counted(source.fd, at + offset, length, cap, text);
  }
  return read_plain(source.fd, at, end - at, source.block_size, cap, text);
}

MemoReadResult memo_text_read(int area, int field, const unsigned char* record, size_t cap, MemoText* text) {
  text->bytes.clear();
  text->full_length = 0;
  text->cut = false;
  uint32_t block = memo_field_block(area, field, record);
  if (block == 0) return kMemoRead;
  MemoSource source;
  MemoReadResult rc = memo_source_open(area, &source);
  if (rc != kMemoRead) return rc;
  rc = memo_source_read(source, block, cap, text);
  memo_source_close(&source);
  return rc;
}

}  // namespace kovu
