// Changes of an NTX index in flight and the damage state. See ntx_change.h.
#include "engine/ntx_change.h"

#include <cstdlib>
#include <cstring>

#include "engine/ntx_format.h"
#include "engine/ntx_page_cache.h"
#include "engine/work_area.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/update_marker.h"

namespace kovu {

namespace {

UpdateMarker held_marker(const IndexHandle* ix) {
  UpdateMarker m;
  m.fd = ix->marker_fd;
  m.map = ix->marker_map;
  return m;
}

}  // namespace

std::string ntx_short_name(const IndexHandle* ix) { return last_component(ix->name); }

std::string ntx_marker_path(const IndexHandle* ix) {
  return accompanying_name(ix->name, extension_in_case_of(ix->name, ".upd"));
}

int ntx_marker_hold(IndexHandle* ix) {
  if (ix->marker_fd >= 0) return 0;
  if (ix->read_only) return -1;
  UpdateMarker m;
  if (marker_open(ntx_marker_path(ix), &m) != 0) return -1;
  ix->marker_fd = m.fd;
  ix->marker_map = m.map;
  return 0;
}

void ntx_marker_release(IndexHandle* ix) {
  if (ix->marker_fd < 0) return;
  UpdateMarker m = held_marker(ix);
  marker_close(&m, ntx_marker_path(ix));
  ix->marker_fd = -1;
  ix->marker_map = nullptr;
}

int ntx_update_cut_short(const IndexHandle* ix) {
  if (ix->changing) return 0;
  if (ix->marker_fd >= 0) return marker_in_flight(held_marker(ix)) == 1 ? 1 : 0;
  return marker_probe(ntx_marker_path(ix)) == 1 ? 1 : 0;
}

void ntx_marker_clear(IndexHandle* ix) {
  if (ntx_marker_hold(ix) == 0) marker_set(held_marker(ix), false);
}

int ntx_change_begin(IndexHandle* ix) {
  if (ix->changing || ix->building) return 0;
  if (ix->damaged) {
    failure_note(ntx_short_name(ix) + " is damaged and must be rebuilt");
    return -1;
  }
  if (ix->read_only) {
    failure_note(ntx_short_name(ix) + " may only be read");
    return -1;
  }
  if (ntx_marker_hold(ix) != 0) {
    // Without its marker a change cut short could not be told: none is begun.
    std::string why = failure_reason();
    failure_note(last_component(ntx_marker_path(ix)) + ", which guards the updates of " +
                 ntx_short_name(ix) + ", cannot be made" + (why.empty() ? "" : ": " + why));
    return -1;
  }
  if (marker_set(held_marker(ix), true) != 0) return -1;
  // Where the next page goes, when known, is the end of what the file holds (pages
  // beyond the file's length start there or later).
  int64_t length = ix->file_end != 0 ? static_cast<int64_t>(ix->file_end) : file_length(ix->handle);
  if (length < 0) {
    marker_set(held_marker(ix), false);
    return -1;
  }
  ix->change_start = length > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
  std::memcpy(ix->change_header, ix->header, kNtxHeaderBytes);
  ix->changing = true;
  ix->wrote_existing = false;
  return 0;
}

int ntx_change_write_added(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  if (!ix->changing) return 0;
  return cache_write_dirty_ordered(handle, ix->change_start, true);
}

int ntx_change_commit(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return -1;
  if (!ix->changing) return 0;
  int rc = cache_write_dirty_ordered(handle, ix->change_start, false);
  if (rc == 0) {
    ix->wrote_existing = true;
    if (file_write_at(ix->handle, 0, ix->header, kNtxHeaderBytes) != kNtxHeaderBytes) rc = -1;
  }
  if (rc != 0) {
    std::string why = failure_reason();
    ntx_mark_damaged(handle, kNtxCutShort,
                     ntx_short_name(ix) + " could not be updated" + (why.empty() ? "" : ": " + why));
    return -1;
  }
  ix->seen_version = hdr_version(ix);
  ix->changing = false;
  // Should this write fail, the complete index is only taken for damaged next time.
  marker_set(held_marker(ix), false);
  return 0;
}

void ntx_change_discard(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || !ix->changing) return;
  cache_drop(handle, false);
  std::memcpy(ix->header, ix->change_header, kNtxHeaderBytes);
  ix->file_end = 0;
  ix->changing = false;
  if (ix->wrote_existing) {
    std::string why = failure_reason();
    ntx_mark_damaged(handle, kNtxCutShort,
                     ntx_short_name(ix) + " could not be updated" + (why.empty() ? "" : ": " + why));
    return;
  }
  std::string why = failure_reason();
  // The pages the change added lie beyond what the old tree reaches; cutting them off
  // keeps the file as it was (and their room on a full disk).
  int64_t length = file_length(ix->handle);
  if (length > static_cast<int64_t>(ix->change_start)) file_truncate(ix->handle, ix->change_start);
  marker_set(held_marker(ix), false);
  if (!why.empty()) failure_note(why);
}

void ntx_mark_damaged(int handle, NtxDamage kind, const std::string& reason) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix) return;
  if (!ix->damaged) {
    ix->damaged = kind;
    ix->damage_reported = false;
    ix->damage_reason = ntx_handle_blocks().copy_text(handle, kNtxDamageReasonBlock, reason);
  }
  ix->changing = false;
  WorkArea* wa = table_area(ix->area);
  if (wa && wa->order == handle) wa->order = -1;
  // Every other run is to know as well, until a rebuild.
  if (!ix->building && !ix->read_only && ntx_marker_hold(ix) == 0)
    marker_set(held_marker(ix), true);
  failure_note(reason);
}

void ntx_mark_sound(int handle) {
  IndexHandle* ix = ntx_handle_raw(handle);
  if (!ix) return;
  ix->damaged = kNtxSound;
  ix->damage_reported = false;
  ntx_handle_blocks().drop(handle, kNtxDamageReasonBlock);
  ix->damage_reason = nullptr;
}

int ntx_damage(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  return ix ? static_cast<int>(ix->damaged) : static_cast<int>(kNtxSound);
}

std::string ntx_damage_reason(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  return ix && ix->damaged && ix->damage_reason ? ix->damage_reason : "";
}

bool ntx_take_new_damage(int handle) {
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || !ix->damaged || ix->damage_reported) return false;
  ix->damage_reported = true;
  return true;
}

}  // namespace kovu
