// The prompt for the structure file's name: a window with the label and the default
// name. Until the program's input line can be used here, the default is offered as
// it is: Enter takes it, Esc ends the command; other keys are ignored.
#include <string>

#include "kit/input.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/key_codes.h"
#include "structure/save_structure.h"

namespace kovu {

std::string ask_structure_file_name(const std::string& default_name) {
  int window = win_open(8, 10, 12, 70, colour(kColourDialogWindow), kDoubleFrame,
                        colour(kColourDialogWindow), " Create structure file ",
                        colour(kColourDialogWindow), 0, 1);
  win_write(1, 1, " Enter structure filename:");
  std::string shown = default_name.substr(0, 12);
  shown.resize(12, ' ');
  win_write_attr(1, 28, shown.c_str(), 12, colour(kColourDialogInput));
  std::string answer;
  for (;;) {
    input_wait();
    uint16_t key = key_read();
    if (key == kKeyEsc) break;
    if (key == kKeyEnter) {
      answer = default_name;
      break;
    }
  }
  win_close(window);
  return answer;
}

}  // namespace kovu
