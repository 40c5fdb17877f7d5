// Saving one record's memo text. See memo_save.h.
#include "engine/memo_save.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lock_wait.h"
#include "engine/memo_blocks.h"
#include "engine/memo_kind.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr int64_t kScanBytes = 1 << 20;

// True when a field other than `field` of record `recno` names a block in first ..
// first + count - 1, in any record of the table (deleted ones too). A read error
// counts as shared: the blocks are then left alone.
bool blocks_shared(int area, int field, int32_t recno, uint32_t first, uint64_t count) {
  WorkArea* wa = table_area(area);
  const int32_t records = table_record_count(area);
  if (records < 0) return true;
  wa = table_area(area);
  std::vector<int> memo_fields;
  for (int f = 0; f < wa->field_count; ++f)
    if (memo_field(area, f)) memo_fields.push_back(f);
  const int64_t length = wa->record_length;
  const int64_t per_chunk = std::max<int64_t>(1, kScanBytes / length);
  std::vector<unsigned char> chunk(static_cast<size_t>(per_chunk * length));
  for (int32_t r = 1; r <= records;) {
    int64_t n = std::min<int64_t>(per_chunk, records - r + 1);
    int64_t offset = wa->header_length + static_cast<int64_t>(r - 1) * length;
    if (file_read_at(wa->handle, offset, chunk.data(), static_cast<size_t>(n * length)) != n * length)
      return true;
    for (int64_t i = 0; i < n; ++i) {
      const unsigned char* record = chunk.data() + i * length;
      for (int f : memo_fields) {
        if (r + i == recno && f == field) continue;
        uint32_t b = memo_field_block(area, f, record);
        if (b >= first && b - first < count) return true;
      }
    }
    r += static_cast<int32_t>(n);
  }
  return false;
}

struct Saver {
  int area = -1;
  int field = 0;
  int32_t recno = 0;
  MemoKind kind = MemoKind::kDbt3;
  std::string table_name;
  int fd = -1;
  MemoHeader header;
  int64_t file_end = 0;  // the memo file's length before anything was written
  uint32_t final_block = 0;
  MemoPlacement placement = MemoPlacement::kEmptied;

  WorkArea* wa() const { return table_area(area); }

  // Points the stored record at `block` (the record buffer holds the stored record):
  // 0 pointed and synced, 1 pointed but the sync failed, -1 not pointed (the record is
  // as it was).
  int point_record(uint32_t block, bool sync = true) {
    memo_field_store(area, field, block, wa()->record);
    if (table_write_record(area, recno) < 0) return -1;
    if (!sync) return 0;
    return file_sync(wa()->handle) == 0 ? 0 : 1;
  }

  // Gives back blocks handed out past `file_end`.
  void give_back() {
    std::string why = failure_reason();
    memo_header_write_next(fd, kind, header.next_free);
    file_truncate(fd, file_end);
    failure_note(why);
  }

