// Open CDX files: the pools of file and tag records, opening (the header, the tag
// directory and every tag header read and checked), closing, the lock and the change
// counter, the page cache, and the free list.
//
// Invariants:
// - One file has at most one handle (found by device and inode, or by a case-blind
//   name), so two areas never cache different images of one file.
// - `locked` is set only while this program holds the one-byte locks at
//   kCdxLockOffset and kCdxFoxProLockOffset of the file and has read the file header
//   and every tag header under them. A header that differs from the one last seen, or a file of another length, was
//   written by another program: every cached page is dropped and each tag finds its
//   entry again before it moves.
// - The free list is taken from only when its head looks like a page this format frees
//   (a link and zero bytes); anything else is left alone and new nodes go to the end.
// - The change counter (file header offset 8) moves by one at each flush after a
//   change, after every node and tag header of the change is written.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/slot_buffers.h"
#include "base/text_routines.h"
#include "engine/cdx_internal.h"
#include "engine/expr.h"
#include "engine/index_hooks.h"
#include "engine/index_order.h"
#include "engine/lock_wait.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

namespace {

SlotPool file_pool;
SlotPool tag_pool;

bool pools_ready() {
  if (!file_pool.block) {
    file_pool.max_bytes = static_cast<size_t>(1) << 24;
    if (pool_create(file_pool, 4, sizeof(CdxFile), 4) != 0) return false;
  }
  if (!tag_pool.block) {
    tag_pool.max_bytes = static_cast<size_t>(1) << 24;
    if (pool_create(tag_pool, 16, sizeof(CdxTag), 16) != 0) return false;
  }
  return true;
}

// Both lock bytes, the Clipper-scheme one first: granted, refused (neither held) or
// failed.
LockResult lock_index_bytes(CdxFile* f, bool wait) {
  LockSubject subject{kSubjectIndex, f->name};
  LockResult rc = lock_region_for(f->handle, kCdxLockOffset, 1, wait, subject);
  if (rc != kLockGranted) return rc;
  rc = lock_region_for(f->handle, kCdxFoxProLockOffset, 1, wait, subject);
  if (rc != kLockGranted) unlock_region(f->handle, kCdxLockOffset, 1);
  return rc;
}

int unlock_index_bytes(CdxFile* f) {
  int rc = unlock_region(f->handle, kCdxFoxProLockOffset, 1);
  if (unlock_region(f->handle, kCdxLockOffset, 1) != 0) rc = -1;
  return rc;
}

std::string cdx_path(const std::string& name) {
  return resolve_name_case(name_with_extension(name, ".CDX"));
}

// The files' names, owned per file slot.
SlotBuffers file_names;

void free_file_slot(int slot) {
  CdxFile* f = cdx_file_raw(slot);
  if (!f) return;
  if (f->state) {
    if (f->state->marker.fd >= 0) marker_close(&f->state->marker, cdx_marker_path(f->name));
    if (f->state->counted)
      if (WorkArea* wa = table_area(f->area)) {
        --wa->compound_files;
        for (int t : f->state->tags)
          if (wa->order == order_of_cdx_tag(t)) wa->order = -1;
      }
    for (int t : f->state->tags) cdx_free_tag_slot(t);
    if (f->state->directory >= 0) cdx_free_tag_slot(f->state->directory);
    delete f->state;
  }
  if (f->handle >= 0) file_close(f->handle);
  file_names.drop(slot, 0);
  std::memset(reinterpret_cast<unsigned char*>(f) + sizeof(PoolLinks), 0,
              sizeof(CdxFile) - sizeof(PoolLinks));
  f->handle = -1;
  pool_free(file_pool, slot);
}

std::string trimmed_name(const unsigned char* key) {
  return text_trim_right(std::string_view(reinterpret_cast<const char*>(key), kCdxTagNameLength),
                         Blank::kSpaceOrNul);
}

// A tag slot for the file: one of `reuse` (emptied) while it lasts, else a new one.
int tag_slot_for(int file, std::vector<int>& reuse) {
  if (reuse.empty()) return cdx_new_tag_slot(file);
  int tag = reuse.front();
  reuse.erase(reuse.begin());
  CdxTag* t = cdx_tag_raw(tag);
  expr_free(t->key_code);
  expr_free(t->for_code);
  CdxCursor* cursor = t->cursor;
  *cursor = CdxCursor();
  std::memset(reinterpret_cast<unsigned char*>(t) + sizeof(PoolLinks), 0,
              sizeof(CdxTag) - sizeof(PoolLinks));
  t->file = static_cast<int16_t>(file);
  t->cursor = cursor;
  return tag;
}

// Reads the tag directory and every tag header of an open file, into the slots of
// `reuse` first. 0 or -1.
int load_tags(int slot, std::vector<int> reuse) {
  CdxFile* f = cdx_file_raw(slot);
  CdxFileState* s = f->state;
  int dir = cdx_new_tag_slot(slot);
  if (dir < 0) return -1;
  f = cdx_file_raw(slot);
  s->directory = dir;
  CdxTag* d = cdx_tag_raw(dir);
  d->header_offset = 0;
  if (cdx_tag_setup(d, f->area) != 0 || d->key_length != kCdxTagNameLength) {
    failure_note("not a compound index: its tag directory has keys of another length");
    return -1;
  }
  struct Found {
    std::string name;
    uint32_t offset;
  };
  std::vector<Found> found;
  Move rc = cdx_top(dir);
  if (rc < 0) return -1;
  while (rc == kMoved) {
    const unsigned char* key;
    int32_t recno;
    if (!cdx_entry(dir, &key, &recno)) break;
    found.push_back({trimmed_name(key), static_cast<uint32_t>(recno)});
    if (found.size() > 10000) return cdx_damaged(d, "more tags than any file holds");
    int32_t moved = cdx_skip(dir, 1);
    if (moved < 0) return -1;
    if (moved != 1 || cdx_at_end(dir)) break;
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.offset < b.offset; });
  for (size_t i = 0; i < found.size(); ++i) {
    f = cdx_file_raw(slot);
    if (!cdx_offset_valid(found[i].offset, f->state->file_length, kCdxHeaderSize) ||
        found[i].offset < kCdxHeaderSize || (i > 0 && found[i].offset == found[i - 1].offset))
      return cdx_damaged(d, "a tag header outside the file");
    int tag = tag_slot_for(slot, reuse);
    if (tag < 0) return -1;
    f = cdx_file_raw(slot);
    f->state->tags.push_back(tag);
    CdxTag* t = cdx_tag_raw(tag);
    t->header_offset = found[i].offset;
    std::memset(t->name, 0, sizeof t->name);
    std::memcpy(t->name, found[i].name.data(), std::min<size_t>(found[i].name.size(), kCdxTagNameLength));
    if (cdx_read_page(f, t->header_offset, t->cursor->header) != 0) return -1;
    if (cdx_tag_setup(t, f->area) != 0) return cdx_damaged(t, "a tag header that cannot be read");
  }
  for (int left_over : reuse) cdx_free_tag_slot(left_over);
  return 0;
}

