// Alt-F6: the companion program on the main screen's table, and what its result means
// for the table.
//
// The companion is started directly, with the table's path as its only argument,
// while this program keeps the table open and waits. It shows its dialogs over the
// main screen (handed over through platform/screen_handover.h), so the terminal is
// left to it in its normal modes and the whole screen is sent again afterwards.
//
// Exit code 1 says it created a compound index. The table is then marked as having a
// structural index (bit 0 of the table-flags byte, under the append lock), but only
// when the file it created is that index, the table's own name with ".cdx" beside it,
// new or replaced during the run: a table marked so with no such file is one that
// FoxPro refuses to open. The area's compound indexes are closed while the companion
// runs (it may rebuild or replace them) and the structural one is opened again
// afterwards (app/structural_index.h).
#include <string>

#include "app/app_commands.h"
#include "app/structural_index.h"
#include "engine/cdx.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/child_process.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/screen_handover.h"
#include "session/session.h"

namespace kovu {

namespace {

void error_box(const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
}

}  // namespace

void run_companion(CommandCall& call) {
  WorkArea* wa = table_area(current_area);
  if (!wa) return;
  std::string program = resolve_name_case(companion_path);
  if (companion_path.empty() || !file_exists(program)) {
    message_box(10, 15, 15, 60, colour(kColourError), nullptr, "Overlay not found");
    return;
  }
  const int area = current_area;
  const std::string table = wa->name;
  const std::string index = cdx_structural_path(table);
  FileIdentity before;
  const bool index_before = file_identity(index, &before);

  ChildSpec spec;
  spec.program = program;
  spec.arguments = {table};
  int screen = screen_handover_make();
  if (screen >= 0) {
    spec.inherited = {screen};
    spec.environment = {{kScreenHandoverVariable, "3"}};
  }
  structural_index_close(area);
  display_suspend();
  failure_clear();
  ChildResult ran = child_run(spec);
  if (screen >= 0) file_close(screen);
  display_resume();
  if (!ran.started) {
    error_box(with_failure_reason("The companion " + program + " cannot be started"));
    structural_index_open(area);
    return;
  }
  call.done = true;
  if (ran.exited && ran.exit_code == 1) {
    FileIdentity after;
    const std::string made = cdx_structural_path(table);
    bool structural = file_identity(made, &after) && (!index_before || !(after == before));
    failure_clear();
    if (structural && table_set_header_flags(area, kTableHasStructuralIndex) != 0)
      error_box(with_failure_reason("The table cannot be marked as having a structural index"));
  }
  structural_index_open(area);
}

}  // namespace kovu
