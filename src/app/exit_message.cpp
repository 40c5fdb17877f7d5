// The " Exit " box of a start-up that cannot open its table: the message in the error
// colour, a key to go on, then the terminal is given back. Where no terminal can show
// the box, the text goes to standard error instead.
#include "app/jobs.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/console.h"
#include "platform/display.h"

namespace kovu {

void show_exit_message(const std::string& text, const std::string& shown) {
  if ((!display_is_open() || display_is_stand_in()) && display_open_terminal() != 0) {
    console_write_error(text + "\n");
    return;
  }
  // A reason too long for the box ("The table is in exclusive use by another
  // program") widens it, centred, rather than being cut.
  message_box_fitted(colour(kColourError), " Exit ", shown, MessageFit::kWidenLongest);
  kit_shutdown();
}

}  // namespace kovu
