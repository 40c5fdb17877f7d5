// Whole memo texts read from a table's memo file, of either kind, for the memo viewer
// and for copying memos with their records.
//
// Unlike the screen's short readers (memo_file.h) these read a text to its end, up to
// a cap the caller sets (the viewer's is kMemoViewCap): a longer text comes back cut
// at the cap with its full length told, so that nobody mistakes the part for the whole.
// Nothing read is trusted: lengths and blocks are held to the file.
//
// DBT: a block that starts with 0xFF 0xFF holds a header (16-bit text offset at 2,
// 32-bit length from the block start at 4); any other block holds text up to its first
// 0x1A. FPT: type, big-endian length, text (fpt_write.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/memo_kind.h"

namespace kovu {

// The most of a memo the viewer and the editor hold: a few megabytes, far beyond any
// text a person types into a memo.
constexpr size_t kMemoViewCap = 4u << 20;

enum MemoReadResult {
  kMemoRead = 0,
  kMemoUnreadable = -1,    // a read failed or the memo lies outside the file
  kMemoFileMissing = -2,   // the memo file cannot be opened
};

struct MemoText {
  std::string bytes;         // the text, at most the cap
  uint64_t full_length = 0;  // the whole text's length
  bool cut = false;          // bytes holds only the first `cap` bytes
};

// An open memo file of a table, for reading many texts.
struct MemoSource {
  int fd = -1;
  MemoKind kind = MemoKind::kDbt3;
  uint32_t block_size = 512;
  bool read_only = false;
  std::string path;
};

// Opens the area's memo file: kMemoRead, kMemoFileMissing or kMemoUnreadable (no
// header), the reason noted.
MemoReadResult memo_source_open(int area, MemoSource* source);
void memo_source_close(MemoSource* source);
// The text at a block (0: empty).
MemoReadResult memo_source_read(const MemoSource& source, uint32_t block, size_t cap, MemoText* text);

// The text that field `field` (0-based) of `record` (a whole record of the area, such
// as the record buffer) names, opening the memo file for this read alone.
MemoReadResult memo_text_read(int area, int field, const unsigned char* record, size_t cap, MemoText* text);

}  // namespace kovu
