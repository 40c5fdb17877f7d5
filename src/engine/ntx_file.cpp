// Opening, creating, closing, locking and flushing NTX index files, the controlling
// index of an area, and the hooks through which table writes keep indexes current.
//
// Invariants:
// - The indexes of an area form a list in the index pool headed by the area's
//   `first_index` (the newest), walked through `prev`; `order` is -1 or one of them.
// - One file has at most one handle (found by device and inode, or by a case-blind
//   name), so two areas never cache different images of one index.
// - `locked` is set only while this program holds the one-byte lock at 1,000,000,000 of
//   the index file and `header` was read under it; `seen_version` is the version this
//   program last read or wrote. A header whose version moved since then was written by
//   another program, and every cached page of the index is dropped.
// - A record write keeps the index lock from the unique check to the key update and
//   then flushes, so other programs never wait on an index for longer than one write.
//   Its key changes are prepared (in the cache, and the pages they add written) before
//   the record is stored and committed after it (ntx_change.h).
// - An index is opened only after ntx_verify found it sound and computable here; a
//   handle marked damaged (`damaged`) is never locked, read or changed again: it orders
//   nothing, takes no keys, and waits for ntx_reindex or ntx_close.
// - An open index file holds the shared form of the share mode, the exclusive one while
//   it is rebuilt (or while its table's whole-file work runs); a rebuilt file takes over
//   the form its handle holds.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/dcheck.h"
#include "base/text_routines.h"
#include "engine/expr.h"
#include "engine/index_hooks.h"
#include "engine/lock_wait.h"
#include "engine/ntx_change.h"
#include "engine/ntx_format.h"
#include "engine/ntx_key.h"
#include "engine/ntx_page_cache.h"
#include "engine/ntx_verify.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/file_share.h"

