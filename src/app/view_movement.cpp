// Movement of the two views and the loop's own keys: record and field movement,
// browse rows and pages, the horizontal scroll, the view switch, deletion toggles,
// append and edit through the record form, the deletion-byte display, the code page
// and the terminal's own screen.
#include "app/main_loop_state.h"
#include "app/main_screen.h"
#include "app/record_form.h"
#include "app/record_marks.h"
#include "commands/write_report.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

int W() { return screen_geometry.width; }
int32_t left_edge() { return browse_offset - W() + 2; }

// Scrolls the browse data rows with their deletion markers by one line (+1 up).
void scroll_rows(int lines) {
  const ScreenGeometry& g = screen_geometry;
  scr_scroll(g.top + 3, g.left, g.top + g.rows + 2, g.left + g.width - 1, lines,
             colour(kColourMainWindow));
}

// Record view: the top line now shows shown field `first`.
int record_view_fields() { return shown_count(loop_area()); }

}  // namespace

Next key_up(MainLoop& loop, uint16_t) {
  if (record_view) {
    if (loop.first_shown <= 0) return Next::kWait;
    win_select(main_window);
    win_scroll(-1);
    --loop.first_shown;
    int row = 0;
    go_to_position(loop_area(), loop.position);
    draw_field_line(loop_area(), shown_field(loop_area(), loop.first_shown + 1) + 1, &row);
    return Next::kStatus;
  }
  if (loop.position <= 1) return Next::kWait;
  highlight_current(loop, false);
  if (browse_row >= 2) {
    --browse_row;
  } else {
    scroll_rows(-1);
    --loop.bottom;
    draw_browse_row(loop_area(), loop.position - 1, 1, browse_offset);
  }
  --loop.position;
  highlight_current(loop, true);
  return Next::kStatus;
}

Next key_down(MainLoop& loop, uint16_t) {
  const int R = loop_rows();
  if (record_view) {
    if (loop.first_shown + R + 1 >= record_view_fields()) return Next::kWait;
    win_select(main_window);
    win_scroll(1);
    ++loop.first_shown;
    int row = R;
    go_to_position(loop_area(), loop.position);
    draw_field_line(loop_area(), shown_field(loop_area(), loop.first_shown + R + 1) + 1, &row);
    return Next::kStatus;
  }
  if (loop.position >= loop_count()) return Next::kWait;
  highlight_current(loop, false);
  if (browse_row < R) {
    ++browse_row;
  } else if (loop.bottom <= loop_count()) {
    scroll_rows(1);
    draw_browse_row(loop_area(), loop.bottom, R, browse_offset);
    ++loop.bottom;
  }
  ++loop.position;
  highlight_current(loop, true);
  return Next::kStatus;
}

Next key_page_up(MainLoop& loop, uint16_t) {
  const int R = loop_rows();
  if (loop.position <= 1) return Next::kWait;
  if (record_view) {
    --loop.position;
    return Next::kRedraw;
  }
  highlight_current(loop, false);
  if (loop.position - R < 1) {
    loop.position = 1;
    view_from_top(loop);
  } else if (loop.position - R - browse_row < 1) {
    loop.position -= R;
    view_from_top(loop);
  } else {
    loop.position -= R;
    loop.bottom -= R;
  }
  return Next::kRedraw;
}

Next key_page_down(MainLoop& loop, uint16_t) {
  const int R = loop_rows();
  const int32_t n = loop_count();
  if (loop.position >= n) return Next::kWait;
  if (record_view) {
    ++loop.position;
    return Next::kRedraw;
  }
  highlight_current(loop, false);
  if (loop.position + R >= n) {
    loop.position = n;
    if (n < R) {
      view_from_top(loop);
    } else {
      loop.bottom = n + 1;
      browse_row = R;
    }
  } else if (loop.position - browse_row + 2 * R > n) {
    // The page after the next would not be full: show the last full page instead.
    loop.position += R;
    loop.bottom = n + 1;
    browse_row = R + loop.position - n;
  } else {
    loop.position += R;
    loop.bottom += R;
  }
  return Next::kRedraw;
}

