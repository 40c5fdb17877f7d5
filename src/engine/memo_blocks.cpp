// Memo blocks of either kind. See memo_blocks.h.
#include "engine/memo_blocks.h"

#include "base/byte_order.h"
#include "engine/dbt_write.h"
#include "engine/fpt_write.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

int memo_header_read(int fd, MemoKind kind, MemoHeader* header) {
  if (kind == MemoKind::kFpt) {
    FptHeader h;
    if (fpt_read_header(fd, &h) != 0) return -1;
    header->next_free = h.next_free;
    header->block_size = h.block_size;
    return 0;
  }
  DbtHeader h;
  if (dbt_read_header(fd, &h) != 0) return -1;
  header->next_free = h.next_free;
  header->block_size = h.block_size;
  return 0;
}

int memo_header_write_next(int fd, MemoKind kind, uint32_t next_free) {
  return kind == MemoKind::kFpt ? fpt_write_next_free(fd, next_free)
                                : dbt_write_next_free(fd, next_free);
}

uint64_t memo_next_block(MemoKind kind, const MemoHeader& header, int64_t file_end) {
  if (kind == MemoKind::kFpt) return fpt_next_block(FptHeader{header.next_free, header.block_size}, file_end);
  return dbt_next_block(DbtHeader{header.next_free, header.block_size}, file_end);
}

bool memo_block_image(MemoKind kind, std::string_view text, uint32_t block_size,
                      std::vector<unsigned char>* image) {
  bool ok;
  if (kind == MemoKind::kFpt) {
    ok = fpt_block_image(kFptText, text.data(), text.size(), block_size, image);
  } else {
    if (kind == MemoKind::kDbt3 && text.find('\x1A') != std::string_view::npos) {
      failure_note("a dBASE III memo cannot hold the byte 0x1A: it ends the text");
      return false;
    }
    ok = dbt_block_image(kind, text.data(), text.size(), block_size, image);
  }
  if (!ok) failure_note("the memo text is too long for the memo file");
  return ok;
}

int memo_extent(int fd, MemoKind kind, uint32_t block_size, uint32_t block, uint64_t* bytes) {
  if (kind != MemoKind::kFpt) return dbt_memo_extent(fd, block_size, block, bytes);
  const int64_t end = file_length(fd);
  const uint64_t at = static_cast<uint64_t>(block) * block_size;
  if (block == 0 || end < 0 || at + 8 > static_cast<uint64_t>(end)) {
    failure_note("a memo lies outside the memo file");
    return -1;
  }
  unsigned char head[8];
  if (file_read_at(fd, static_cast<int64_t>(at), head, 8) != 8) return -1;
  uint64_t length = get_be32(head + 4);
  if (at + 8 + length > static_cast<uint64_t>(end)) {
    failure_note("a memo runs past the end of the memo file");
    return -1;
  }
  *bytes = 8 + length;
  return 0;
}

bool memo_blocks_addressable(uint64_t first, uint64_t count, uint32_t block_size) {
  return first + count <= 0xFFFFFFFFull && (first + count) * block_size <= 0xFFFFFFFFull;
}

int memo_append_texts(int fd, MemoKind kind, const std::string& table_path,
                      const std::vector<std::string_view>& texts, std::vector<uint32_t>* blocks) {
  blocks->assign(texts.size(), 0);
  bool any = false;
  for (std::string_view t : texts) any = any || !t.empty();
  if (!any) return 0;
  if (memo_file_lock(fd, table_path) != kLockGranted) return -1;
  int rc = -1;
  MemoHeader header;
  const int64_t file_end = file_length(fd);
  if (file_end >= 0 && memo_header_read(fd, kind, &header) == 0) {
    const uint64_t first = memo_next_block(kind, header, file_end);
    std::vector<unsigned char> all, one;
    uint64_t next = first;
    bool ok = true;
    for (size_t i = 0; i < texts.size() && ok; ++i) {
      if (texts[i].empty()) continue;
      ok = memo_block_image(kind, texts[i], header.block_size, &one);
      if (!ok) break;
      (*blocks)[i] = static_cast<uint32_t>(next);
      next += one.size() / header.block_size;
      if (!memo_blocks_addressable(first, next - first, header.block_size)) {
        failure_note("the memo file has reached its largest size");
        ok = false;
        break;
      }
      all.insert(all.end(), one.begin(), one.end());
    }
    if (ok && file_write_at(fd, static_cast<int64_t>(first * header.block_size), all.data(),
                            all.size()) == static_cast<int64_t>(all.size()) &&
        memo_header_write_next(fd, kind, static_cast<uint32_t>(next)) == 0)
      rc = 0;
  }
  memo_file_unlock(fd);
  if (rc != 0) blocks->assign(texts.size(), 0);
  return rc;
}

}  // namespace kovu
