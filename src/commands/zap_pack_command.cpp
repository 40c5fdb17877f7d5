// Zap a range (Ctrl-F8), zap every record (Shift-F8) and pack (F9): each asks, shows
// its progress window and leaves the work to the engine's crash-safe removals
// (table_pack.h), which move the records, cut the file and rebuild the indexes.
//
// A failure is told in a box with its reason; the engine has settled it already, so the
// box says whether the table is as it was, done after all, or half done and guarded
// until it can be finished (rewrite_report.h). The whole-file lock a failure leaves on
// a table that is as it was is released. None of them starts while another program has
// the table open: that is said at once.
#include "commands/zap_pack_command.h"

#include <cstdio>
#include <string>

#include "base/text_routines.h"
#include "commands/command_dialogs.h"
#include "commands/filter_command.h"
#include "commands/rewrite_report.h"
#include "engine/table.h"
#include "engine/table_pack.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/text_fit.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

std::string full_path(int) { return table_full_path(); }

std::string upper_file_name(int area) {
  return text_upper(name_part(full_path(area), false, true));
}

// The cells a path has on its line of the work window (49 inside the frame, one kept
// free on each side), and in a question's message line.
constexpr int kPathCells = 47;
constexpr int kQuestionCells = 53;

// The work window with its two lines and the bar at row 4, column 5.
int work_window(int row, int col, const char* title, const char* line) {
  int window = dialog_open(row, col, row + 6, col + 50, title);
  win_write(1, 1, line);
  std::string path = fit_path(full_path(current_area), kPathCells);
  win_write(2, 1, path.c_str());
  return window;
}

// Removes start..end (brought inside the table); the number removed minus one, -1
// when nothing was done.
int32_t zap(CommandCall& call, int32_t first, int32_t last) {
  int area = current_area;
  int32_t count = table_record_count(area);
  if (first < 1) first = 1;
  if (last > count) last = count;
  int32_t removed = last >= first ? last - first + 1 : 0;
  char message[96];
  std::snprintf(message, sizeof message, "You are~ZAPPING %ld (%ld-%ld) records in",
                static_cast<long>(removed), static_cast<long>(first), static_cast<long>(last));
  std::string name = upper_file_name(area);
  if (ask_ok_cancel(call.anchor_row, call.anchor_col, " Zap records ", message, name.c_str(),
                    0) != 1)
    return -1;
  if (!exclusive_or_say(area)) return -1;
  int window = work_window(call.anchor_row, call.anchor_col, " Zap ", " Zapping base ");
  ProgressBar bar = progress_bar(window, 4, 5, 41);
  Progress progress = progress_of(&bar);
  int rc = last == count && first == 1 ? table_truncate(area, 0)
                                       : table_remove_range(area, first, last, &progress);
  win_close(window);
  table_exclusive_end(area);
  // A range removal stopped with Esc finishes and still reports -1: only a table that
  // does not hold the records kept is a failure.
  report_rewrite(area, rc != 0 && table_record_count(area) != count - removed,
                 "Records not removed", " Zap ");
  call.done = true;
  return last - first;
}

}  // namespace

void run_zap_range(CommandCall& call) {
  // The range starts as the record the screen shows, by its number (in index order the
  // position is another number).
  int32_t first = call.recno, last = call.recno;
  if (!ask_number_pair(call.anchor_row, call.anchor_col, call.anchor_row + 5,
                       call.anchor_col + 50, " Zap records ", " Enter start record number:",
                       " Enter  end  record number:", &first, &last))
    return;
  zap(call, first, last);
}

void run_zap_all(CommandCall& call) {
  zap(call, 1, table_record_count(current_area));
}

void run_pack(CommandCall& call) {
  int area = current_area;
  std::string path = full_path(area);
  std::string message = fit_line_with_path("~PACK ", path, "?", kQuestionCells);
  if (ask_ok_cancel(call.anchor_row, call.anchor_col, " Pack ", message.c_str(), "", 0) != 1)
    return;
  if (!exclusive_or_say(area)) return;
  int window = work_window(call.anchor_row, call.anchor_col, " Pack ", " Packing base ");
  ProgressBar bar = progress_bar(window, 4, 5, 41);
  Progress progress = progress_of(&bar);
  int rc = table_pack(area, &progress);
  win_close(window);
  table_exclusive_end(area);
  report_rewrite(area, rc == -1, "Pack not finished", " Pack ");
  call.done = rc == 0;
  filter_rebuild();
}

}  // namespace kovu