namespace kovu {

namespace {

int16_t s16(int v) { return static_cast<int16_t>(v); }

SlotPool& handles() { return engine().index_handles; }

std::string index_path(const std::string& name) {
  return resolve_name_case(name_with_extension(name, ".NTX"));
}

void give_back_slot(int slot);

// Takes an index slot at the head of the area's list.
int take_slot(WorkArea* wa, int area) {
  int slot = pool_alloc(handles(), wa->first_index);
  if (slot < 0) return -1;
  IndexHandle* ix = ntx_handle_raw(slot);
  ix->handle = -1;
  ix->marker_fd = -1;
  ix->marker_map = nullptr;
  ix->area = s16(area);
  ix->saved_key = ntx_handle_blocks().make(slot, kNtxSavedKeyBlock, kNtxMaxKeySize);
  if (!ix->saved_key) {
    table_area(area)->first_index = s16(slot);
    give_back_slot(slot);
    return -1;
  }
  ix->path = ix->released_oldest = ix->released_newest = -1;
  ix->released_limit = kNtxReleasedLimit;
  table_area(area)->first_index = s16(slot);
  return slot;
}

// take_slot with the index's path stored in it; -1 when memory runs out.
int take_named_slot(WorkArea* wa, int area, const std::string& path) {
  int slot = take_slot(wa, area);
  if (slot < 0) return -1;
  IndexHandle* ix = ntx_handle_raw(slot);
  ix->name = ntx_handle_blocks().copy_text(slot, kNtxNameBlock, path);
  if (!ix->name) {
    give_back_slot(slot);
    return -1;
  }
  return slot;
}

void give_back_slot(int slot) {
  IndexHandle* ix = ntx_handle_raw(slot);
  cache_drop(slot, false);
  ntx_marker_release(ix);
  if (ix->handle >= 0) file_close(ix->handle);
  expr_free(ix->key_code);
  ntx_handle_blocks().drop_all(slot);
  ix->name = nullptr;
  ix->saved_key = nullptr;
  ix->damage_reason = nullptr;
  WorkArea* wa = table_area(ix->area);
  if (wa) {
    if (wa->first_index == slot) wa->first_index = ix->links.prev;
    if (wa->order == slot) wa->order = -1;
  }
  std::memset(reinterpret_cast<unsigned char*>(ix) + sizeof(PoolLinks), 0,
              sizeof(IndexHandle) - sizeof(PoolLinks));
  ix->handle = -1;
  ix->marker_fd = -1;
  cache_forget_index(slot);
  pool_free(handles(), slot);
}

bool in_area_list(int area, int slot) {
  WorkArea* wa = table_area(area);
  if (!wa) return false;
  int guard = pool_capacity(handles());
  for (int s = wa->first_index; s >= 0 && guard-- > 0; s = ntx_handle_raw(s)->links.prev)
    if (s == slot) return true;
  return false;
}

std::string shown_expression(const IndexHandle* ix) {
  return text_trim_right(
      std::string_view(hdr_expression(ix), strnlen(hdr_expression(ix), kNtxMaxExpression)));
}

// Compiles the header's expression and learns its type on a blank record. For 'C'
// keys the text's length must be the key size, unless `any_length` (a build that is
// about to set the key size from it) or the expression's length varies from record to
// record (TRIM in a key: its keys are cut or padded to the key size, as the other
// engines store them). -1 the expression cannot be evaluated here; -2 it gives keys of
// another length than the file's.
int compile_key(IndexHandle* ix, bool any_length, int* blank_length) {
  expr_free(ix->key_code);
  ix->key_code = nullptr;
  char text[kNtxMaxExpression + 1];
  std::memcpy(text, hdr_expression(ix), kNtxMaxExpression);
  text[kNtxMaxExpression] = 0;
  const std::string cannot = (any_length ? "the key expression " : "this index's key expression ") +
                             shown_expression(ix) + " cannot be evaluated here";
  if (expr_compile(text, &ix->key_code) < 0) {
    failure_note(cannot);
    return -1;
  }
  WorkArea* wa = table_area(ix->area);
  if (!wa) return -1;
  std::vector<unsigned char> saved(wa->record, wa->record + wa->record_length);
  std::memset(wa->record, ' ', wa->record_length);
  const unsigned char* value = expr_evaluate(ix->key_code);
  char type = value ? expr_type() : 0;
  int length = value ? expr_length() : 0;
  std::memcpy(wa->record, saved.data(), saved.size());
  if (!value || type == 'L' || (type != 'C' && type != 'N' && type != 'F' && type != 'D')) {
    failure_note(cannot);
    return -1;
  }
  ix->key_type = type == 'F' ? 'N' : type;
  if (blank_length) *blank_length = length;
  bool length_fixed = !expr_width_varies(ix->key_code);
  if (!any_length && ((ix->key_type == 'C' && length_fixed && length != hdr_key_size(ix)) ||
                      (ix->key_type == 'D' && hdr_key_size(ix) != 8))) {
    failure_note(ntx_keys_differ_text(shown_expression(ix)));
    return -2;
  }
  return 0;
}

// The indexes of an area, newest first.
std::vector<int> area_indexes(const WorkArea* wa) {
  std::vector<int> list;
  int guard = pool_capacity(handles()) + 1;
  for (int s = wa->first_index; s >= 0 && guard-- > 0; s = ntx_handle_raw(s)->links.prev)
    list.push_back(s);
  return list;
}

// Before a write: no unique index may hold the key of `record` for another record.
int check_unique_hook(int area, int32_t recno) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  unsigned char key[kNtxMaxKeySize];
  int result = 0;
  for (int s : area_indexes(wa)) {
    IndexHandle* ix = ntx_handle_raw(s);
    if (!ix->unique || ix->damaged) continue;
    if (ntx_evaluate_key(ix, key) != 0) {
      failure_note("the key of " + ntx_short_name(ix) + " cannot be computed for this record");
      result = -1;
      break;
    }
    int r = ntx_seek(s, key, hdr_key_size(ix));
    // An index found damaged here is passed over: it takes no keys until rebuilt.
    if (r < 0 && ix->damaged) continue;
    if (r < 0) result = -1;
    else if (r == 0 && ntx_recno(s) != recno) result = -2;
    if (result != 0) break;
  }
  if (result != 0) {
    // Nothing will be written: let other programs at the indexes again.
    for (int s : area_indexes(wa)) ntx_flush(s);
  }
  return result;
}

// Damaged indexes of the area, by name, for the reason of a stale write.
std::string damaged_names(const WorkArea* wa) {
  std::string names;
  for (int s : area_indexes(wa)) {
    IndexHandle* ix = ntx_handle_raw(s);
    if (!ix->damaged) continue;
    if (!names.empty()) names += ", ";
    names += ntx_short_name(ix);
  }
  return names;
}

void abort_keys_hook(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return;
  for (int s : area_indexes(wa)) {
    ntx_change_discard(s);
    ntx_flush(s);
  }
}

// Before the record is stored: the key changes made in the cached pages, and the pages
// they add written. 0 ready; 1 ready, but an index of the area is damaged and takes no
// keys; -1 failed, and every index is as it was.
int prepare_keys_hook(int area, int32_t recno, bool append) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  unsigned char new_key[kNtxMaxKeySize], old_key[kNtxMaxKeySize];
  bool failed = false;
  for (int s : area_indexes(wa)) {
    IndexHandle* ix = ntx_handle_raw(s);
    if (ix->damaged) continue;
    int key_size = hdr_key_size(ix);
    if (ntx_evaluate_key(ix, new_key) != 0) {
      failure_note("the key of " + ntx_short_name(ix) + " cannot be computed for this record");
      failed = true;
      break;
    }
    int rc = 0;
    if (!append) {
      std::swap(wa->record, wa->old_record);
      int old_rc = ntx_evaluate_key(ix, old_key);
      std::swap(wa->record, wa->old_record);
      if (old_rc != 0) {
        failure_note("the key of " + ntx_short_name(ix) + " cannot be computed for this record");
        failed = true;
        break;
      }
      if (std::memcmp(old_key, new_key, key_size) == 0) continue;
      // An index that lacked the old entry (another program's doing) is mended by
      // adding the new one all the same.
      rc = ntx_remove_key(s, old_key, recno) < 0 ? -1 : 0;
    }
    if (rc == 0) {
      int added = ntx_add_key(s, new_key, recno);
      rc = added < 0 ? -1 : 0;
    }
    if (rc == 0) rc = ntx_change_write_added(s);
    if (rc != 0) {
      // An index found damaged on the way is passed over; any other failure stops all.
      if (ix->damaged) continue;
      failed = true;
      break;
    }
  }
  if (failed) {
    std::string why = failure_reason();
    abort_keys_hook(area);
    failure_note(why);
    return -1;
  }
  return damaged_names(table_area(area)).empty() ? 0 : 1;
}