// Reads the file header and the tags of a freshly opened slot. 0 or -1.
int load_file(int slot, std::vector<int> reuse = {}) {
  CdxFile* f = cdx_file_raw(slot);
  CdxFileState* s = f->state;
  s->file_length = file_length(f->handle);
  s->file_end = s->file_length;
  auto fail = [&reuse](const char* why) {
    for (int t : reuse) cdx_free_tag_slot(t);
    if (why) failure_note(why);
    return -1;
  };
  if (s->file_length < kCdxHeaderSize + kCdxPageSize ||
      file_read_at(f->handle, 0, s->header, kCdxHeaderSize) != kCdxHeaderSize)
    return fail("not a compound index: the file is too short");
  if (!(s->header[kCdxHdrOptions] & kCdxCompact) ||
      get_le16(s->header + kCdxHdrKeyLength) != kCdxTagNameLength)
    return fail("not a compound index: its header is not one of a compact index");
  if (lock_index_bytes(f, true) != kLockGranted) return fail(nullptr);
  f->locked = true;
  int rc = load_tags(slot, std::move(reuse));
  f = cdx_file_raw(slot);
  unlock_index_bytes(f);
  f->locked = false;
  return rc;
}

}  // namespace

CdxFile* cdx_file_raw(int slot) {
  if (slot < 0 || !file_pool.block) return nullptr;
  return pool_get<CdxFile>(file_pool, slot);
}

CdxTag* cdx_tag_raw(int slot) {
  if (slot < 0 || !tag_pool.block) return nullptr;
  return pool_get<CdxTag>(tag_pool, slot);
}

CdxFile* cdx_file(int file) {
  CdxFile* f = cdx_file_raw(file);
  return f && f->name ? f : nullptr;
}

