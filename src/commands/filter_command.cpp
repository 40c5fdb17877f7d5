// The filter command (Shift-F10): the prompt, "OFF", and the build of the list
// (session/filter_list.h), which shows its progress in the prompt's window; a build
// stopped with Esc and Cancel leaves the filter as it was.
#include "commands/filter_command.h"

#include <cstring>
#include <vector>

#include "base/text_routines.h"
#include "commands/command_dialogs.h"
#include "engine/expr.h"
#include "engine/record_filter.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/window.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

std::string filter_expression;

namespace {

constexpr int kExpressionLength = 80;

bool is_off(const std::string& text) {
  std::string t = text_trim_right(text);
  if (t.size() != 3) return false;
  for (size_t i = 0; i < 3; ++i)
    if ((t[i] & ~0x20) != "OFF"[i]) return false;
  return true;
}

// Asks for the expression; false on Esc (the window is closed then, else left open).
bool prompt(std::string* typed, int* opened) {
  int window = dialog_open(10, 5, 14, 75, " FILTER ");
  win_write(1, 1, " Enter expression:");
  char text[kExpressionLength + 1];
  std::memset(text, ' ', kExpressionLength);
  std::memcpy(text, filter_expression.data(),
              filter_expression.size() < kExpressionLength ? filter_expression.size()
                                                           : kExpressionLength);
  text[kExpressionLength] = '\0';
  form_field_attr(colour(kColourDialogInput));
  field_add_text(1, 20, text);
  field_size(kExpressionLength, 43);
  field_table_text();  // its texts are compared with the records' bytes
  int key = form_read();
  if (!form_accepted(key)) {
    win_close(window);
    return false;
  }
  *typed = std::string(text, kExpressionLength);
  *opened = window;
  return true;
}

}  // namespace

int filter_apply() {
  int area = current_area;
  if (!table_area(area)) return -1;
  int32_t recno = table_recno(area);
  std::string typed;
  int rc = filter_count >= 0 ? 0 : 1;
  int window = -1;
  if (prompt(&typed, &window)) {
    if (is_off(typed)) {
      filter_off();
      filter_expression.clear();
      rc = 1;
    } else {
      // A long build shows its progress in the prompt's window; Esc may stop it.
      filter_expression = text_trim_right(typed);
      ProgressBar bar = progress_bar(window, 2, 12, 41);
      Progress progress = progress_of(&bar);
      rc = filter_list_build(filter_expression, &progress);
    }
    win_close(window);
  }
  if (recno > 0) table_go(area, recno);
  return rc;
}

void run_filter(CommandCall& call) {
  call.done = filter_apply() == 0;
}

}  // namespace kovu