// After the record is stored: every prepared change written. 0, or 1 when an index of
// the area could not be updated or is damaged (the reason is noted).
int commit_keys_hook(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  std::string damaged_before = damaged_names(wa);
  bool failed = false;
  for (int s : area_indexes(wa))
    if (ntx_flush(s) != 0) failed = true;
  wa = table_area(area);
  std::string damaged_now = damaged_names(wa);
  if (damaged_now.empty() && !failed) return 0;
  // A failure of this write has noted its own reason; an index set aside before is named.
  if (!failed && damaged_now == damaged_before)
    failure_note(damaged_now + " is damaged and was not updated; it must be rebuilt");
  return 1;
}

LockResult exclusive_all(int area, bool exclusive) {
  WorkArea* wa = table_area(area);
  if (!wa) return kLockFailed;
  LockResult result = kLockGranted;
  for (int s = wa->first_index; s >= 0; s = ntx_handle_raw(s)->links.prev) {
    if (!exclusive) {
      if (ntx_handle_raw(s)->exclusive_depth > 0 && ntx_exclusive_end(s) != 0)
        result = kLockFailed;
      continue;
    }
    result = ntx_exclusive_begin(s);
    if (result == kLockGranted) continue;
    // All or none: the indexes taken so far go back to shared.
    for (int t = table_area(area)->first_index; t != s; t = ntx_handle_raw(t)->links.prev)
      ntx_exclusive_end(t);
    break;
  }
  return result;
}

