// The insertion window around the engine's crash-safe insert (table_insert.h): the
// records from n on move up by one, then the new record takes place n and the indexes
// are rebuilt. Stopping half-way cannot leave a record twice: the engine finishes the
// insert after Cancel. A failure is told with its reason, and with what it left when
// the engine had to finish the insert (rewrite_report.h).
#include "commands/record_insert.h"

#include <string>

#include "commands/command_dialogs.h"
#include "commands/rewrite_report.h"
#include "engine/table.h"
#include "engine/table_insert.h"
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

int record_insert(int32_t n, const unsigned char* bytes) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  if (!exclusive_or_say(area)) return -1;
  int window = dialog_open(8, 15, 14, 65, " Insert record ");
  win_write(1, 1, " Inserting in ");
  // 49 cells inside the frame, one kept free on each side.
  std::string path = fit_path(table_full_path(), 47);
  win_write(2, 1, path.c_str());
  ProgressBar bar = progress_bar(window, 4, 5, 41);
  Progress progress = progress_of(&bar);
  int rc = table_insert_record(area, n, bytes, &progress);
  win_close(window);
  table_exclusive_end(area);
  report_rewrite(area, rc == kInsertFailed, "Record not inserted", " Insert record ");
  // With only an index left behind, the record stands where it was asked to.
  bool inserted = rc != kInsertFailed || table_rewrite_state(area) == kRewriteIndexesNotRebuilt;
  return inserted ? 0 : -1;
}

}  // namespace kovu
