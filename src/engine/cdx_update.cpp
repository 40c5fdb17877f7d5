// The update marker and the damage state of open CDX files. See cdx.h.
//
// The marker says '1' from before a record is stored until every tag of the file took
// its keys; only then '0'. A run that finds '1' it did not set knows that a write was
// cut short between the record and its keys (a kill, a failed write), so the tags may
// name wrong records: the file is not to be trusted until rebuilt. A file set aside
// here keeps the marker at '1' for the same reason.
#include <string>

#include "engine/cdx_internal.h"
#include "platform/failure_reason.h"
#include "platform/file_names.h"

namespace kovu {

std::string cdx_marker_path(const std::string& index_path) {
  return accompanying_name(index_path, extension_in_case_of(index_path, ".upd"));
}

int cdx_update_begin(int file) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  CdxFileState* s = f->state;
  if (s->damaged) {
    failure_note(last_component(f->name) + " is damaged and must be rebuilt");
    return -1;
  }
  if (f->read_only) {
    failure_note(last_component(f->name) + " may only be read");
    return -1;
  }
  if (s->marker.fd < 0) {
    // Without its marker a write cut short could not be told: none is begun.
    failure_note(last_component(cdx_marker_path(f->name)) + ", which guards the updates of " +
                 last_component(f->name) + ", cannot be made");
    return -1;
  }
  if (marker_set(s->marker, true) != 0) return -1;
  s->updating = true;
  return 0;
}

void cdx_update_end(int file) {
  CdxFile* f = cdx_file(file);
  if (!f || !f->state->updating) return;
  f->state->updating = false;
  if (!f->state->damaged && !f->state->held) marker_set(f->state->marker, false);
}

int cdx_update_hold(int file, bool hold, bool done) {
  CdxFile* f = cdx_file(file);
  if (!f) return -1;
  CdxFileState* s = f->state;
  if (f->read_only || s->marker.fd < 0) return hold ? -1 : 0;
  if (hold) {
    if (marker_set(s->marker, true) != 0) return -1;
    s->held = true;
    return 0;
  }
  if (!s->held) return 0;
  s->held = false;
  if (done && !s->damaged && !s->updating) return marker_set(s->marker, false);
  return 0;
}

bool cdx_update_cut_short(int file) {
  CdxFile* f = cdx_file(file);
  if (!f || f->state->updating) return false;
  if (f->state->marker.fd >= 0) return marker_in_flight(f->state->marker) == 1;
  return marker_probe(cdx_marker_path(f->name)) == 1;
}

bool cdx_update_guarded(int file) {
  CdxFile* f = cdx_file(file);
  return f && f->state->marker.fd >= 0;
}

void cdx_update_clear(int file) {
  CdxFile* f = cdx_file(file);
  if (!f) return;
  f->state->damaged = false;
  f->state->damage_reason.clear();
  f->state->updating = false;
  if (f->state->marker.fd >= 0 && !f->state->held) marker_set(f->state->marker, false);
}

void cdx_mark_damaged(int file, const std::string& reason) {
  CdxFile* f = cdx_file(file);
  if (!f) return;
  CdxFileState* s = f->state;
  if (!s->damaged) {
    s->damaged = true;
    s->damage_reason = reason;
  }
  s->updating = false;
  cdx_forget_entry_counts(file);
  if (s->marker.fd >= 0) marker_set(s->marker, true);
  failure_note(reason);
}

bool cdx_file_damaged(int file) {
  CdxFile* f = cdx_file(file);
  return f && f->state->damaged;
}

std::string cdx_file_damage_reason(int file) {
  CdxFile* f = cdx_file(file);
  return f ? f->state->damage_reason : std::string();
}

}  // namespace kovu
