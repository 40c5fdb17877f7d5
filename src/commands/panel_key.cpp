// The wait of the information panels: the next key, or Esc for a click on the panel's
// close box. Clicks are read through the choice-bar engine, which takes the release
// position, so a click whose press and release come in one report still counts.
#include "commands/panel_key.h"

#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/screen.h"
#include "platform/key_codes.h"

namespace kovu {

int panel_key() {
  // The close box on the frame, one row above the inner area.
  static const Zone kCloseBox[] = {{0, -1, 2, -1, kKeyEsc, 1}};
  for (;;) {
    input_wait();
    if (!mouse_present || key_waiting()) return key_read();
    int selected = 0;
    if (choose(kCloseBox, 1, 0, &selected) == kKeyEsc) return kKeyEsc;
  }
}

}  // namespace kovu