Next key_first(MainLoop& loop, uint16_t key) {
  if (key == kKeyCtrlPgUp) loop.label_refresh = false;
  loop.position = loop_count() > 0 ? 1 : 0;
  if (!record_view) {
    loop.bottom = loop_rows() + 1;
    browse_row = 1;
  }
  return Next::kRedraw;
}

Next key_last(MainLoop& loop, uint16_t key) {
  const int R = loop_rows();
  if (key == kKeyCtrlPgDn) loop.label_refresh = false;
  const int32_t n = loop_count();
  loop.position = n;
  if (record_view) return Next::kRedraw;
  int extra = loop.append_pending ? 1 : 0;
  if (n < R) {
    loop.bottom = R + 1;
    browse_row = (n > 0 ? n : 1) + extra;
  } else {
    loop.bottom = n + 1 + extra;
    browse_row = R;
  }
  return Next::kRedraw;
}

void redraw_after_horizontal(MainLoop& loop) {
  draw_browse_header(browse_offset);
  if (loop.position == 0) {
    loop.bottom = loop_rows() + 1;
    browse_row = 1;
  } else {
    loop.bottom = loop.position + loop_rows() - browse_row + 1;
  }
}

Next key_home(MainLoop& loop, uint16_t) {
  if (record_view) {
    loop.first_shown = 0;
    return Next::kRedraw;
  }
  browse_offset = W() - 2;
  redraw_after_horizontal(loop);
  return Next::kRedraw;
}

Next key_end(MainLoop& loop, uint16_t) {
  if (record_view) {
    int shown = record_view_fields();
    if (shown > loop_rows() + 1) {
      loop.first_shown = shown - (loop_rows() + 1);
      loop.keep_first = true;
      return Next::kRedraw;
    }
    return Next::kWait;
  }
  if (virtual_line_length() > W() - 1) browse_offset = virtual_line_length() - 1;
  redraw_after_horizontal(loop);
  return Next::kRedraw;
}

Next key_right(MainLoop& loop, uint16_t) {
  if (record_view) return Next::kWait;
  int i = 1;
  while (i <= shown_field_count && shown_columns[static_cast<size_t>(i)] <= left_edge()) ++i;
  if (i < shown_field_count) browse_offset = W() + shown_columns[static_cast<size_t>(i)] - 2;
  else browse_offset = W() - 2;
  redraw_after_horizontal(loop);
  return Next::kRedraw;
}

Next key_left(MainLoop& loop, uint16_t) {
  if (record_view || shown_field_count < 1) return Next::kWait;
  if (browse_offset > W() - 2) {
    int i = shown_field_count - 1;
    while (i > 0 && shown_columns[static_cast<size_t>(i)] >= left_edge()) --i;
    browse_offset = W() + shown_columns[static_cast<size_t>(i)] - 2;
  } else {
    browse_offset = W() + shown_columns[static_cast<size_t>(shown_field_count - 1)] - 2;
  }
  redraw_after_horizontal(loop);
  return Next::kRedraw;
}

Next key_column_right(MainLoop& loop, uint16_t) {
  if (record_view || browse_offset >= virtual_line_length() - 1) return Next::kWait;
  ++browse_offset;
  int32_t top = loop.bottom - loop_rows();
  int32_t shown = loop_count() - top + 1;
  scroll_browse_column(loop_area(), 1, top, shown > loop_rows() ? loop_rows() : (shown < 0 ? 0 : shown));
  return Next::kStatus;
}

Next key_column_left(MainLoop& loop, uint16_t) {
  if (record_view || browse_offset <= W() - 2) return Next::kWait;
  --browse_offset;
  int32_t top = loop.bottom - loop_rows();
  int32_t shown = loop_count() - top + 1;
  scroll_browse_column(loop_area(), -1, top, shown > loop_rows() ? loop_rows() : (shown < 0 ? 0 : shown));
  return Next::kStatus;
}

Next key_switch_view(MainLoop& loop, uint16_t) {
  const ScreenGeometry& g = screen_geometry;
  win_select(main_window);
  win_clear(0);
  record_view = record_view ? 0 : 1;
  if (record_view) {
    for (int r = g.top + 3; r <= g.top + g.rows + 2; ++r)
      scr_put(r, g.left, "\272", 1, colour(kColourMainFrame), 0);
    for (int c = g.left + 3; c <= g.left + g.width - 3; ++c)
      scr_put(g.top + g.rows + 3, c, "\315", 1, colour(kColourMainFrame), 0);
    loop.first_shown = 0;
  }
  view_setup(loop);
  return Next::kRedraw;
}

