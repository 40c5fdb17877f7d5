// FPT memo files (FoxPro) written: a new file's header, memo blocks appended at the
// header's next-free pointer, blocks read back with every length held to the file,
// and a table's memo field pointed at a new text.
//
// File: a 512-byte header (next free block, 32 bits big-endian, at 0; block size, 16
// bits big-endian, at 6; zero elsewhere), then blocks of `block size` bytes. A memo
// starts at block number x block size with its type (32 bits big-endian: 1 text, 0
// picture) and its length (32 bits big-endian), then the bytes, padded with zeros to
// the end of its last block. Block 0 is never a memo (the header covers it).
//
// Appending writes the block first and the advanced next-free pointer after it, so a
// kill in between leaves the new block unreferenced and the file as it was. A block
// never goes below the end of the file, whatever the header says, so no pointer that
// another program left behind can make an append overwrite a memo. Appends hold the
// memo file lock (memo_kind.h) from reading the header to writing it.
//
// Memo fields: 10 characters holding the block number as right-aligned digits, or (in
// Visual FoxPro tables, 4-byte memo fields) the block number as 32 bits little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kovu {

constexpr int kFptHeaderSize = 512;
constexpr uint32_t kFptPicture = 0;
constexpr uint32_t kFptText = 1;
constexpr int kFptDefaultBlockSize = 64;

struct FptHeader {
  uint32_t next_free = 0;
  uint32_t block_size = kFptDefaultBlockSize;
};

// Creates a new, empty memo file (must not exist). 0 or -1.
int fpt_create(const std::string& path, int block_size);
// Reads the header of an open memo file (a block size of 0 is taken as 64). 0 or -1.
int fpt_read_header(int fd, FptHeader* header);
// The first block after the header for a block size.
uint32_t fpt_first_block(uint32_t block_size);
// Appends a memo under the file's lock. 0 with *block set, or -1.
int fpt_append(int fd, uint32_t type, const void* data, size_t length, uint32_t* block);
// The same for a caller that holds the memo file lock already.
int fpt_append_locked(int fd, uint32_t type, const void* data, size_t length, uint32_t* block);
// The bytes of a memo as it is stored: type, length and text, padded with zeros to
// whole blocks. False when the text is too long for the format.
bool fpt_block_image(uint32_t type, const void* data, size_t length, uint32_t block_size,
                     std::vector<unsigned char>* image);
// The block where the next memo goes: past the header, the next-free pointer and the
// end of the file.
uint64_t fpt_next_block(const FptHeader& header, int64_t file_end);
// Writes the next-free pointer. 0 or -1.
int fpt_write_next_free(int fd, uint32_t next_free);
// Reads the memo at a block: 0 with its type and bytes, -1 when the block or its
// length do not lie within the file.
int fpt_read_block(int fd, uint32_t block_size, uint32_t block, uint32_t* type, std::string* data);

// The block number a memo field of the area's `record` holds (0 for none), and the
// field bytes that name a block. Field by its 0-based index.
uint32_t fpt_field_block(int area, int field, const unsigned char* record);
void fpt_field_store(int area, int field, uint32_t block, unsigned char* record);
// True when the field's type keeps its data in the memo file.
bool fpt_memo_field(int area, int field);

// Appends a text to the area's FPT file and points the field of `record` at it (the
// caller then writes the record). 0 or -1.
int fpt_store_memo(int area, int field, const void* text, size_t length);

}  // namespace kovu
