// The companion's start and end. See companion.h.
#include "companion/companion.h"

#include <string>

#include "companion/index_work.h"
#include "companion/memo_compress.h"
#include "companion/result_box.h"
#include "engine/lock_wait.h"
#include "engine/table.h"
#include "engine/work_area.h"
#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/input_field.h"
#include "kit/lock_wait_box.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/screen_handover.h"

namespace kovu {

namespace {

// A termination signal met while waiting for a key: the table and its indexes closed
// in order, a lock of another program waited for a little, never for ever.
bool wait_briefly(const char*, int64_t waited_ms) { return waited_ms < 2000; }
void close_for_termination() {
  lock_wait_install(wait_briefly);
  engine_shutdown();
}

int end(int code) {
  engine_shutdown();
  kit_shutdown();
  return code;
}

}  // namespace

int companion_main(int argc, char** argv) {
  if (!display_is_open() || display_is_stand_in()) {
    std::string reason;
    if (display_open_terminal(&reason) != 0) {
      console_write_error("kovu.ovl: " + reason + ".\n");
      return 0;
    }
  }
  // Shown over the screen of the program that started it, when that one handed it on.
  screen_handover_take();
  kit_init(10, 20);
  cp1251_mode = 0;
  form_companion_keys = true;
  message_box_full_text = true;
  kit_set_termination_hook(close_for_termination);
  lock_wait_install(lock_wait_box);

  if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') {
    result_box(colour(kColourError), " Error ",
               "No table named.\nStart it as: kovu.ovl TABLE [COMPRESS]");
    return end(0);
  }
  const std::string path = argv[1];
  failure_clear();
  int area = table_open(path);
  if (area < 0) {
    result_box(colour(kColourError), " Error ",
               with_failure_reason("Error opening " + cp866_from_utf8(path) + "!"));
    return end(0);
  }
  int code = argc >= 3 ? memo_compress_run(area) : index_work_run(area, path);
  return end(code == 1 ? 1 : 0);
}

}  // namespace kovu