// An existing index file that is about to be replaced, held exclusively through a
// descriptor of its own until its replacement stands, so that no other program goes on
// with the old file. 0 (*probe set, or -1 when there is no such file), -2 another
// program has it open, -1 failure.
int hold_for_replacement(const std::string& path, int* probe) {
  *probe = -1;
  if (!file_exists(path)) return 0;
  bool read_only = false;
  int fd = file_open_existing(path, &read_only);
  if (fd < 0) return -1;
  LockResult rc = file_share_open(fd);
  if (rc == kLockGranted) rc = file_share_exclusive(fd);
  if (rc != kLockGranted) {
    file_close(fd);
    if (rc == kLockRefused) failure_note(kOpenElsewhereText);
    return rc;
  }
  *probe = fd;
  return 0;
}

int flush_all_hook(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  int result = 0;
  for (int s : area_indexes(wa))
    if (ntx_flush(s) != 0) result = -1;
  return result;
}

bool keys_use_delete_flag_hook(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return false;
  for (int s : area_indexes(wa)) {
    IndexHandle* ix = ntx_handle_raw(s);
    if (!ix->damaged && expr_uses_delete_flag(shown_expression(ix).c_str())) return true;
  }
  return false;
}

}  // namespace

IndexHandle* ntx_handle_raw(int slot) { return pool_get<IndexHandle>(handles(), slot); }

SlotBuffers& ntx_handle_blocks() {
  static SlotBuffers blocks;
  return blocks;
}

IndexHandle* ntx_handle(int handle) {
  if (!engine().started) return nullptr;
  IndexHandle* ix = ntx_handle_raw(handle);
  return (ix && ix->name) ? ix : nullptr;
}

void ntx_install_hooks() {
  IndexHooks hooks;
  hooks.check_unique = check_unique_hook;
  hooks.prepare_keys = prepare_keys_hook;
  hooks.commit_keys = commit_keys_hook;
  hooks.abort_keys = abort_keys_hook;
  hooks.close_all = ntx_close_all;
  hooks.flush_all = flush_all_hook;
  hooks.exclusive_all = exclusive_all;
  hooks.keys_use_delete_flag = keys_use_delete_flag_hook;
  index_hooks_set_ntx(hooks);
  ntx_install_order_hooks();
}

int ntx_find(const std::string& name) {
  if (!engine().started) return -1;
  std::string path = index_path(name);
  FileIdentity id;
  bool have_id = file_identity(path, &id);
  int capacity = pool_capacity(handles());
  for (int s = 0; s < capacity; ++s) {
    IndexHandle* ix = ntx_handle(s);
    if (!ix) continue;
    if (have_id && ix->file_device == id.device && ix->file_inode == id.inode) return s;
    if (!have_id && names_equal_ignoring_case(ix->name, path)) return s;
  }
  return -1;
}