Next key_toggle_mark(MainLoop& loop, uint16_t key) {
  // The record shown as current, by its number: another record may stand at its
  // position by now.
  const int32_t recno = loop.shown.recno;
  if (loop.position < 1 || recno < 1 || table_go(loop_area(), recno) != kMoved) return Next::kWait;
  bool marked = record_is_deleted(loop_area()) == 1;
  MarkResult rc = marked ? record_recall(loop_area(), recno) : record_mark(loop_area(), recno);
  if (rc == kMarkLockGivenUp) {
    show_failure("Mark not written");
    win_select(main_window);
  }
  if (rc == kMarkFailed) show_failure("Record not written");
  if (rc == kMarkWrittenIndexStale) {
    // The flag is stored; the index that could not follow no longer orders the view.
    show_index_set_aside(loop_area(), "Mark written");
    return Next::kRedraw;
  }
  bool now = record_is_deleted(loop_area()) == 1;
  if (full_width() && rc == 0) {
    win_select(bar_window);
    win_write_attr(0, key_label_column(8), now ? "UnDel " : "Delete", 6,
                   colour(kColourKeyBar));
    win_select(main_window);
  }
  if (!record_view) draw_deletion_marker(browse_row, now);
  if (record_view || key == kKeyDel) return Next::kStatus;
  key_down(loop, kKeyDown);
  return Next::kStatus;
}

Next key_leave(MainLoop&, uint16_t) { return Next::kLeave; }

Next run_append(MainLoop& loop) {
  loop.append_pending = false;
  // The position, not the record number, comes back: with a filter or an index the
  // two differ.
  const int32_t remembered = loop.position;
  const int32_t before = loop_count();
  loop.position = before + 1;
  table_go(loop_area(), 0);  // a blank record buffer for the new record
  bool saved = edit_record(loop.first_shown, 0, 0) == 0;
  if (saved) {
    loop.position = loop_count();
  } else {
    loop.position = remembered;
    if (!record_view && before + 1 <= loop_rows()) clear_browse_row(static_cast<int>(before + 1));
  }
  if (!record_view) {
    int32_t n = loop_count();
    if (n < loop_rows()) {
      loop.bottom = loop_rows() + 1;
      browse_row = loop.position > 0 ? loop.position : 1;
    } else if (loop.position == n) {
      loop.bottom = n + 1;
      browse_row = loop_rows();
    } else {
      loop.bottom = loop.position + 1;
      browse_row = loop_rows();
    }
  } else {
    loop.keep_first = true;
  }
  return Next::kRedraw;
}

Next key_append(MainLoop& loop, uint16_t) {
  if (record_view) return run_append(loop);
  // Browse view: the row below the last one is the new record's, and the form opens
  // once the view shows it.
  loop.label_refresh = false;
  loop.append_pending = true;
  key_last(loop, kKeyEnd);
  return Next::kRedraw;
}

Next key_edit(MainLoop& loop, uint16_t) {
  bool was_empty = loop.position == 0;
  bool saved = edit_record(loop.first_shown, loop.position, loop.shown.recno) == 0;
  if (saved && was_empty && loop_count() > 0) loop.position = 1;
  if (record_view) loop.keep_first = true;
  else if (loop_count() <= loop_rows()) view_from_top(loop);
  return Next::kRedraw;
}

Next key_byte_display(MainLoop& loop, uint16_t) {
  loop.byte_display = !loop.byte_display;
  return Next::kStatus;
}

Next key_code_page(MainLoop& loop, uint16_t) {
  (void)loop;
  cp1251_mode = cp1251_mode ? 0 : 1;
  if (!record_view) draw_browse_header(browse_offset);
  return Next::kRedraw;
}

Next key_dos_screen(MainLoop& loop, uint16_t) {
  show_screen_under(loop);
  return Next::kStatus;
}

}  // namespace kovu