  int run(std::string_view text) {
    if (memo_header_read(fd, kind, &header) != 0) return -1;
    file_end = file_length(fd);
    if (file_end < 0) return -1;
    const uint32_t old_block = recno > 0 ? memo_field_block(area, field, wa()->record) : 0;
    if (text.empty()) {
      if (recno > 0 && old_block != 0) {
        int pointed = point_record(0);
        if (pointed == 1) {
          std::string why = failure_reason();
          if (point_record(old_block, false) == 0) pointed = -1;
          failure_note(why);
        }
        if (pointed < 0) return -1;
      }
      final_block = 0;
      placement = MemoPlacement::kEmptied;
      return 0;
    }
    const uint32_t bs = header.block_size;
    std::vector<unsigned char> image;
    if (!memo_block_image(kind, text, bs, &image)) return -1;
    const uint64_t blocks = image.size() / bs;

    bool fits = false;
    uint64_t old_bytes = 0;
    if (old_block != 0 && memo_extent(fd, kind, bs, old_block, &old_bytes) == 0) {
      uint64_t old_blocks = (old_bytes + bs - 1) / bs;
      fits = blocks <= old_blocks && !blocks_shared(area, field, recno, old_block, old_blocks);
    }
    failure_clear();

    // The new text first goes where nothing points.
    const uint64_t at = memo_next_block(kind, header, file_end);
    if (!memo_blocks_addressable(at, blocks, bs)) {
      failure_note("the memo file has reached its largest size");
      return -1;
    }
    if (file_write_at(fd, static_cast<int64_t>(at * bs), image.data(), image.size()) !=
            static_cast<int64_t>(image.size()) ||
        memo_header_write_next(fd, kind, static_cast<uint32_t>(at + blocks)) != 0 ||
        file_sync(fd) != 0) {
      give_back();
      return -1;
    }
    if (recno <= 0) {
      final_block = static_cast<uint32_t>(at);
      placement = MemoPlacement::kAppended;
      return 0;
    }
    int pointed = point_record(static_cast<uint32_t>(at));
    if (pointed == 1) {
      // The record may not be on the disk yet: it goes back to the old text, unless it
      // can no longer be written, when it keeps the new one.
      std::string why = failure_reason();
      if (point_record(old_block, false) == 0) pointed = -1;
      failure_note(why);
    }
    if (pointed < 0) {
      give_back();
      return -1;
    }
    final_block = static_cast<uint32_t>(at);
    placement = MemoPlacement::kAppended;
    if (!fits) return 0;

    // Moved into the old blocks, which nothing names now; any failure from here on
    // leaves the record on a whole copy of the new text, and that copy in the file.
    // A reader that took the old pointer just before it changed reads those blocks
    // under their region's lock (memo_file.h): the overwrite waits for it.
    const int64_t old_at = static_cast<int64_t>(static_cast<uint64_t>(old_block) * bs);
    if (lock_region_for(fd, old_at, static_cast<int64_t>(image.size()), true,
                        LockSubject{kSubjectMemo, table_name.c_str()}) != kLockGranted) {
      failure_clear();
      return 0;
    }
    bool moved = file_write_at(fd, old_at, image.data(), image.size()) ==
                     static_cast<int64_t>(image.size()) &&
                 file_sync(fd) == 0;
    unlock_region(fd, old_at, static_cast<int64_t>(image.size()));
    if (!moved) {
      failure_clear();
      return 0;
    }
    pointed = point_record(old_block);
    failure_clear();
    if (pointed < 0) return 0;
    final_block = old_block;
    placement = MemoPlacement::kInPlace;
    if (pointed == 1) return 0;  // the copy stays until the record is surely on the disk
    // The copy at the end is nobody's now. Failing to give it back only wastes it.
    memo_header_write_next(fd, kind, header.next_free);
    file_truncate(fd, file_end);
    failure_clear();
    return 0;
  }
};

}  // namespace

MemoSaveResult memo_save(int area, int field, int32_t recno, const void* text, size_t length,
              MemoSaveOutcome* outcome) {
  WorkArea* wa = table_area(area);
  if (!wa || !memo_field(area, field)) {
    failure_note("not a memo field");
    return kMemoSaveFailed;
  }
  if (wa->read_only) {
    failure_note("the table is read-only");
    return kMemoSaveReadOnly;
  }
  Saver saver;
  saver.area = area;
  saver.field = field;
  saver.recno = recno;
  saver.kind = memo_kind(area);
  saver.table_name = wa->name;
  const std::string path = memo_path(area);
  if (!file_exists(path)) {
    failure_note("the memo file is not there");
    return kMemoSaveNoFile;
  }
  if (file_is_read_only(path)) {
    failure_note("the memo file is read-only");
    return kMemoSaveReadOnly;
  }
  wa = table_area(area);
  const std::vector<unsigned char> callers(wa->record, wa->record + wa->record_length);
  // The record's lock first, then the memo file's: the order of the other engines,
  // which hold a record's lock whenever they change its memo. A compression of the
  // memo file (which holds the whole table) is over, or waits, before the file is
  // opened here.
  bool ok = true;
  bool took_record = false;
  if (recno > 0) {
    took_record = wa->lock_state != kWholeFileLock && wa->locked_record != recno;
    ok = table_lock(area, recno, true) == kLockGranted;
    if (!ok) {
      took_record = false;
    } else if (table_go(area, recno) != kMoved) {
      failure_note("the record is not in the table any more");
      ok = false;
    }
  }
  bool opened = false;
  if (ok) {
    bool read_only = false;
    saver.fd = file_open_shared(path, kOpenExisting, &read_only);
    if (saver.fd < 0 || read_only) {
      if (saver.fd >= 0) file_close(saver.fd);
      saver.fd = -1;
      failure_note(read_only ? "the memo file is read-only" : "the memo file cannot be opened");
      ok = false;
    } else {
      opened = true;
      ok = memo_file_lock(saver.fd, saver.table_name) == kLockGranted;
    }
  }
  if (ok) ok = saver.run(std::string_view(static_cast<const char*>(text), length)) == 0;
  wa = table_area(area);
  std::memcpy(wa->record, callers.data(), callers.size());
  if (ok) memo_field_store(area, field, saver.final_block, wa->record);
  if (opened) {
    memo_file_unlock(saver.fd);
    file_close(saver.fd);
  }
  if (took_record) table_unlock(area, recno);
  if (!ok) return kMemoSaveFailed;
  if (outcome) {
    outcome->block = saver.final_block;
    outcome->placement = saver.placement;
  }
  return kMemoSaved;
}

}  // namespace kovu