namespace {

void set_problem(NtxOpenProblem* problem, NtxOpenProblem value) {
  if (problem) *problem = value;
}

// The header's fields this program cannot keep as the other engine means them: its
// descending order (byte 280) or a condition that leaves records out (from byte 282).
const char* foreign_feature(const unsigned char* head, int64_t got) {
  if (got > 280 && head[280] != 0) return "this index's descending order cannot be kept here";
  if (got > 282 && head[282] != 0) return "this index's condition cannot be kept here";
  return nullptr;
}

// How much an open checks: all of it before use; for a rebuild, all of it (so that the
// damage is known) or only what decides whether the file may be rebuilt here.
enum class OpenCheck { kWhole, kWholeForRebuild, kToRebuild };

int open_index(const std::string& name, NtxOpenProblem* problem, OpenCheck check) {
  const bool for_rebuild = check != OpenCheck::kWhole;
  set_problem(problem, kNtxNotAnIndex);
  int area = engine().selected_area;
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  ntx_install_hooks();
  std::string path = index_path(name);
  int existing = ntx_find(path);
  if (existing >= 0) {
    IndexHandle* ex = ntx_handle(existing);
    if (ex->damaged && !for_rebuild) {
      set_problem(problem, kNtxDamaged);
      failure_note(ntx_short_name(ex) + " is damaged and must be rebuilt");
      return -1;
    }
    set_problem(problem, kNtxOpened);
    return existing;
  }
  if (!file_exists(path) && !directory_exists(path)) {
    set_problem(problem, kNtxNoFile);
    failure_note("there is no such file");
    return -1;
  }
  int slot = take_named_slot(wa, area, path);
  if (slot < 0) return -1;
  IndexHandle* ix = ntx_handle_raw(slot);
  bool read_only = false;
  ix->handle = file_open_shared(path, kOpenExisting, &read_only);
  ix->read_only = read_only;
  LockResult share = ix->handle >= 0 ? file_share_open(ix->handle) : kLockGranted;
  if (share != kLockGranted) {
    if (share == kLockRefused) failure_note(kExclusiveElsewhereText);
    give_back_slot(slot);
    return -1;
  }
  unsigned char head[kNtxHeaderBytes + 6] = {};
  int64_t got = ix->handle >= 0 ? file_read_at(ix->handle, 0, head, sizeof head) : -1;
  if (got < 0) {
    give_back_slot(slot);
    return -1;
  }
  if (const char* bad = got < kNtxHeaderBytes ? "the file is shorter than an index header"
                                              : ntx_header_problem(head)) {
    failure_note(std::string("not an index: ") + bad);
    give_back_slot(slot);
    return -1;
  }
  std::memcpy(ix->header, head, kNtxHeaderBytes);
  FileIdentity id;
  if (file_identity(ix->handle, &id)) {
    ix->file_device = id.device;
    ix->file_inode = id.inode;
  }
  if (const char* feature = foreign_feature(head, got)) {
    failure_note(feature);
    set_problem(problem, kNtxForeign);
    give_back_slot(slot);
    return -1;
  }
  if (compile_key(ix, false, nullptr) != 0) {
    set_problem(problem, kNtxForeign);
    give_back_slot(slot);
    return -1;
  }
  // Other engines mark a unique index by a flag just after the expression instead of
  // the signature; either one makes it unique here.
  ix->unique = hdr_signature(ix) == kNtxUniqueSignature ||
               (got >= kNtxHeaderBytes + 2 && (head[278] != 0 || head[279] != 0));
  if (got >= kNtxHeaderBytes + 2 && hdr_signature(ix) == kNtxSignature) {
    ix->unique_mark[0] = head[278];
    ix->unique_mark[1] = head[279];
  }
  ix->seen_version = hdr_version(ix);
  ix->locked = false;
  ix->file_end = 0;
  // Held from the start, so that an update this run makes later needs no new file.
  if (!ix->read_only) ntx_marker_hold(ix);
  NtxVerdict verdict = check == OpenCheck::kToRebuild
                           ? ntx_check_to_rebuild(slot, shown_expression(ix))
                           : ntx_verify(slot, shown_expression(ix));
  if (verdict == kNtxVerdictForeign) {
    set_problem(problem, kNtxForeign);
    give_back_slot(slot);
    return -1;
  }
  if (verdict != kNtxVerdictSound) {
    set_problem(problem, kNtxDamaged);
    std::string why = failure_reason();
    ntx_mark_damaged(slot, verdict == kNtxVerdictOutOfStep ? kNtxOutOfStep : kNtxBroken, why);
    if (for_rebuild) return slot;
    give_back_slot(slot);
    failure_note(why);
    return -1;
  }
  set_problem(problem, kNtxOpened);
  if (!for_rebuild) wa->order = s16(slot);
  return slot;
}

}  // namespace

int ntx_open(const std::string& name, NtxOpenProblem* problem) {
  return open_index(name, problem, OpenCheck::kWhole);
}

