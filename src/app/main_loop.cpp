// The main command loop: opens the main screen's windows, (re)opens the table view
// whenever the table changes, draws the view, waits for keys and clicks while the key
// bar follows the held modifiers, passes every key through the command guard and
// dispatches it through the key table.
//
// Drawing browse rows reads other records into the area's buffer, so the current
// record is read again after every redraw, before anything looks at it. That read
// names the record shown as current; before every key the loop finds it again, since
// other programs may have appended, packed, inserted or moved keys while the screen
// waited, and a key then works on the record the screen shows, not on whatever record
// came to stand at its position.
//
// A read of the drawing that meets a device error (a failing or vanished disk) shows the
// critical-error box once the screen is drawn; the commands word their own failures.
//
// The screen follows the terminal's size while the loop waits for a key (never while
// a dialog is up, whose saved areas belong to the size it was opened on): the windows
// are laid out again for the new size, in the columns and rows that the configuration
// did not set, and the view keeps its record, its row and its left edge.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <vector>

#include "app/structural_index.h"
#include "app/app_commands.h"
#include "app/configuration.h"
#include "app/jobs.h"
#include "app/main_loop_state.h"
#include "app/main_screen.h"
#include "base/bell.h"
#include "base/dcheck.h"
#include "commands/command_guard.h"
#include "commands/rewrite_report.h"
#include "commands/search_command.h"
#include "commands/write_report.h"
#include "engine/table.h"
#include "engine/table_code_page.h"
#include "kit/input.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/input_event.h"
#include "session/critical_error.h"
#include "session/main_screen_save.h"
#include "session/session.h"
#include "session/visible_positions.h"
#include "structure/header_check.h"

