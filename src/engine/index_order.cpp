// The controlling order over NTX indexes and CDX tags. See index_order.h.
#include "engine/index_order.h"

#include <vector>

#include "engine/cdx_internal.h"
#include "engine/ntx.h"
#include "engine/ntx_format.h"
#include "engine/table.h"

namespace kovu {

namespace {

// The tag of a CDX order, or -1 when it names none.
int tag_of(int order) {
  if (!order_is_cdx(order)) return -1;
  int tag = order_cdx_tag(order);
  return cdx_tag_record(tag) ? tag : -1;
}

int file_of(int tag) {
  CdxTag* t = cdx_tag_record(tag);
  return t ? t->file : -1;
}

}  // namespace

bool order_valid(int order) {
  if (order < 0) return false;
  return order_is_cdx(order) ? tag_of(order) >= 0 : ntx_handle(order) != nullptr;
}

Move order_top(int order) {
  if (!order_is_cdx(order)) return ntx_top(order);
  int tag = tag_of(order);
  return tag < 0 ? kMoveFailed : cdx_top(tag);
}

Move order_bottom(int order) {
  if (!order_is_cdx(order)) return ntx_bottom(order);
  int tag = tag_of(order);
  return tag < 0 ? kMoveFailed : cdx_bottom(tag);
}

int32_t order_skip(int order, int32_t n) {
  if (!order_is_cdx(order)) return ntx_skip(order, n);
  int tag = tag_of(order);
  return tag < 0 ? -n : cdx_skip(tag, n);
}

int32_t order_recno(int order) {
  if (!order_is_cdx(order)) return ntx_recno(order);
  int tag = tag_of(order);
  return tag < 0 ? 0 : cdx_recno(tag);
}

bool order_at_end(int order) {
  if (!order_is_cdx(order)) return ntx_at_end(order);
  int tag = tag_of(order);
  return tag < 0 || cdx_at_end(tag);
}

Seek order_position_on_record(int order, int32_t recno) {
  if (!order_is_cdx(order)) return ntx_position_on_record(order, recno);
  int tag = tag_of(order);
  return tag < 0 ? kSeekFailed : cdx_position_on_record(tag, recno);
}

Seek order_seek(int order, const unsigned char* key, int length) {
  if (!order_is_cdx(order)) return ntx_seek(order, key, length);
  int tag = tag_of(order);
  return tag < 0 ? kSeekFailed : cdx_seek(tag, key, length);
}

Seek order_find_entry(int order, const unsigned char* key, int length, int32_t recno) {
  if (!order_is_cdx(order)) return ntx_find_entry(order, key, length, recno);
  int tag = tag_of(order);
  return tag < 0 ? kSeekFailed : cdx_find_entry(tag, key, length, recno);
}

bool order_place(int order, EntryPlace* place) {
  if (!order_is_cdx(order)) return ntx_place(order, place);
  int tag = tag_of(order);
  return tag >= 0 && cdx_place(tag, place);
}

bool order_entry(int order, const unsigned char** key, int32_t* recno) {
  if (!order_is_cdx(order)) {
    NtxEntry entry;
    if (!ntx_entry(order, &entry)) return false;
    *key = entry.key;
    *recno = entry.recno;
    return true;
  }
  int tag = tag_of(order);
  return tag >= 0 && cdx_entry(tag, key, recno);
}

const unsigned char* order_current_key(int order) {
  if (!order_is_cdx(order)) return ntx_current_key(order);
  static std::vector<unsigned char> key(kCdxMaxKey);
  int tag = tag_of(order);
  bool included = false;
  if (tag < 0 || cdx_record_key(tag, key.data(), &included) != 0) return nullptr;
  return key.data();
}

int order_key_size(int order) {
  if (!order_is_cdx(order)) return ntx_key_size(order);
  int tag = tag_of(order);
  return tag < 0 ? 0 : cdx_key_length(tag);
}

char order_key_type(int order) {
  if (!order_is_cdx(order)) return ntx_key_type(order);
  int tag = tag_of(order);
  return tag < 0 ? '\0' : cdx_key_type(tag);
}

LockResult order_lock(int order, bool wait) {
  if (!order_is_cdx(order)) return ntx_lock(order, wait);
  int tag = tag_of(order);
  return tag < 0 ? kLockFailed : cdx_lock(file_of(tag), wait);
}

int order_flush(int order) {
  if (!order_is_cdx(order)) return ntx_flush(order);
  int tag = tag_of(order);
  return tag < 0 ? -1 : cdx_flush(file_of(tag));
}

bool order_version(int order, uint64_t* device, uint64_t* inode, uint32_t* version,
                   bool keep_locked) {
  if (!order_is_cdx(order)) {
    IndexHandle* ix = ntx_handle(order);
    if (!ix || ntx_lock(order, true) != kLockGranted) return false;
    ix = ntx_handle(order);
    *device = ix->file_device;
    *inode = ix->file_inode;
    *version = hdr_version(ix);
    if (!keep_locked) ntx_flush(order);
    return true;
  }
  int tag = tag_of(order);
  int file = file_of(tag);
  if (tag < 0 || cdx_lock(file, true) != kLockGranted) return false;
  CdxFile* f = cdx_file(file);
  *device = f->file_device;
  *inode = f->file_inode;
  // Another program may change a tag without moving the counter: the file's length
  // and the tag's root tell of most such changes too.
  const CdxTag* t = cdx_tag_record(tag);
  *version = get_le32(f->state->header + kCdxHdrCounter) ^
             static_cast<uint32_t>(f->state->file_length >> 9) * 2654435761u ^
             cdx_tag_root(t);
  if (!keep_locked) cdx_flush(file);
  return true;
}

int32_t order_entry_count(int order) {
  // An NTX index holds an entry for every record: a unique one refuses a second
  // record of a key rather than leave it out.
  int tag = tag_of(order);
  CdxTag* t = cdx_tag_record(tag);
  if (!t || (!t->unique && !t->for_code)) return -1;
  // The tag keeps its count across this program's own key changes (cdx_entry_count):
  // a walk only when the count is not known. A lock held before stays held.
  const int file = t->file;
  const bool held = cdx_file(file)->locked;
  int32_t count = cdx_entry_count(tag);
  if (!held) cdx_flush(file);
  return count;
}

void order_select(int order) {
  WorkArea* wa = table_area(engine().selected_area);
  if (!wa) return;
  if (!order_is_cdx(order) && !order_is_cdx(wa->order)) {
    ntx_select(order);
    return;
  }
  if (wa->order >= 0) order_flush(wa->order);
  wa->order = -1;
  if (order >= 0 && !order_is_cdx(order)) {
    ntx_select(order);
    return;
  }
  int tag = tag_of(order);
  if (tag >= 0 && cdx_file(file_of(tag))->area == engine().selected_area)
    wa->order = static_cast<int16_t>(order);
}

}  // namespace kovu