int ntx_open_for_rebuild(const std::string& name, NtxOpenProblem* problem) {
  return open_index(name, problem, OpenCheck::kWholeForRebuild);
}

int ntx_open_to_rebuild(const std::string& name, NtxOpenProblem* problem) {
  return open_index(name, problem, OpenCheck::kToRebuild);
}

int ntx_create(const std::string& name, const std::string& expression, bool unique,
               bool must_be_new) {
  int area = engine().selected_area;
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  if (expression.empty() || expression.size() > kNtxMaxExpression) {
    failure_note("a key expression has 1 to 255 characters");
    return -1;
  }
  ntx_install_hooks();
  std::string path = index_path(name);
  int existing = ntx_find(path);
  if (existing >= 0) {
    if (must_be_new) {
      failure_note("the index is open");
      return -1;
    }
    // Another program with the file open refuses before anything is closed here.
    LockResult exclusive = ntx_exclusive_begin(existing);
    if (exclusive != kLockGranted) return exclusive;
    if (ntx_close(existing) != 0) return -1;
    engine().selected_area = area;
  }
  if (file_exists(path) || directory_exists(path)) {
    if (must_be_new || directory_exists(path)) {
      failure_note("the file exists already");
      return -1;
    }
    // A file nobody may write is not replaced, whatever its directory allows.
    if (file_is_read_only(path)) {
      failure_note("the file may only be read");
      return -1;
    }
  }
  int slot = take_named_slot(wa, area, path);
  if (slot < 0) return -1;
  IndexHandle* ix = ntx_handle_raw(slot);
  ix->unique = unique;
  std::memcpy(ix->header + 22, expression.data(), expression.size());
  // No other program may have the file that is replaced open: it would go on reading
  // the old one. It is held exclusively through a descriptor of its own meanwhile.
  int probe = -1;
  int held = must_be_new ? 0 : hold_for_replacement(path, &probe);
  if (held != 0) {
    give_back_slot(slot);
    return held;
  }
  // The build writes a new file and gives it this name only when it is complete: a
  // failure leaves whatever file had the name as it was.
  int built = ntx_reindex(slot);
  if (probe >= 0) file_close(probe);
  if (built != 0) {
    std::string why = failure_reason();
    give_back_slot(slot);
    engine().selected_area = area;
    failure_note(why);
    return -1;
  }
  engine().selected_area = area;
  ntx_select(slot);
  return slot;
}

int ntx_close(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || !in_area_list(ix->area, handle)) return -1;
  int rc = ntx_flush(handle);
  if (cache_drop(handle, !ix->damaged) != 0) rc = -1;
  give_back_slot(handle);
  return rc;
}

int ntx_close_all(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  int rc = 0;
  int guard = pool_capacity(handles()) + 1;
  while (wa->first_index >= 0 && guard-- > 0) {
    if (ntx_close(wa->first_index) != 0) rc = -1;
    wa = table_area(area);
  }
  return rc;
}

int ntx_select(int handle) {
  WorkArea* wa = table_area(engine().selected_area);
  if (!wa) return -1;
  int previous = wa->order;
  if (previous >= 0) ntx_flush(previous);
  wa->order = -1;
  IndexHandle* ix = ntx_handle(handle);
  if (handle >= 0 && ix && !ix->damaged && in_area_list(engine().selected_area, handle))
    wa->order = s16(handle);
  return previous;
}

