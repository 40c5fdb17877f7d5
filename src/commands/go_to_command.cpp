// Go to record (F5) and Go to field (Ctrl-F5, browse view).
//
// Go to field takes a number counted over the fields the screen shows, or a field
// name; a name of a field that is hidden leads nowhere and says so, since there is no
// column to scroll to.
#include "commands/go_to_command.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text_routines.h"
#include "commands/command_dialogs.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "session/session.h"
#include "session/view_state.h"
#include "session/visible_positions.h"

namespace kovu {

void run_go_to_record(CommandCall& call) {
  int32_t n = call.position;
  if (!ask_number(call.anchor_row, call.anchor_col, call.anchor_row + 4, call.anchor_col + 50,
                  " Go to Record ", " Input record number:", &n))
    return;
  if (n <= 0) return;
  int32_t count = visible_count(current_area);
  if (n > count) n = count;
  call.found = n;
  call.done = n > 0;
}

void run_go_to_field(CommandCall& call) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return;
  char prompt[64];
  std::snprintf(prompt, sizeof prompt, " Enter name or number (1-%d) field:",
                static_cast<int>(shown_field_count));
  int width = static_cast<int>(std::strlen(prompt)) + 20;
  int left = (80 - width) / 2;
  int window = dialog_open(call.anchor_row, left, call.anchor_row + 4, left + width,
                           " Go to Field ");
  win_write(1, 1, prompt);
  char text[12] = "           ";
  form_field_attr(colour(kColourDialogInput));
  field_add_text(1, static_cast<int>(std::strlen(prompt)) + 2, text);
  field_size(11, 11);
  int key = form_read();
  win_close(window);
  if (!form_accepted(key)) return;
  std::string typed = text_upper(text_trim(std::string_view(text, 11)));
  if (typed.empty()) return;
  char message[64];
  if (std::isdigit(static_cast<unsigned char>(typed[0])) || typed[0] == '-' || typed[0] == '+') {
    int n = std::atoi(typed.c_str());
    if (n < 1 || n > shown_field_count) {
      std::snprintf(message, sizeof message, "Fields number  %d is out of range!", n);
      message_box(10, 15, 15, 60, colour(kColourError), nullptr, message);
      return;
    }
    call.found = n;
    call.done = true;
    return;
  }
  std::string name = typed.substr(0, typed.find(' ')).substr(0, 10);
  table_select(area);
  int number = field_number_by_name(name.c_str());
  for (int i = 1; number > 0 && i <= shown_field_count; ++i) {
    if (shown_field(area, i) == number - 1) {
      call.found = i;
      call.done = true;
      return;
    }
  }
  std::snprintf(message, sizeof message, "Fields name %s not found!", name.c_str());
  message_box(10, 15, 15, 60, colour(kColourError), nullptr, message);
}

}  // namespace kovu