CdxTag* cdx_tag_record(int tag) {
  CdxTag* t = cdx_tag_raw(tag);
  return t && t->cursor && cdx_file(t->file) ? t : nullptr;
}

int cdx_new_tag_slot(int file) {
  if (!pools_ready()) return -1;
  int slot = pool_alloc(tag_pool, -1);
  if (slot < 0) return -1;
  CdxTag* t = cdx_tag_raw(slot);
  t->file = static_cast<int16_t>(file);
  t->cursor = new CdxCursor;
  return slot;
}

void cdx_free_tag_slot(int tag) {
  CdxTag* t = cdx_tag_raw(tag);
  if (!t) return;
  expr_free(t->key_code);
  expr_free(t->for_code);
  delete t->cursor;
  std::memset(reinterpret_cast<unsigned char*>(t) + sizeof(PoolLinks), 0,
              sizeof(CdxTag) - sizeof(PoolLinks));
  t->file = -1;
  pool_free(tag_pool, tag);
}

int cdx_read_page(CdxFile* f, uint32_t offset, unsigned char* out) {
  CdxFileState* s = f->state;
  auto it = s->cache.find(offset);
  if (it != s->cache.end()) {
    std::memcpy(out, it->second.data(), kCdxPageSize);
    return 0;
  }
  if (file_read_at(f->handle, offset, out, kCdxPageSize) != kCdxPageSize) {
    failure_note(std::string("cannot read the index ") + f->name);
    return -1;
  }
  if (s->cache.size() >= kCdxCacheLimit) s->cache.clear();
  CdxPage& page = s->cache[offset];
  std::memcpy(page.data(), out, kCdxPageSize);
  return 0;
}

const unsigned char* cdx_page_view(CdxFile* f, uint32_t offset, unsigned char* scratch) {
  CdxFileState* s = f->state;
  auto it = s->cache.find(offset);
  if (it != s->cache.end()) return it->second.data();
  if (file_read_at(f->handle, offset, scratch, kCdxPageSize) != kCdxPageSize) {
    failure_note(std::string("cannot read the index ") + f->name);
    return nullptr;
  }
  return scratch;
}

int cdx_write_page(CdxFile* f, uint32_t offset, const unsigned char* page) {
  CdxFileState* s = f->state;
  if (f->read_only) {
    failure_note(std::string("the index ") + f->name + " is read-only");
    return -1;
  }
  if (file_write_at(f->handle, offset, page, kCdxPageSize) != kCdxPageSize) {
    s->cache.erase(offset);
    return -1;
  }
  int64_t end = static_cast<int64_t>(offset) + kCdxPageSize;
  s->file_length = std::max(s->file_length, end);
  s->file_end = std::max(s->file_end, end);
  if (s->cache.size() >= kCdxCacheLimit) s->cache.clear();
  std::memcpy(s->cache[offset].data(), page, kCdxPageSize);
  return 0;
}

int cdx_write_file_header(CdxFile* f) { return cdx_write_page(f, 0, f->state->header); }

uint32_t cdx_allocate_page(CdxFile* f) {
  CdxFileState* s = f->state;
  uint32_t head = get_le32(s->header + kCdxHdrFree);
  if (!cdx_free_none(head) && head >= kCdxHeaderSize && cdx_offset_valid(head, s->file_length)) {
    CdxPage page;
    if (cdx_read_page(f, head, page.data()) == 0) {
      bool clean = std::all_of(page.begin() + 4, page.end(), [](unsigned char b) { return b == 0; });
      uint32_t next = get_le32(page.data());
      bool next_ok = cdx_free_none(next) ||
                     (next != head && next >= kCdxHeaderSize && cdx_offset_valid(next, s->file_length));
      if (clean && next_ok) {
        put_le32(s->header + kCdxHdrFree, next);
        if (cdx_write_file_header(f) != 0) return 0;
        return head;
      }
    }
  }
  int64_t end = std::max(s->file_end, s->file_length);
  end = (end + kCdxPageSize - 1) / kCdxPageSize * kCdxPageSize;
  if (end + kCdxPageSize > static_cast<int64_t>(0xFFFFFE00u)) {
    failure_note(std::string("the index ") + f->name + " has reached its largest size");
    return 0;
  }
  s->file_end = end + kCdxPageSize;
  return static_cast<uint32_t>(end);
}

