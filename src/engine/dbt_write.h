// DBT memo files (dBASE) written: the header's next-free pointer, memo blocks laid out
// in the form of the file's kind, and the extent a stored memo takes.
//
// File: a header block (next free block, 32 bits little-endian, at 0; the block size,
// 16 bits little-endian, at 20, where 0 means 512; dBASE III files carry 3 at 16),
// then blocks of `block size` bytes; block 0 is never a memo.
// - dBASE III memo: the text, then 0x1A 0x1A; the text may hold no 0x1A.
// - dBASE IV memo: 0xFF 0xFF 0x08 0x00, the 32-bit little-endian length of the memo
//   counted from the block start (the 8 header bytes included), then the text; the
//   first byte after the text is 0x1F, which readers that take the length as the
//   text's alone stop at.
// Either is padded with zeros to the end of its last block, so that the next memo
// starts on a block of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/memo_kind.h"

namespace kovu {

constexpr uint32_t kDbtDefaultBlockSize = 512;

struct DbtHeader {
  uint32_t next_free = 1;
  uint32_t block_size = kDbtDefaultBlockSize;
};

// Reads the header of an open DBT. 0 or -1 (reason noted).
int dbt_read_header(int fd, DbtHeader* header);
int dbt_write_next_free(int fd, uint32_t next_free);
// Creates a new, empty DBT of the kind (must not exist): 0 or -1, no file left behind.
// `table_name` is the table's file name; dBASE IV keeps its first 8 characters.
int dbt_create(const std::string& path, MemoKind kind, uint32_t block_size,
               const std::string& table_name);

// The stored bytes of a memo of this kind, padded to whole blocks. False when the text
// cannot be stored in that form (too long for 32 bits).
bool dbt_block_image(MemoKind kind, const void* text, size_t length, uint32_t block_size,
                     std::vector<unsigned char>* image);
// The block where the next memo goes: past block 0, the next-free pointer and the end
// of the file.
uint64_t dbt_next_block(const DbtHeader& header, int64_t file_end);

// The bytes the memo at `block` takes from its block start, as stored: a block header's
// length, or the text up to and including its 0x1A terminators, held to the file's
// end. 0 with *bytes set, -1 when the block lies outside the file.
int dbt_memo_extent(int fd, uint32_t block_size, uint32_t block, uint64_t* bytes);

}  // namespace kovu
