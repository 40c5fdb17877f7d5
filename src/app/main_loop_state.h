// The main loop's own state and the handlers its key table dispatches to. Private to
// the main loop's files.
//
// Invariants while a table is on the screen (count = visible positions, R data rows):
// 0 <= position <= count, position 0 only when count is 0; in browse view the top
// position is bottom - R, data row browse_row shows the current position
// (position == bottom - R + browse_row - 1), and 1 <= browse_row <= R. `shown` names
// the record drawn at the position; before a key is dispatched the loop finds that
// record again, so the position is where it stands now, not where it stood.
#pragma once

#include <cstdint>
#include <string>

#include "app/main_screen.h"
#include "session/shown_record.h"

namespace kovu {

// What the loop does after a key.
enum class Next {
  kWait,    // nothing changed that shows
  kStatus,  // the view is drawn already: make the record current and draw the status
  kRedraw,  // the redraw cycle
  kReopen,  // another table: the (re)open cycle
  kLeave,
};

struct MainLoop {
  std::string* table_name = nullptr;
  int32_t position = 1;
  int32_t bottom = 0;       // browse: one below the last data row
  int first_shown = 0;      // record view: shown index of the top line
  bool keep_first = false;  // record view: the next redraw keeps first_shown
  bool bar_plain = true;
  bool label_refresh = true;
  bool byte_display = false;
  bool append_pending = false;
  bool first_pass = true;
  uint16_t last_key = 0;
  ThumbState thumbs;
  ShownRecord shown;        // the record drawn as current, found again before a key acts
};

// The invariants above, for a view just placed among `count` positions.
bool view_sound(const MainLoop& loop, int32_t count);

using KeyHandler = Next (*)(MainLoop&, uint16_t key);

struct CommandSpec;

struct KeyEntry {
  uint16_t key;
  KeyHandler handler;           // a movement or a key of the loop's own, or
  const CommandSpec* command;   // a command run through the command wrapper
  bool needs_records;           // does nothing while the view is empty
  // Works on the current record (edits, marks, copies or removes it, or starts from its
  // number): not taken when that record changed or went since it was drawn, so that
  // the user sees the record it would act on first.
  bool on_current = false;
};

// The 75 keys.
const KeyEntry* key_table_find(uint16_t key);
int key_table_size();
const KeyEntry& key_table_entry(int i);
Next dispatch(MainLoop& loop, const KeyEntry& entry);

// Helpers the handlers share: the main screen's table, its visible positions (0 with
// no table) and the data rows.
int loop_area();
int32_t loop_count();
int loop_rows();
void view_setup(MainLoop& loop);
void view_from_top(MainLoop& loop);
void put_current_last(MainLoop& loop);
void highlight_current(MainLoop& loop, bool on);
void redraw_after_horizontal(MainLoop& loop);
Next run_append(MainLoop& loop);

// Movement and the loop's own keys.
Next key_up(MainLoop&, uint16_t);
Next key_down(MainLoop&, uint16_t);
Next key_page_up(MainLoop&, uint16_t);
Next key_page_down(MainLoop&, uint16_t);
Next key_first(MainLoop&, uint16_t);
Next key_last(MainLoop&, uint16_t);
Next key_home(MainLoop&, uint16_t);
Next key_end(MainLoop&, uint16_t);
Next key_right(MainLoop&, uint16_t);
Next key_left(MainLoop&, uint16_t);
Next key_column_right(MainLoop&, uint16_t);
Next key_column_left(MainLoop&, uint16_t);
Next key_switch_view(MainLoop&, uint16_t);
Next key_toggle_mark(MainLoop&, uint16_t);
Next key_leave(MainLoop&, uint16_t);
Next key_append(MainLoop&, uint16_t);
Next key_edit(MainLoop&, uint16_t);
Next key_byte_display(MainLoop&, uint16_t);
Next key_code_page(MainLoop&, uint16_t);
Next key_dos_screen(MainLoop&, uint16_t);

// Ctrl-O: the terminal's own screen until a key is pressed.
void show_screen_under(MainLoop& loop);
// Reads the next key, turning clicks on the fixed cells into keys; 0 for a click
// that means nothing.
uint16_t read_main_key(int shift_state);

}  // namespace kovu
