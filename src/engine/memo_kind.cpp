// Memo kinds, memo fields' block numbers and the memo file lock. See memo_kind.h.
#include "engine/memo_kind.h"

#include <cstring>

#include "engine/fpt_write.h"
#include "engine/lock_wait.h"
#include "engine/memo_create.h"
#include "engine/table.h"

namespace kovu {

MemoKind memo_kind_of_version(unsigned char version) {
  if (version == 0x83) return MemoKind::kDbt3;
  if (version == 0x8B) return MemoKind::kDbt4;
  return MemoKind::kFpt;
}

MemoKind memo_kind(int area) {
  WorkArea* wa = table_area(area);
  return wa ? memo_kind_of_version(wa->header[0]) : MemoKind::kDbt3;
}

std::string memo_path(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return std::string();
  return memo_kind(area) == MemoKind::kFpt ? memo_fpt_path(wa->name) : memo_dbt_path(wa->name);
}

const char* memo_kind_name(MemoKind kind) { return kind == MemoKind::kFpt ? "FPT" : "DBT"; }

bool memo_field(int area, int field) {
  WorkArea* wa = table_area(area);
  if (!wa || field < 0 || field >= wa->field_count) return false;
  if (memo_kind(area) == MemoKind::kFpt) return fpt_memo_field(area, field);
  return wa->fields[field].type == 'M' && wa->fields[field].length >= 1;
}

uint32_t memo_block_from_text(const unsigned char* text, int length) {
  uint64_t n = 0;
  bool digits = false;
  for (int i = 0; i < length; ++i) {
    unsigned char c = text[i];
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') break;
    digits = true;
    n = n * 10 + (c - '0');
    if (n > 0xFFFFFFFFull) return 0;
  }
  return static_cast<uint32_t>(n);
}

void memo_block_to_text(uint32_t block, unsigned char* text, int length) {
  std::memset(text, ' ', static_cast<size_t>(length));
  if (block == 0) return;
  std::string digits = std::to_string(block);
  if (digits.size() > static_cast<size_t>(length)) return;
  std::memcpy(text + length - digits.size(), digits.data(), digits.size());
}

uint32_t memo_field_block(int area, int field, const unsigned char* record) {
  if (!memo_field(area, field)) return 0;
  if (memo_kind(area) == MemoKind::kFpt) return fpt_field_block(area, field, record);
  const FieldDesc& f = table_area(area)->fields[field];
  return memo_block_from_text(record + f.offset, f.length);
}

void memo_field_store(int area, int field, uint32_t block, unsigned char* record) {
  if (!memo_field(area, field)) return;
  if (memo_kind(area) == MemoKind::kFpt) {
    fpt_field_store(area, field, block, record);
    return;
  }
  const FieldDesc& f = table_area(area)->fields[field];
  memo_block_to_text(block, record + f.offset, f.length);
}

LockResult memo_file_lock(int fd, const std::string& path) {
  LockResult rc = lock_region_for(fd, kMemoLockOffset, kMemoLockLength, true,
                                  LockSubject{kSubjectMemo, path.c_str()});
  if (rc == kLockGranted || rc == kLockGivenUp) return rc;
  return kLockFailed;
}

int memo_file_unlock(int fd) { return unlock_region(fd, kMemoLockOffset, kMemoLockLength); }

}  // namespace kovu
