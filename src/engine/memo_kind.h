// Which memo file a table keeps its memo texts in, how a memo field names its text's
// first block, and the lock that guards a memo file's allocation.
//
// Kind, from the table's version byte: 0x83 is dBASE III (a DBT whose texts run up to
// 0x1A 0x1A), 0x8B dBASE IV (a DBT whose blocks start with a header holding the
// length), every other version byte FoxPro (an FPT). The DBT is the table's name with
// ".DBT", the FPT with ".FPT" (memo_create.h).
//
// Block numbers: a DBT memo field holds the number as digits (blanks or 0: no memo);
// an FPT memo field likewise, or, in Visual FoxPro tables, as 32 bits (fpt_write.h).
//
// The memo file lock is the one other xBase engines of this family take on their memo
// files while they allocate blocks and change the header: one byte at offset 0 of the
// memo file, exclusive. Writers here take it around every change of a memo file
// (blocks written, the next-free pointer moved, the file cut back), so that two
// programs never hand out the same blocks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_lock.h"

namespace kovu {

enum class MemoKind { kDbt3, kDbt4, kFpt };

constexpr int64_t kMemoLockOffset = 0;
constexpr int64_t kMemoLockLength = 1;

MemoKind memo_kind_of_version(unsigned char version);
MemoKind memo_kind(int area);
// The path of the area's memo file of its kind ("" when no such area).
std::string memo_path(int area);
// "DBT" or "FPT".
const char* memo_kind_name(MemoKind kind);

// True when field (0-based) of the area keeps its data in the memo file.
bool memo_field(int area, int field);
// The block number the field of `record` (a whole record of the area) names, 0 none.
uint32_t memo_field_block(int area, int field, const unsigned char* record);
// A memo field's text as the block number it names: digits after leading blanks, up to
// the first other byte; 0 for blanks or a number past 32 bits.
uint32_t memo_block_from_text(const unsigned char* text, int length);
// The block number as that text, right-aligned in blanks; all blanks for 0 or for a
// number too long for the field.
void memo_block_to_text(uint32_t block, unsigned char* text, int length);
// Makes the field of `record` name `block` (0: no memo, blanks).
void memo_field_store(int area, int field, uint32_t block, unsigned char* record);

// Takes the memo file lock on `fd`, waiting (the wait described as the memo file of
// `path`): granted, given up, or failed (another program's lock is waited for, never
// refused).
LockResult memo_file_lock(int fd, const std::string& path);
int memo_file_unlock(int fd);

}  // namespace kovu