int cdx_release_page(CdxFile* f, uint32_t offset) {
  CdxFileState* s = f->state;
  CdxPage page{};
  uint32_t head = get_le32(s->header + kCdxHdrFree);
  put_le32(page.data(), cdx_free_none(head) ? 0 : head);
  if (cdx_write_page(f, offset, page.data()) != 0) return -1;
  put_le32(s->header + kCdxHdrFree, offset);
  return cdx_write_file_header(f);
}

uint32_t cdx_tag_root(const CdxTag* t) {
  if (t->header_offset == 0) return get_le32(cdx_file_raw(t->file)->state->header + kCdxHdrRoot);
  return get_le32(t->cursor->header + kCdxHdrRoot);
}

void cdx_set_tag_root(CdxTag* t, uint32_t root) {
  if (t->header_offset == 0)
    put_le32(cdx_file_raw(t->file)->state->header + kCdxHdrRoot, root);
  else
    put_le32(t->cursor->header + kCdxHdrRoot, root);
}

int cdx_write_tag_header(CdxTag* t) {
  CdxFile* f = cdx_file_raw(t->file);
  if (t->header_offset == 0) return cdx_write_file_header(f);
  return cdx_write_page(f, t->header_offset, t->cursor->header);
}

int cdx_find(const std::string& name) {
  if (!file_pool.block) return -1;
  std::string path = cdx_path(name);
  FileIdentity id;
  bool have_id = file_identity(path, &id);
  int capacity = pool_capacity(file_pool);
  for (int s = 0; s < capacity; ++s) {
    CdxFile* f = cdx_file(s);
    if (!f) continue;
    if (have_id && f->file_device == id.device && f->file_inode == id.inode) return s;
    if (!have_id && names_equal_ignoring_case(f->name, path)) return s;
  }
  return -1;
}

int cdx_open_path(const std::string& path, int area) {
  if (!pools_ready() || !table_area(area)) return -1;
  int existing = cdx_find(path);
  if (existing >= 0) return existing;
  int slot = pool_alloc(file_pool, -1);
  if (slot < 0) return -1;
  CdxFile* f = cdx_file_raw(slot);
  f->handle = -1;
  f->area = static_cast<int16_t>(area);
  f->name = file_names.copy_text(slot, 0, path);
  f->state = new CdxFileState;
  if (!f->name) {
    free_file_slot(slot);
    return -1;
  }
  bool read_only = false;
  f->handle = file_open_shared(path, kOpenExisting, &read_only);
  f->read_only = read_only;
  if (f->handle < 0) {
    free_file_slot(slot);
    return -1;
  }
  FileIdentity id;
  if (file_identity(f->handle, &id)) {
    f->file_device = id.device;
    f->file_inode = id.inode;
  }
  if (load_file(slot) != 0) {
    free_file_slot(slot);
    return -1;
  }
  f = cdx_file_raw(slot);
  // Held from the start, so that a write cut short in another run is seen here and a
  // write of this run needs no new file.
  if (!f->read_only && marker_open(cdx_marker_path(path), &f->state->marker) != 0)
    f->state->marker = UpdateMarker{};
  f->state->counted = true;
  ++table_area(area)->compound_files;
  index_hooks_install();
  return slot;
}

int cdx_open(const std::string& name) {
  return cdx_open_path(cdx_path(name), engine().selected_area);
}

int cdx_reload(int file) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  cdx_forget_entry_counts(file);
  std::vector<int> reuse = f->state->tags;
  if (f->state->directory >= 0) cdx_free_tag_slot(f->state->directory);
  f = cdx_file(file);
  f->state->tags.clear();
  f->state->directory = -1;
  f->state->cache.clear();
  if (f->handle >= 0) file_close(f->handle);
  bool read_only = false;
  f->handle = file_open_shared(f->name, kOpenExisting, &read_only);
  f->read_only = read_only;
  f->locked = false;
  f->changed = false;
  if (f->handle < 0) {
    for (int t : reuse) cdx_free_tag_slot(t);
    return -1;
  }
  FileIdentity id;
  if (file_identity(f->handle, &id)) {
    f->file_device = id.device;
    f->file_inode = id.inode;
  }
  return load_file(file, std::move(reuse));
}

int cdx_close(int file) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  int rc = cdx_flush(file);
  free_file_slot(file);
  return rc;
}

int cdx_close_all(int area) {
  int rc = 0;
  for (int file : cdx_files_of(area))
    if (cdx_close(file) != 0) rc = -1;
  return rc;
}

void cdx_close_everything() {
  if (!file_pool.block) return;
  int capacity = pool_capacity(file_pool);
  for (int s = 0; s < capacity; ++s)
    if (cdx_file(s)) cdx_close(s);
}

