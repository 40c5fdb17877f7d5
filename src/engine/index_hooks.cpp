// The combined index hooks over NTX indexes and CDX files. See index_hooks.h.
#include "engine/index_hooks.h"

#include <string>
#include <vector>

#include "engine/cdx.h"
#include "engine/expr.h"
#include "engine/index_order.h"
#include "platform/failure_reason.h"
#include "platform/file_names.h"

namespace kovu {

namespace {

IndexHooks ntx_hooks;
OrderHooks ntx_order;

// The record write in flight, between prepare_keys and commit_keys or abort_keys.
struct PendingWrite {
  int area = -1;
  int32_t recno = 0;
  bool append = false;
};
PendingWrite pending;

bool has_ntx(int area) {
  WorkArea* wa = table_area(area);
  return wa && wa->first_index >= 0;
}

std::vector<int> cdx_of(int area) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->compound_files <= 0) return {};
  return cdx_files_of(area);
}

// Sets a file aside after a change that could not be finished, and makes its table
// read-only: no later write may make the index more wrong.
void set_aside(int area, int file, const std::string& what) {
  CdxFile* f = cdx_file(file);
  std::string why = failure_reason();
  std::string reason = (f ? last_component(f->name) : std::string("the index")) + " " + what +
                       (why.empty() ? "" : ": " + why);
  cdx_mark_damaged(file, reason);
  table_make_read_only(area);
  failure_note(reason);
}

int check_unique(int area, int32_t recno) {
  if (has_ntx(area) && ntx_hooks.check_unique) {
    int rc = ntx_hooks.check_unique(area, recno);
    if (rc != 0) return rc;
  }
  if (cdx_of(area).empty()) return 0;
  // Before an append the record lies beyond the end; a rewrite has read the stored
  // record into old_record.
  int32_t count = table_record_count(area);
  if (count < 0) return -1;
  return recno <= count ? cdx_check_unique_rewrite(area, recno) : cdx_check_unique(area, recno);
}

void end_updates(int area) {
  for (int file : cdx_of(area)) cdx_update_end(file);
  cdx_flush_all(area);
}

int prepare_keys(int area, int32_t recno, bool append) {
  int prepared = 0;
  if (has_ntx(area) && ntx_hooks.prepare_keys) {
    prepared = ntx_hooks.prepare_keys(area, recno, append);
    if (prepared < 0) return prepared;
  }
  std::vector<int> files = cdx_of(area);
  auto give_up = [&]() {
    std::string why = failure_reason();
    end_updates(area);
    if (has_ntx(area) && ntx_hooks.abort_keys) ntx_hooks.abort_keys(area);
    failure_note(why);
    return -1;
  };
  for (int file : files) {
    // The file's lock is held from here until the keys are in: no other program reads
    // the tags between the record and its keys.
    if (cdx_lock(file, true) != kLockGranted) return give_up();
    // Nobody writes the file while its lock is held: a write found in flight now was cut
    // short by the run that began it, and the tags may name wrong records.
    if (cdx_update_cut_short(file)) {
      failure_note("a write was cut short");
      set_aside(area, file, "was left unfinished; it must be rebuilt");
      return give_up();
    }
    if (cdx_update_begin(file) != 0) return give_up();
  }
  pending = PendingWrite{area, recno, append};
  return prepared;
}

int commit_keys(int area) {
  int result = 0;
  if (has_ntx(area) && ntx_hooks.commit_keys) result = ntx_hooks.commit_keys(area);
  std::vector<int> files = cdx_of(area);
  if (files.empty()) return result;
  if (pending.area != area) return 1;
  const PendingWrite write = pending;
  pending = PendingWrite{};
  if (cdx_update_keys(area, write.recno, write.append) != 0) {
    // Some tag may lack the record's new key or keep its old one.
    for (int file : files) set_aside(area, file, "could not take the record's keys");
    cdx_flush_all(area);
    return 1;
  }
  end_updates(area);
  return result;
}

void abort_keys(int area) {
  if (has_ntx(area) && ntx_hooks.abort_keys) ntx_hooks.abort_keys(area);
  if (pending.area == area) pending = PendingWrite{};
  // The tags' counts are counted afresh rather than trusted after a write that failed.
  for (int file : cdx_of(area)) cdx_forget_entry_counts(file);
  end_updates(area);
}

int close_all(int area) {
  int rc = 0;
  if (has_ntx(area) && ntx_hooks.close_all && ntx_hooks.close_all(area) != 0) rc = -1;
  if (cdx_close_all(area) != 0) rc = -1;
  return rc;
}

int flush_all(int area) {
  int rc = 0;
  if (has_ntx(area) && ntx_hooks.flush_all && ntx_hooks.flush_all(area) != 0) rc = -1;
  if (!cdx_of(area).empty() && cdx_flush_all(area) != 0) rc = -1;
  return rc;
}

// A CDX file is only ever replaced while its table is held exclusively, and every
// program of this family opens it through its table: the table's exclusive form covers
// it. Exclusive work is what moves records (a pack, a removal, an insertion, a
// structure change): the update marker says '1' throughout, so that a kill part-way
// leaves the files to be rebuilt; it says '0' again at the end unless the work was
// left half done or its rebuild failed.
LockResult exclusive_all(int area, bool exclusive) {
  LockResult rc = kLockGranted;
  if (has_ntx(area) && ntx_hooks.exclusive_all) rc = ntx_hooks.exclusive_all(area, exclusive);
  if (exclusive && rc != kLockGranted) return rc;
  WorkArea* wa = table_area(area);
  const bool done = wa && wa->rewrite_state != kRewriteUnfinished &&
                    wa->rewrite_state != kRewriteIndexesNotRebuilt;
  for (int file : cdx_of(area)) {
    if (cdx_update_hold(file, exclusive, done) == 0 || !exclusive) continue;
    // Without the marker a kill part-way could not be told: the work is not begun.
    for (int held : cdx_of(area)) cdx_update_hold(held, false, true);
    if (has_ntx(area) && ntx_hooks.exclusive_all) ntx_hooks.exclusive_all(area, false);
    return kLockFailed;
  }
  return rc;
}