LockResult ntx_lock(int handle, bool wait) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return kLockFailed;
  // A damaged index is read only by its rebuild, which works on a new file.
  if (ix->damaged && !ix->building) {
    failure_note(ntx_short_name(ix) + " is damaged and must be rebuilt");
    return kLockFailed;
  }
  if (ix->locked) return kLockGranted;
  LockResult rc =
      lock_region_for(ix->handle, kLockBase, 1, wait, LockSubject{kSubjectIndex, ix->name});
  if (rc == kLockRefused) return kLockRefused;
  // A wait given up fails the index's work as any lock failure does.
  if (rc != kLockGranted) return kLockFailed;
  unsigned char head[kNtxHeaderBytes];
  int64_t got = file_read_at(ix->handle, 0, head, kNtxHeaderBytes);
  if (got != kNtxHeaderBytes || ntx_header_valid(head) != 0 ||
      get_le16(head + 14) != hdr_key_size(ix) || get_le16(head + 16) != hdr_decimals(ix)) {
    unlock_region(ix->handle, kLockBase, 1);
    if (got >= 0)
      ntx_mark_damaged(handle, kNtxBroken,
                       "the header of " + ntx_short_name(ix) + " was changed into one that cannot be read");
    return kLockFailed;
  }
  // Nobody changes the index while this lock is held: an update found in flight now
  // was cut short by the run that began it.
  if (ntx_update_cut_short(ix)) {
    unlock_region(ix->handle, kLockBase, 1);
    ntx_mark_damaged(handle, kNtxCutShort,
                     "an update of " + ntx_short_name(ix) + " was cut short; it must be rebuilt");
    return kLockFailed;
  }
  std::memcpy(ix->header, head, kNtxHeaderBytes);
  ix->locked = true;
  if (hdr_version(ix) != ix->seen_version) {
    ix->seen_version = hdr_version(ix);
    ix->file_end = 0;
    NtxEntry e;
    if (ntx_entry(handle, &e)) {
      std::memcpy(ix->saved_key, e.key, hdr_key_size(ix));
      ix->saved_recno = e.recno;
      ix->reposition = 1;
    } else {
      ix->reposition = ntx_at_end(handle) ? 2 : 0;
    }
    // Nothing here is dirty (a flush came before the lock was let go), so the pages
    // are dropped without writing over the other program's.
    cache_drop(handle, false);
  }
  return kLockGranted;
}

int ntx_flush(int handle) {
  if (handle < 0) {
    WorkArea* wa = table_area(engine().selected_area);
    return wa ? flush_all_hook(engine().selected_area) : -1;
  }
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  int rc = 0;
  if (ix->damaged) {
    // Nothing of a damaged index is written: its cached pages go.
    cache_drop(handle, false);
  } else if (ix->changing) {
    rc = ntx_change_commit(handle);
  } else {
    rc = cache_write_dirty(handle);
    if (ix->locked && hdr_version(ix) != ix->seen_version) {
      ix->seen_version = hdr_version(ix);
      if (file_write_at(ix->handle, 0, ix->header, kNtxHeaderBytes) != kNtxHeaderBytes) rc = -1;
    }
  }
  KOVU_DCHECK(cache_sound());
  if (!ix->locked) return rc;
  if (unlock_region(ix->handle, kLockBase, 1) != 0) rc = -1;
  ix->locked = false;
  return rc;
}

char ntx_key_type(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  return ix ? ix->key_type : 0;
}

int ntx_key_size(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  return ix ? hdr_key_size(ix) : 0;
}

bool ntx_unique(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  return ix && ix->unique;
}

int ntx_compile_key(IndexHandle* ix, int* blank_length) {
  return compile_key(ix, true, blank_length);
}

LockResult ntx_exclusive_all(int area, bool exclusive) { return exclusive_all(area, exclusive); }

LockResult ntx_exclusive_begin(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return kLockFailed;
  if (ix->exclusive_depth > 0) {
    ++ix->exclusive_depth;
    return kLockGranted;
  }
  // An index being created has no file yet: the build's new file takes the form.
  LockResult rc = ix->handle >= 0 ? file_share_exclusive(ix->handle) : kLockGranted;
  if (rc == kLockRefused) failure_note(kOpenElsewhereText);
  if (rc != kLockGranted) return rc;
  ix->exclusive_depth = 1;
  return kLockGranted;
}

int ntx_exclusive_end(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || ix->exclusive_depth <= 0) return -1;
  if (--ix->exclusive_depth > 0) return 0;
  return ix->handle >= 0 ? file_share_end_exclusive(ix->handle) : 0;
}

}  // namespace kovu
