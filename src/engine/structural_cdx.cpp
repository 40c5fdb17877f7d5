// Opening a table's structural CDX file. See structural_cdx.h.
#include "engine/structural_cdx.h"

#include "engine/cdx.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

namespace {

// Ends the noted reason with its own newline, so a caller can set it between two lines of a
// message; with no reason noted it adds nothing, not even a blank line.
std::string reason_line() {
  std::string why = failure_reason();
  return why.empty() ? std::string() : why + "\n";
}

// Rebuilds the file after a write cut short, when nobody else has the table open. 0 or -1.
int rebuild_cut_short(int area, int file) {
  if (table_exclusive_begin(area) != kLockGranted) return -1;
  int rc = cdx_reindex(file);
  table_unlock(area, -1);
  table_exclusive_end(area);
  if (rc != 0) return -1;
  // Reached only after a successful reindex: a failed one returns above without clearing the
  // marker.
  cdx_update_clear(file);
  return 0;
}

}  // namespace

// The path alone is not enough: an open file found under it counts only if it belongs to this very
// area, otherwise the result is -1.
int structural_cdx_file(int area) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->compound_files <= 0) return -1;
  std::string path = cdx_structural_path(wa->name);
  int file = cdx_find(path);
  CdxFile* f = cdx_file(file);
  return f && f->area == area ? file : -1;
}

StructuralOpen structural_cdx_open(int area, std::string* message) {
  message->clear();
  WorkArea* wa = table_area(area);
  if (!wa) return kStructuralNone;
  int flags = table_header_flags(area);
  // The sign has to be tested first: a result of -1 has every bit set, so the mask test alone
  // would take it for a marked table.
  if (flags < 0 || !(flags & kTableHasStructuralIndex)) return kStructuralNone;
  if (structural_cdx_file(area) >= 0) return kStructuralOpened;
  const std::string path = cdx_structural_path(table_area(area)->name);
  const std::string name = last_component(path);
  if (!file_exists(path)) {
    *message = "The table's structural index " + name +
               " is missing:\nthe table is open without it.";
    return kStructuralMissing;
  }
  // cdx_open is given no area, so the table is selected around the call. The earlier selection is
  // then put back; if there was none (negative), this area stays selected.
  int previous = table_select(area);
  // Cleared so that reason_line() below reports this open and not some earlier failure.
  failure_clear();
  int file = cdx_open(path);
  table_select(previous >= 0 ? previous : area);
  if (file < 0) {
    *message = "The table's index " + name + " cannot be read:\n" + reason_line() +
               "the table is open read-only.";
    table_make_read_only(area);
    return kStructuralReadOnly;
  }
  // One tag that cannot be computed is enough to make the table read-only, since writes could not
  // keep that tag right. The file is not closed on this path.
  for (int i = 0; i < cdx_tag_count(file); ++i) {
    int tag = cdx_tag(file, i);
    if (cdx_tag_evaluable(tag)) continue;
    CdxTagSpec spec = cdx_tag_spec(tag);
    *message = "The tag " + spec.name + " of " + name +
               " has a key or condition\nthat cannot be computed here:\nthe table is open read-only.";
    table_make_read_only(area);
    return kStructuralReadOnly;
  }
  // Comes after the tag check because a rebuild has to compute the keys of every tag.
  if (cdx_update_cut_short(file)) {
    // A read-only table goes straight to the damaged branch, with no rebuild tried.
    if (!table_area(area)->read_only && rebuild_cut_short(area, file) == 0) {
      *message = "The index " + name +
                 " was left unfinished by a write that was cut short:\nit has been rebuilt.";
      return kStructuralRebuilt;
    }
    cdx_mark_damaged(file, name + " was left unfinished by a write that was cut short");
    *message = "The index " + name +
               " was left unfinished by a write that was cut short\nand cannot be rebuilt now:\n" +
               reason_line() + "the table is open read-only.";
    table_make_read_only(area);
    return kStructuralReadOnly;
  }
  // The marker matters only where writes can happen, so it is tried only when file and table are
  // both writable. A table already read-only passes this test and the next one, and gives
  // kStructuralOpened.
  if (!cdx_file(file)->read_only && !table_area(area)->read_only && !cdx_update_guarded(file)) {
    *message = "The update marker of " + name + " cannot be made beside it:\nthe table is open read-only.";
    table_make_read_only(area);
    return kStructuralReadOnly;
  }
  if (cdx_file(file)->read_only && !table_area(area)->read_only) {
    *message = "The table's index " + name + " may only be read:\nthe table is open read-only.";
    table_make_read_only(area);
    return kStructuralReadOnly;
  }
  return kStructuralOpened;
}

// The specs are collected while the old file is still open, because
// structural_cdx_after_restructure closes it and builds the new one from this list alone.
std::vector<CdxTagSpec> structural_cdx_before_restructure(int area) {
  std::vector<CdxTagSpec> tags;
  int file = structural_cdx_file(area);
  if (file < 0) return tags;
  for (int i = 0; i < cdx_tag_count(file); ++i) tags.push_back(cdx_tag_spec(cdx_tag(file, i)));
  if (cdx_lock(file, true) == kLockGranted) {
    cdx_update_begin(file);
    cdx_flush(file);
  }
  return tags;
}

void structural_cdx_restructure_abandoned(int area) {
  int file = structural_cdx_file(area);
  if (file >= 0) cdx_update_end(file);
}

StructuralOpen structural_cdx_after_restructure(int area, const std::vector<CdxTagSpec>& tags,
                                                std::string* message) {
  message->clear();
  WorkArea* wa = table_area(area);
  if (!wa || tags.empty()) return kStructuralNone;
  const std::string path = cdx_structural_path(wa->name);
  const std::string name = last_component(path);
  std::vector<CdxTagSpec> kept;
  std::string left_out;
  // A tag needs a key that compiles and, when it has a filter, a filter that compiles too. Names
  // of dropped tags are joined for the message: A and B give "A, B".
  for (const CdxTagSpec& tag : tags) {
    if (cdx_check_key_expression(area, tag.expression) == 0 &&
        (tag.filter.empty() || cdx_check_for_expression(area, tag.filter) == 0))
      kept.push_back(tag);
    else
      left_out += (left_out.empty() ? "" : ", ") + tag.name;
  }
  // Cleared after the expression checks, so that what they may have noted about dropped tags is
  // not given as the reason for a failed creation.
  failure_clear();
  int previous = table_select(area);
  // The old file is closed before a new one is made under the same path.
  if (int open = structural_cdx_file(area); open >= 0) cdx_close(open);
  int file = kept.empty() ? -1 : cdx_create(path, kept, false);
  if (kept.empty()) failure_note("no tag names fields the table still has");
  // Copied before the unlock and the reselection, so nothing they note can change the reason
  // shown.
  std::string why = failure_reason();
  table_unlock(area, -1);
  table_select(previous >= 0 ? previous : area);
  if (file < 0) {
    *message = "The index " + name + " could not be made anew for the new structure:\n" +
               (why.empty() ? "" : why + "\n") + "the table is open read-only.";
    table_make_read_only(area);
    return kStructuralReadOnly;
  }
  cdx_update_clear(file);
  if (!left_out.empty())
    *message = "The index " + name + " was made anew without the tags\n" + left_out +
               ", whose fields are no longer there.";
  return kStructuralOpened;
}

}  // namespace kovu