bool keys_use_delete_flag(int area) {
  if (has_ntx(area) && ntx_hooks.keys_use_delete_flag && ntx_hooks.keys_use_delete_flag(area))
    return true;
  for (int file : cdx_of(area))
    for (int i = 0; i < cdx_tag_count(file); ++i) {
      CdxTagSpec spec = cdx_tag_spec(cdx_tag(file, i));
      if (expr_uses_delete_flag(spec.expression.c_str()) ||
          expr_uses_delete_flag(spec.filter.c_str()))
        return true;
    }
  return false;
}

// Record order through a CDX tag: each move lets the file's lock go when done, so
// that other programs can change the file while the screen waits for a key; a lock
// held before the move (a run of reads that keeps it) stays held.
Move cdx_end(int area, bool last, int32_t* recno) {
  WorkArea* wa = table_area(area);
  int tag = order_cdx_tag(wa->order);
  CdxTag* t = cdx_tag_record(tag);
  if (!t) return kMoveFailed;
  int file = t->file;
  const bool held = cdx_file(file)->locked;
  Move rc = last ? cdx_bottom(tag) : cdx_top(tag);
  if (rc == kMoved) {
    *recno = cdx_recno(tag);
    if (*recno <= 0) rc = kMoveFailed;
  }
  if (!held) cdx_flush(file);
  return rc == kPastEnd || rc == kMoved ? rc : kMoveFailed;
}

Move cdx_step(int area, int32_t n, int32_t* recno) {
  WorkArea* wa = table_area(area);
  int tag = order_cdx_tag(wa->order);
  CdxTag* t = cdx_tag_record(tag);
  if (!t) return kMoveFailed;
  int file = t->file;
  const bool held = cdx_file(file)->locked;
  Move rc = kMoved;
  if (cdx_at_end(tag) || cdx_recno(tag) != wa->recno) {
    if (cdx_position_on_record(tag, wa->recno) != kSeekFound) rc = kMoveFailed;
  }
  if (rc == kMoved) {
    int32_t moved = cdx_skip(tag, n);
    if (moved == -n) rc = kMoveFailed;
    else if (moved != n || cdx_at_end(tag)) rc = kRanOut;
    else {
      *recno = cdx_recno(tag);
      if (*recno <= 0) rc = kMoveFailed;
    }
  }
  if (!held) cdx_flush(file);
  return rc;
}

Move index_end(int area, bool last, int32_t* recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0) return kMoveFailed;
  if (order_is_cdx(wa->order)) return cdx_end(area, last, recno);
  return ntx_order.index_end ? ntx_order.index_end(area, last, recno) : kMoveFailed;
}

Move index_skip(int area, int32_t n, int32_t* recno) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->order < 0) return kMoveFailed;
  if (order_is_cdx(wa->order)) return cdx_step(area, n, recno);
  return ntx_order.index_skip ? ntx_order.index_skip(area, n, recno) : kMoveFailed;
}

int reindex_all(int area) {
  int rc = 0;
  if (has_ntx(area) && ntx_order.reindex_all && ntx_order.reindex_all(area) != 0) rc = -1;
  if (cdx_reindex_area(area) != 0) rc = -1;
  return rc;
}

}  // namespace

int cdx_reindex_area(int area) {
  int rc = 0;
  int previous = table_select(area);
  for (int file : cdx_of(area)) {
    bool evaluable = true;
    for (int i = 0; i < cdx_tag_count(file); ++i)
      evaluable = evaluable && cdx_tag_evaluable(cdx_tag(file, i));
    if (!evaluable) {
      failure_note("a tag's key cannot be computed here");
      set_aside(area, file, "could not be rebuilt after the records moved");
      rc = -1;
      continue;
    }
    if (cdx_reindex(file) != 0) {
      set_aside(area, file, "could not be rebuilt after the records moved");
      rc = -1;
      continue;
    }
    cdx_update_clear(file);
  }
  table_select(previous);
  return rc;
}

void index_hooks_install() {
  IndexHooks hooks;
  hooks.check_unique = check_unique;
  hooks.prepare_keys = prepare_keys;
  hooks.commit_keys = commit_keys;
  hooks.abort_keys = abort_keys;
  hooks.close_all = close_all;
  hooks.flush_all = flush_all;
  hooks.exclusive_all = exclusive_all;
  hooks.keys_use_delete_flag = keys_use_delete_flag;
  engine_set_index_hooks(hooks);
  OrderHooks order;
  order.index_end = index_end;
  order.index_skip = index_skip;
  order.reindex_all = reindex_all;
  engine_set_order_hooks(order);
}

void index_hooks_set_ntx(const IndexHooks& hooks) {
  ntx_hooks = hooks;
  index_hooks_install();
}

void index_hooks_set_ntx_order(const OrderHooks& order) {
  ntx_order = order;
  index_hooks_install();
}

}  // namespace kovu
