// Memo blocks of either kind of memo file, for the writers above them: the header's
// next-free pointer and block size, a text laid out as the kind stores it (dbt_write.h,
// fpt_write.h), and appending many texts at once.
//
// Appending follows the rule both kinds share: the memo file lock is held from reading
// the header to writing it; texts go past the next-free pointer and the end of the
// file, whichever is further; the blocks are written before the pointer that hands them
// out, so a kill in between leaves only unreferenced blocks. No block may end beyond
// 4 GB, which the formats' 32-bit offsets cannot reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/memo_kind.h"

namespace kovu {

struct MemoHeader {
  uint32_t next_free = 0;
  uint32_t block_size = 512;
};

int memo_header_read(int fd, MemoKind kind, MemoHeader* header);
int memo_header_write_next(int fd, MemoKind kind, uint32_t next_free);
// The first block a new memo may take.
uint64_t memo_next_block(MemoKind kind, const MemoHeader& header, int64_t file_end);
// A text as stored, padded to whole blocks. False (reason noted) when the kind cannot
// hold it: too long, or a 0x1A in a dBASE III text, which would end it early.
bool memo_block_image(MemoKind kind, std::string_view text, uint32_t block_size,
                      std::vector<unsigned char>* image);
// The bytes the memo at a block takes from its block start (for the in-place rule).
int memo_extent(int fd, MemoKind kind, uint32_t block_size, uint32_t block, uint64_t* bytes);
// True when blocks first .. first + count - 1 end within what the formats can address.
bool memo_blocks_addressable(uint64_t first, uint64_t count, uint32_t block_size);

// Appends the texts (an empty one takes no block and gets 0) under the memo file lock
// (`table_path` names the wait). 0 with one block number per text, or -1 with nothing
// handed out (the reason noted).
int memo_append_texts(int fd, MemoKind kind, const std::string& table_path,
                      const std::vector<std::string_view>& texts, std::vector<uint32_t>* blocks);

}  // namespace kovu
