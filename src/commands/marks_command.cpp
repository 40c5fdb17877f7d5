// The deletion marks over many records: Mark for delete over a range (Alt-F7), and
// mark, recall or invert every visible record (Alt-F8 / +, Alt-F9 / -, Alt-F10 / *).
//
// The bulk marks change only the flag byte in the file (bulk_marks.h), a block at a
// time when the table can be had whole, else record by record under each record's
// lock, skipping records another program holds. The range mark rewrites each record
// through the table layer, so open indexes see it; numbers outside the table are
// brought inside it.
#include "commands/marks_command.h"

#include <cstdint>

#include "commands/command_dialogs.h"
#include "commands/write_report.h"
#include "engine/bulk_marks.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/failure_reason.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

void mark_visible(CommandCall& call, MarkKind kind) {
  int area = current_area;
  if (!table_area(area)) return;
  int32_t recno = table_recno(area);
  const std::vector<int32_t>* list = filter_count >= 0 ? &filter_list : nullptr;
  int32_t rc = table_mark_records(area, kind, list, nullptr);
  if (rc == kMarksWrittenIndexStale) {
    show_index_set_aside(area, "Marks written");
  } else if (rc < 0) {
    show_failure("Marks not all written");
  }
  if (recno > 0) table_go(area, recno);
  call.done = rc >= 0 || rc == kMarksWrittenIndexStale;
}

}  // namespace

void run_mark_all(CommandCall& call) { mark_visible(call, kMarkAll); }
void run_recall_all(CommandCall& call) { mark_visible(call, kUnmarkAll); }
void run_invert_all(CommandCall& call) { mark_visible(call, kInvertAll); }

void run_mark_range(CommandCall& call) {
  int area = current_area;
  if (!table_area(area)) return;
  const int32_t current = call.recno;
  int32_t count = table_record_count(area);
  int32_t first = current, last = count;
  if (!ask_number_pair(10, 5, 15, 75, " Mark for Delete records ", " Enter start record number:",
                       " Enter  end  record number:", &first, &last))
    return;
  if (first < 1) first = 1;
  if (last > count) last = count;
  bool failed = false, stale = false;
  std::string first_failure;
  for (int32_t r = first; r <= last; ++r) {
    TableRecordHold hold(area, r);
    if (hold.result != kLockGranted) {
      if (!failed) first_failure = failure_reason();
      failed = true;
      if (hold.result == kLockGivenUp) break;
      continue;
    }
    if (table_go(area, r) != kMoved) {
      if (!failed) first_failure = failure_reason();
      failed = true;
      continue;  // a record that cannot be read is never written back
    }
    WorkArea* wa = table_area(area);
    wa->record[0] = '*';
    int rc = table_write_record(area, r);
    if (rc < 0) {
      if (!failed) first_failure = failure_reason();
      failed = true;
    } else if (rc == kRecordWrittenIndexStale) {
      stale = true;
    }
    if (rc == kLockGivenUp) break;  // the user does not want to wait on this table now
  }
  if (failed) {
    failure_note(first_failure);
    show_failure("Marks not all written");
  }
  if (stale) show_index_set_aside(area, "Marks written");
  if (current > 0) table_go(area, current);
  call.done = true;
}

}  // namespace kovu
