// Keeping every tag of an area's open CDX files in step with its records: the unique
// check before a write, the key changes after it, and the flush that lets other
// programs at the files again. The operations have the shapes of IndexHooks
// (engine/table.h), so that the table layer can call them as it calls the NTX layer's.
//
// A record belongs in a tag when the tag's FOR condition is true for it. After a
// rewrite, `old_record` holds the record as it was: its old entry leaves the tag and the
// new one comes in, unless both are the same. A unique tag keeps the first record of a
// key; the unique check refuses a write that would give a second record that key, as
// the NTX layer does.
#include <cstring>
#include <utility>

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

int cdx_check_unique(int area, int32_t recno) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  unsigned char key[kCdxMaxKey];
  int result = 0;
  for (int file : cdx_files_of(area)) {
    for (int i = 0; i < cdx_tag_count(file) && result == 0; ++i) {
      int tag = cdx_tag(file, i);
      if (!cdx_tag_record(tag)->unique) continue;
      bool included = false;
      if (key_of(tag, table_area(area), false, key, &included) != 0) {
        result = -1;
        break;
      }
      if (!included) continue;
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
      if (!append && old_in && cdx_remove_key(tag, old_key, recno) < 0) result = -1;
      if (new_in && cdx_add_key(tag, new_key, recno) < 0) result = -1;
    }
  }
  if (cdx_flush_all(area) != 0) result = -1;
  return result;
}

}  // namespace kovu