namespace kovu {

int16_t title_window = -1, main_window = -1, bar_window = -1;

namespace {

// How often the held modifiers are looked at while no key comes.
constexpr int kModifierPollMs = 60;

// Waits a moment while held modifiers keep keys from being taken: a key already
// waiting stays in the queue, so only the time passes.
void wait_while_held() {
  if (key_waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(kModifierPollMs));
  else input_wait_for(kModifierPollMs);
}

void close_windows() {
  if (main_window >= 0) win_close(main_window);
  if (title_window >= 0) win_close(title_window);
  if (bar_window >= 0) win_close(bar_window);
  main_window = title_window = bar_window = -1;
}

void open_windows(const char* frame) {
  const ScreenGeometry& g = screen_geometry;
  bar_window = static_cast<int16_t>(win_open({.top = g.top + g.rows + 4, .left = g.left,
                                              .bottom = g.top + g.rows + 4,
                                              .right = g.left + g.width,
                                              .attribute = colour(kColourKeyBar)}));
  draw_key_bar(0);
  title_window = static_cast<int16_t>(win_open({.top = g.top, .left = g.left, .bottom = g.top,
                                                .right = g.left + g.width,
                                                .attribute = colour(kColourTitle)}));
  main_window = static_cast<int16_t>(win_open({.top = g.top + 1, .left = g.left,
                                               .bottom = g.top + g.rows + 3,
                                               .right = g.left + g.width,
                                               .attribute = colour(kColourMainWindow),
                                               .frame = frame,
                                               .frame_attr = colour(kColourMainFrame)}));
  if (mouse_present) {
    // The close box means nothing here; the arrows page through the records.
    scr_put(g.top + 1, g.left + 1, "\315\315\315", 3, colour(kColourMainWindow), 0);
    scr_put(g.top + 1, g.left + g.width - 2, "\030\031", 2, colour(kColourMainWindow), 0);
  }
  win_select(main_window);
}

void clear_data_area(uint32_t attr) {
  win_select(main_window);
  uint32_t saved = win_attr(-1);
  win_attr(static_cast<int32_t>(attr));
  win_clear(0);
  win_attr(static_cast<int32_t>(saved));
}

// The table (re)open cycle; false when the loop is to end.
bool open_table(MainLoop& loop) {
  filter_off();
  clear_data_area(colour(kColourDataArea));
  if (current_area < 0) {
    set_key_label(5, 1, "Drive ");
    draw_key_bar(5);
    CommandCall call;
    // A table that was chosen but did not open (its box said why) is asked for again;
    // only giving the choice up leaves.
    do {
      call = CommandCall{};
      run_table_picker(call);
    } while (!call.new_table && call.done);
    set_key_label(5, 1, nullptr);
    if (!call.new_table || current_area < 0) {
      win_show(main_window);
      forget_search_text();
      return false;
    }
    *loop.table_name = call.table_name;
  }
  if (run_header_check(loop.first_pass) != 0) {
    win_show(main_window);
    forget_search_text();
    return false;
  }
  report_foreign_journal(current_area);
  structural_index_open(current_area);
  const ScreenGeometry& g = screen_geometry;
  loop.first_pass = false;
  browse_offset = g.width - 2;
  loop.bar_plain = true;
  loop.label_refresh = true;
  browse_row = 1;
  loop.thumbs = ThumbState{};
  loop.position = 1;
  loop.first_shown = 0;
  loop.keep_first = false;
  loop.shown = ShownRecord{};
  // The table's text is shown and typed in its own code page from here on.
  table_text_page = static_cast<int16_t>(table_code_page(current_area));
  build_columns(current_area);
  win_show(main_window);
  draw_title_line(*loop.table_name);
  view_setup(loop);
  if (record_view) forget_search_text();
  return true;
}

void draw_view(MainLoop& loop) {
  const int R = screen_geometry.rows;
  int32_t n = loop_count();
  if (record_view) {
    int shown = shown_count(loop_area());
    if (!loop.keep_first) loop.first_shown = 0;
    if (loop.first_shown > shown - (R + 1)) loop.first_shown = shown - (R + 1);
    if (loop.first_shown < 0) loop.first_shown = 0;
    loop.keep_first = false;
    if (n > 0 && loop.position > 0) {
      go_to_position(loop_area(), loop.position);
      draw_record_view(loop_area(), loop.first_shown);
    } else {
      win_select(main_window);
      win_clear(0);
    }
    return;
  }
  highlight_attr = static_cast<int16_t>(colour(kColourHighlight));
  int32_t top = loop.bottom - R;
  for (int row = 1; row <= R; ++row) {
    int32_t p = top + row - 1;
    if (p >= 1 && p <= n) draw_browse_row(loop_area(), p, row, browse_offset);
    else clear_browse_row(row);
  }
  if (loop.position > 0) paint_browse_row(browse_row, true);
}

void draw_loop_status(MainLoop& loop) {
  shown_record_read(&loop.shown, loop_area(), loop.position);
  StatusView view;
  view.record_view = record_view;
  view.position = loop.position;
  view.recno = loop.shown.recno;
  view.first_shown = loop.first_shown;
  view.shown_fields = shown_count(loop_area());
  view.label_refresh = loop.label_refresh;
  view.last_key = loop.last_key;
  view.byte_display = loop.byte_display;
  draw_status(loop_area(), view, &loop.thumbs);
}

// The redraw cycle: the state letters, the current record, the rows or the field
// lines. What the view is drawn from is taken first.
void redraw(MainLoop& loop) {
  shown_record_stamp(&loop.shown, loop_area());
  draw_state_letters(loop_area(), filter_count >= 0);
  if (loop_count() <= 0) loop.position = 0;
  else if (loop.position < 1) loop.position = 1;
  if (loop.position > 0) go_to_position(loop_area(), loop.position);
  draw_view(loop);
}

// Puts the view on the position the current record was found at again: the record
// view keeps its field lines; the browse view keeps the record on its row where the
// rows above allow it, and keeps the last page full.
void place_found(MainLoop& loop, int32_t position) {
  const int R = screen_geometry.rows;
  const int32_t n = loop_count();
  loop.position = position;
  if (record_view) {
    loop.keep_first = true;
    return;
  }
  if (position <= 0 || n <= R) {
    view_from_top(loop);
    return;
  }
  int32_t row = browse_row < 1 ? 1 : browse_row;
  if (row > R) row = R;
  if (row > position) row = position;
  int32_t bottom = position + R - row + 1;
  if (bottom > n + 1) {
    bottom = n + 1;
    row = R - (n - position);
  }
  loop.bottom = bottom;
  browse_row = row;
}

// Before a key acts: finds the record drawn as current again, after whatever other
// programs did meanwhile, and redraws when anything shows differently. False when the
// key is not to be taken: it works on the current record, and the record shown was
// changed or is gone (the screen now shows what it would act on); the bell rings and
// the keys typed after it are dropped.
bool follow_shown_record(MainLoop& loop, const KeyEntry& entry) {
  int32_t position = loop.position;
  Refound refound = shown_record_find(&loop.shown, loop_area(), &position);
  if (refound == Refound::kSame) return true;
  place_found(loop, position);
  redraw(loop);
  draw_loop_status(loop);
  if (refound == Refound::kRedraw || !entry.on_current) return true;
  // The keys typed after it were meant for what it would have opened (the form's
  // text, a dialog's answers); here they would be commands of their own.
  bell_ring();
  while (key_waiting()) key_read();
  return false;
}

// Keeps the position and the browse rows inside what the table now holds.
void settle_position(MainLoop& loop) {
  const int R = screen_geometry.rows;
  int32_t n = loop_count();
  if (n <= 0) {
    loop.position = 0;
    loop.bottom = R + 1;
    browse_row = 1;
    return;
  }
  if (loop.position < 1) loop.position = 1;
  if (loop.position > n) loop.position = n;
  if (browse_row < 1) browse_row = 1;
  if (browse_row > R) browse_row = R;
  if (browse_row > loop.position) browse_row = loop.position;
  loop.bottom = loop.position + R - browse_row + 1;
  KOVU_DCHECK(view_sound(loop, n));
}

// The size the screen is to take now: the terminal's, and never too small for the
// part of the geometry the configuration set. False when the screen has it already.
bool screen_size_wanted(int* rows, int* columns) {
  const ScreenGeometry& g = screen_geometry;
  display_device_size(rows, columns);
  if (configured_columns) *columns = std::max(*columns, g.left + g.width + 1);
  if (configured_rows) *rows = std::max(*rows, g.top + g.rows + 5);
  return *rows != display_rows() || *columns != display_columns();
}

// Lays the main screen out again on a screen of the new size.
void follow_screen_size(MainLoop& loop, const char* frame, int rows, int columns) {
  ScreenGeometry& g = screen_geometry;
  const int32_t left_edge = browse_offset - g.width + 2;
  const int row = browse_row;
  close_windows();
  display_resize(rows, columns);
  screen_facts_update();
  win_clear(-1);
  if (!configured_columns) {
    g.width = columns - 1 - g.left;
    main_width = g.width;
  }
  if (!configured_rows) {
    g.rows = rows - 5 - g.top;
    main_rows = g.rows;
  }
  open_windows(frame);
  install_main_screen_hooks();
  browse_offset = left_edge + g.width - 2;
  loop.bar_plain = true;
  loop.label_refresh = true;
  loop.thumbs = ThumbState{};
  loop.keep_first = true;
  win_show(main_window);
  draw_title_line(*loop.table_name);
  view_setup(loop);
  if (!record_view) {
    browse_row = row;
    settle_position(loop);
  }
}

// Waits for the next key the table knows, keeping the key bar in step with the held
// modifiers. nullptr when the terminal's size changed first and the screen is to
// follow it.
const KeyEntry* wait_for_key(MainLoop& loop) {
  for (;;) {
    int rows = 0, columns = 0;
    if (screen_size_wanted(&rows, &columns)) return nullptr;
    int shift = key_shift_state() & 0x0F;
    bool ctrl = shift & kShiftCtrl, alt = shift & kShiftAlt;
    int shifts = shift & (kShiftLeft | kShiftRight);
    if (ctrl && alt && shifts == (kShiftLeft | kShiftRight)) {
      // The lock keys of the about line cannot be read here; the four held keys do.
      if (key_bar_row != 10) draw_key_bar(10);
      wait_while_held();
      continue;
    }
    if (ctrl && shifts) {
      wait_while_held();
      continue;
    }
    if (shift) {
      if (loop.bar_plain) {
        draw_key_bar(ctrl ? 2 : alt ? 3 : 4);
        loop.bar_plain = false;
      }
    } else if (!loop.bar_plain) {
      draw_key_bar(0);
      loop.bar_plain = true;
      loop.label_refresh = true;
    }
    if (!input_ready()) {
      input_wait_for(kModifierPollMs);
      continue;
    }
    uint16_t key = read_main_key(shift);
    if (key == 0) continue;
    if (command_allowed(key) == 0) {
      win_show(main_window);
      continue;
    }
    const KeyEntry* entry = key_table_find(key);
    if (!entry) continue;
    loop.last_key = key;
    // A key taken while the plain row shows and nothing is held brings the F8 label
    // back in step, as letting go of a modifier does: a terminal that cannot report
    // held modifiers never shows another row, and a label kept still would go stale.
    if (shift == 0 && loop.bar_plain) loop.label_refresh = true;
    return entry;
  }
}

}  // namespace

bool view_sound(const MainLoop& loop, int32_t count) {
  if (loop.position < 0 || loop.position > count) return false;
  if ((loop.position == 0) != (count <= 0)) return false;
  if (record_view || loop.position == 0) return true;
  const int R = screen_geometry.rows;
  return browse_row >= 1 && browse_row <= R &&
         loop.position == loop.bottom - R + browse_row - 1;
}

int loop_area() { return current_area; }
int32_t loop_count() { return current_area >= 0 ? visible_count(current_area) : 0; }
int loop_rows() { return screen_geometry.rows; }

void view_from_top(MainLoop& loop) {
  loop.bottom = loop_rows() + 1;
  browse_row = loop.position > 0 ? loop.position : 1;
}

void put_current_last(MainLoop& loop) {
  loop.bottom = loop.position + 1;
  browse_row = loop_rows();
}

void highlight_current(MainLoop& loop, bool on) {
  if (!record_view && loop.position > 0) paint_browse_row(browse_row, on);
}

void view_setup(MainLoop& loop) {
  const ScreenGeometry& g = screen_geometry;
  if (record_view) {
    set_key_label(0, 4, "Browse");
    set_key_label(0, 3, "Edit  ");
    set_key_label(2, 5, nullptr);
    draw_plain_right_frame();
    draw_key_bar(0);
    return;
  }
  set_key_label(0, 4, "Record");
  set_key_label(2, 5, "GoToFd");
  draw_plain_right_frame();
  draw_horizontal_bar(loop_area(), &loop.thumbs);
  if (loop.position <= g.rows) view_from_top(loop);
  else put_current_last(loop);
  draw_browse_header(browse_offset);
  highlight_attr = static_cast<int16_t>(colour(kColourHighlight));
  draw_key_bar(0);
}

void show_screen_under(MainLoop& loop) {
  (void)loop;
  MainScreenSave saved;
  display_show_shell_screen(true);
  key_read();
  display_show_shell_screen(false);
  win_show(main_window);
  saved.restore();
  win_cursor(-1, -1);
}

int main_loop(int top, int left, int bottom, int right, const char* frame,
              std::string& table_name) {
  const int title_row = top;
  ++top;
  if (bottom - top < 3 || right - left < 3) return -1;
  screen_geometry.top = title_row;
  screen_geometry.left = left;
  screen_geometry.width = right - left;
  screen_geometry.rows = bottom - top - 3;
  open_windows(frame ? frame : kDoubleFrame);
  install_main_screen_hooks();
  show_configuration_notice();

  MainLoop loop;
  loop.table_name = &table_name;
  Next next = Next::kReopen;
  while (next != Next::kLeave) {
    if (next == Next::kReopen) {
      if (!open_table(loop)) break;
      next = Next::kRedraw;
    }
    // What the drawing reads may meet a failing disk; nothing else would tell of it.
    if (next == Next::kRedraw || next == Next::kStatus) failure_clear();
    if (next == Next::kRedraw) {
      // The rows and the status are read under one hold of the index's lock.
      ordered_reads_hold();
      redraw(loop);
      draw_loop_status(loop);
      ordered_reads_release(loop_area());
    } else if (next == Next::kStatus) {
      draw_loop_status(loop);
    }
    if (next == Next::kRedraw || next == Next::kStatus) {
      next = Next::kStatus;
      if (WorkArea* wa = table_area(loop_area()); wa && critical_error_report(wa->name, false))
        win_select(main_window);
      if (loop.append_pending) {
        next = run_append(loop);
        continue;
      }
    }
    // An index found damaged while the screen read it is reported once; the view is
    // then drawn again in the order that is left.
    if (report_new_index_damage(loop_area())) {
      next = Next::kRedraw;
      continue;
    }
    const KeyEntry* entry = wait_for_key(loop);
    if (!entry) {
      int rows = 0, columns = 0;
      if (screen_size_wanted(&rows, &columns))
        follow_screen_size(loop, frame ? frame : kDoubleFrame, rows, columns);
      next = Next::kRedraw;
      continue;
    }
    // Not under a hold of the index's lock: finding the record again may rebuild the
    // filter list, whose error box waits for a key.
    if (!follow_shown_record(loop, *entry)) {
      next = Next::kWait;
      continue;
    }
    if (entry->needs_records && loop_count() <= 0) {
      next = Next::kWait;
      continue;
    }
    // A command's message names only the reason of its own failure.
    failure_clear();
    // A table a failed pack, zap or insert left half done is finished before a command
    // that would change it; the command itself waits for the next key, so that it acts
    // on the records as they are then shown.
    if (command_refusal(loop.last_key, true, false) == 1 && !finish_unfinished_rewrite(loop_area())) {
      loop.position = 1;
      view_from_top(loop);
      next = Next::kRedraw;
      continue;
    }
    next = dispatch(loop, *entry);
    if (next == Next::kRedraw && !record_view && !loop.append_pending) settle_position(loop);
  }
  close_windows();
  return 0;
}

}  // namespace kovu
