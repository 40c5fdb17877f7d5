// The " Exit " box of a start-up that cannot open its table: the message in the error
// colour, a key to go on, then the terminal is given back.
#include "core/jobs.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/window.h"

namespace kovu {

void show_exit_message(const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourError), " Exit ", text.c_str());
  kit_shutdown();
}

}  // namespace kovu