std::vector<int> cdx_files_of(int area) {
  std::vector<int> files;
  if (!file_pool.block) return files;
  int capacity = pool_capacity(file_pool);
  for (int s = 0; s < capacity; ++s) {
    CdxFile* f = cdx_file(s);
    if (f && f->area == area) files.push_back(s);
  }
  return files;
}

LockResult cdx_lock(int file, bool wait) {
  CdxFile* f = cdx_file(file);
  if (!f) return kLockFailed;
  if (f->locked) return kLockGranted;
  LockResult rc = lock_index_bytes(f, wait);
  if (rc == kLockRefused) return kLockRefused;
  if (rc != kLockGranted) return kLockFailed;
  CdxFileState* s = f->state;
  int64_t length = file_length(f->handle);
  unsigned char head[kCdxPageSize];
  if (length < 0 || file_read_at(f->handle, 0, head, kCdxPageSize) != kCdxPageSize) {
    unlock_index_bytes(f);
    return kLockFailed;
  }
  bool moved = length != s->file_length || std::memcmp(head, s->header, kCdxPageSize) != 0;
  std::vector<CdxPage> tag_heads(s->tags.size());
  for (size_t i = 0; i < s->tags.size(); ++i) {
    CdxTag* t = cdx_tag_raw(s->tags[i]);
    if (file_read_at(f->handle, t->header_offset, tag_heads[i].data(), kCdxPageSize) != kCdxPageSize) {
      unlock_index_bytes(f);
      return kLockFailed;
    }
    if (std::memcmp(tag_heads[i].data(), t->cursor->header, kCdxPageSize) != 0) moved = true;
  }
  if (moved) {
    // Another program changed the file: nothing cached is trusted any more.
    s->cache.clear();
    std::memcpy(s->header, head, kCdxPageSize);
    s->file_length = length;
    s->file_end = length;
    for (size_t i = 0; i < s->tags.size(); ++i) {
      CdxTag* t = cdx_tag_raw(s->tags[i]);
      cdx_cursor_forget(t);
      t->cursor->entries = -1;
      std::memcpy(t->cursor->header, tag_heads[i].data(), kCdxPageSize);
    }
    if (s->directory >= 0) cdx_cursor_forget(cdx_tag_raw(s->directory));
  }
  f->locked = true;
  return kLockGranted;
}

int cdx_flush(int file) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  if (!f->locked) return 0;
  int rc = 0;
  if (f->changed) {
    put_le32(f->state->header + kCdxHdrCounter, get_le32(f->state->header + kCdxHdrCounter) + 1);
    if (cdx_write_file_header(f) != 0) rc = -1;
  }
  if (unlock_index_bytes(f) != 0) rc = -1;
  f->locked = false;
  f->changed = false;
  return rc;
}

void cdx_forget_entry_counts(int file) {
  CdxFile* f = cdx_file(file);
  if (!f) return;
  for (int tag : f->state->tags) cdx_tag_raw(tag)->cursor->entries = -1;
}

int cdx_tag_count(int file) {
  CdxFile* f = cdx_file(file);
  return f ? static_cast<int>(f->state->tags.size()) : 0;
}

int cdx_tag(int file, int n) {
  CdxFile* f = cdx_file(file);
  if (!f || n < 0 || n >= static_cast<int>(f->state->tags.size())) return -1;
  return f->state->tags[n];
}

int cdx_tag_by_name(int file, const std::string& name) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  for (int tag : f->state->tags)
    if (names_equal_ignoring_case(cdx_tag_raw(tag)->name, name)) return tag;
  return -1;
}

CdxTagSpec cdx_tag_spec(int tag) {
  CdxTagSpec spec;
  CdxTag* t = cdx_tag_record(tag);
  if (!t) return spec;
  spec.name = t->name;
  spec.expression = t->cursor->expression;
  spec.filter = t->cursor->filter;
  spec.unique = t->unique;
  spec.descending = t->descending;
  return spec;
}

char cdx_key_type(int tag) {
  CdxTag* t = cdx_tag_record(tag);
  return t ? t->key_type : 0;
}

int cdx_key_length(int tag) {
  CdxTag* t = cdx_tag_record(tag);
  return t ? t->key_length : 0;
}

bool cdx_tag_evaluable(int tag) {
  CdxTag* t = cdx_tag_record(tag);
  return t && t->evaluable;
}

}  // namespace kovu
