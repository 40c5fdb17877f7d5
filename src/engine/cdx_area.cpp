// Keeping every tag of an area's open CDX files in step with its records: the unique
// check before a write, the key changes after it, and the flush that lets other
// programs at the files again. The operations have the shapes of IndexHooks
// (engine/table.h), so that the table layer can call them as it calls the NTX layer's.
//
// A record belongs in a tag when the tag's FOR condition is true for it. After a
// rewrite, `old_record` holds the record as it was: its old entry leaves the tag and the
// new one comes in, unless both are the same. A unique tag keeps the first record of a
// key; the unique check refuses a write that would give a second record that key, as
// the NTX layer does, unless the write leaves the record's key as it was. When the
// record a unique tag holds for a key takes another key, the first other record of the
// table with the old key takes its place, so that the tag stays what a rebuild makes.
#include <cstring>
#include <utility>
#include <vector>

#include "engine/cdx_internal.h"
#include "engine/table.h"

namespace kovu {

namespace {

// The tag's key and membership for the area's `record`, or for `old_record`.
int key_of(int tag, WorkArea* wa, bool old, unsigned char* key, bool* included) {
  if (old) std::swap(wa->record, wa->old_record);
  int rc = cdx_record_key(tag, key, included);
  if (old) std::swap(wa->record, wa->old_record);
  return rc;
}

}  // namespace

int cdx_flush_all(int area) {
  int rc = 0;
  for (int file : cdx_files_of(area))
    if (cdx_flush(file) != 0) rc = -1;
  return rc;
}

namespace {

int check_unique(int area, int32_t recno, bool rewrite) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  unsigned char key[kCdxMaxKey], old_key[kCdxMaxKey];
  int result = 0;
  for (int file : cdx_files_of(area)) {
    for (int i = 0; i < cdx_tag_count(file) && result == 0; ++i) {
      int tag = cdx_tag(file, i);
      if (!cdx_tag_record(tag)->unique) continue;
      bool included = false, old_included = false;
      if (key_of(tag, table_area(area), false, key, &included) != 0) {
        result = -1;
        break;
      }
      if (!included) continue;
      // A write that leaves the key as it was adds nothing to the tag: a record that
      // shares its key with the one the tag holds may still be written.
      if (rewrite) {
        if (key_of(tag, table_area(area), true, old_key, &old_included) != 0) {
          result = -1;
          break;
        }
        if (old_included && std::memcmp(old_key, key, cdx_key_length(tag)) == 0) continue;
      }
      Seek rc = cdx_seek(tag, key, cdx_key_length(tag));
      if (rc < 0)
        result = -1;
      else if (rc == kSeekFound && cdx_recno(tag) != recno)
        result = -2;
    }
  }
  if (result != 0) cdx_flush_all(area);
  return result;
}

// After the record that a unique tag held for `key` left it: the first other record of
// the table with that key takes its place, as a rebuild would have it. 0 or -1.
int unique_successor(int tag, const unsigned char* key, int32_t leaving) {
  CdxTag* t = cdx_tag_record(tag);
  CdxFile* f = t ? cdx_file(t->file) : nullptr;
  WorkArea* wa = f ? table_area(f->area) : nullptr;
  if (!wa) return -1;
  const int area = f->area;
  const int length = cdx_key_length(tag);
  std::vector<unsigned char> saved(wa->old_record, wa->old_record + 2 * wa->record_length);
  const int32_t saved_recno = wa->recno;
  int rc = 0;
  const int32_t count = table_record_count(area);
  unsigned char other[kCdxMaxKey];
  for (int32_t r = 1; r <= count && rc == 0; ++r) {
    if (r == leaving) continue;
    if (table_go(area, r) != kMoved) {
      rc = -1;
      break;
    }
    bool included = false;
    if (cdx_record_key(tag, other, &included) != 0) {
      rc = -1;
      break;
    }
    if (!included || std::memcmp(other, key, length) != 0) continue;
    if (cdx_add_key(tag, other, r) < 0) rc = -1;
    break;
  }
  wa = table_area(area);
  std::memcpy(wa->old_record, saved.data(), saved.size());
  wa->recno = saved_recno;
  return rc;
}

}  // namespace

int cdx_check_unique(int area, int32_t recno) { return check_unique(area, recno, false); }

int cdx_check_unique_rewrite(int area, int32_t recno) { return check_unique(area, recno, true); }

int cdx_update_keys(int area, int32_t recno, bool append) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  unsigned char new_key[kCdxMaxKey], old_key[kCdxMaxKey];
  int result = 0;
  for (int file : cdx_files_of(area)) {
    for (int i = 0; i < cdx_tag_count(file); ++i) {
      int tag = cdx_tag(file, i);
      int length = cdx_key_length(tag);
      bool new_in = false, old_in = false;
      if (key_of(tag, table_area(area), false, new_key, &new_in) != 0 ||
          (!append && key_of(tag, table_area(area), true, old_key, &old_in) != 0)) {
        result = -1;
        continue;
      }
      if (!append && old_in && new_in && std::memcmp(old_key, new_key, length) == 0) continue;
      // A tag that lacked the old entry (another program's doing) is mended by adding
      // the new one all the same.
      int removed = !append && old_in ? cdx_remove_key(tag, old_key, recno) : 1;
      if (removed < 0) result = -1;
      if (new_in && cdx_add_key(tag, new_key, recno) < 0) result = -1;
      if (removed == 0 && cdx_tag_record(tag)->unique &&
          !(new_in && std::memcmp(old_key, new_key, length) == 0) &&
          unique_successor(tag, old_key, recno) != 0)
        result = -1;
    }
  }
  if (cdx_flush_all(area) != 0) result = -1;
  return result;
}

}  // namespace kovu
