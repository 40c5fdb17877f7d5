// The table picker: a place, then a table in it, opened as the main screen's table.
// Used by the start without a table and by Alt-F2. See picker.h.
//
// The table on the screen is closed before the chosen one is opened; when the chosen
// one does not open, the box says why and no table is open, so the main loop asks for
// one again.
#include "app/app_commands.h"
#include "app/picker.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/cp866.h"
#include "platform/failure_reason.h"
#include "session/critical_error.h"
#include "session/session.h"

namespace kovu {

namespace {
constexpr int kTop = 0, kLeft = 5, kBottom = 22, kRight = 40;
}

std::string pick_table(bool* chosen) {
  if (chosen) *chosen = false;
  std::string place = pick_drive();
  if (place.empty()) return std::string();
  std::string mask = place + "*.DBF";
  std::string path = pick_file(kTop, kLeft, kBottom, kRight, kDoubleFrame,
                               colour(kColourTablePickerWindow), colour(kColourTablePickerWindow),
                               colour(kColourTablePickerList), &mask);
  if (path.empty()) return std::string();
  if (chosen) *chosen = true;
  if (current_area >= 0) {
    table_close(current_area);
    current_area = -1;
  }
  failure_clear();
  int area = table_open(path);
  if (area < 0) {
    critical_error_report(path, false);
    std::string text = with_failure_reason("Error opening " + cp866_from_utf8(path) + "!");
    message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
    return std::string();
  }
  current_area = static_cast<int16_t>(area);
  table_path = path;
  return path;
}

void run_table_picker(CommandCall& call) {
  bool chosen = false;
  std::string path = pick_table(&chosen);
  call.done = chosen;
  if (path.empty()) return;
  call.new_table = true;
  call.table_name = path;
}

}  // namespace kovu
