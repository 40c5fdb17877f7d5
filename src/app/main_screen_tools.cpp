// The main screen's small tools and the hooks through which the interface kit reaches
// the main screen: Ctrl-D (the enhanced date input on or off), Alt-F4 (the calendar as
// a look-up tool), the calendar's row of the key bar, the cell of the character-code
// display on the bottom frame line and the bitmap editor of Ctrl-E in the inputs.
#include "app/app_commands.h"
#include "app/main_screen.h"
#include "kit/calendar.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "session/session.h"
#include "tools/bitmap_editor.h"

namespace kovu {

namespace {

int row_before_calendar = 0;

// The calendar shows its own labels while it is up and gives the bar back after.
void calendar_key_bar(int row) {
  if (bar_window < 0) return;
  int selected = win_select(-1);
  if (row == 6) {
    row_before_calendar = key_bar_row;
    draw_key_bar(6);
  } else {
    draw_key_bar(row_before_calendar);
  }
  win_select(selected);
}

}  // namespace

void install_main_screen_hooks() {
  const ScreenGeometry& g = screen_geometry;
  calendar_set_key_bar(calendar_key_bar);
  form_set_code_cell(g.top + g.rows + 3, g.left + g.width - 17);
  form_set_bitmap_editor(edit_form_character);
}

void run_date_now_toggle(CommandCall&) {
  date_now_mode = !date_now_mode;
  message_box(10, 15, 15, 60, colour(kColourInformation), " Enhanced DATE Input",
              date_now_mode ? "Now is ON!" : "Now is OFF!");
}

void run_calendar(CommandCall&) {
  char scratch[16] = {};
  date_field_enter(-1, scratch, 0);
}

}  // namespace kovu
