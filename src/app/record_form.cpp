// The record edit form (F3, Ins, Ctrl-F4). No window of its own: the inputs lie on
// main_window over the values the view shows, bound to the bytes of the area's record
// buffer, so the form edits the record in place and a save is one table_write_record;
// a save of a stored record keeps what another program changed meanwhile in the fields
// not typed into here.
//
// Invariants: the record buffer holds the record being edited from the start of the
// form to the write; a form that does not save reads the record (or the blank buffer)
// again, so nothing typed stays behind. Only fields that start inside the visible part
// of the browse line get an input, and no input reaches past the data area.
#include "app/record_form.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/main_screen.h"
#include "commands/write_report.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "export/memo_view.h"
#include "kit/calendar.h"
#include "kit/dialogs.h"
#include "kit/field_input_setup.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/picture.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

constexpr uint32_t kMemoInputAttr = 0x1E;
constexpr uint16_t kKeyF2 = function_key(2, 0);

// The click zones every input gets: the F2 cell of the key bar saves, the close box
// gives the form up. They must outlive form_read, which keeps pointers to them.
Zone form_zones[2];

void set_zones() {
  const ScreenGeometry& g = screen_geometry;
  const int bar = g.top + g.rows + 4;
  form_zones[0] = Zone{static_cast<int16_t>(g.left + 8), static_cast<int16_t>(bar),
                       static_cast<int16_t>(g.left + 15), static_cast<int16_t>(bar),
                       static_cast<int16_t>(kKeyF2), 0};
  form_zones[1] = Zone{static_cast<int16_t>(g.left + 1), static_cast<int16_t>(g.top + 1),
                       static_cast<int16_t>(g.left + 3), static_cast<int16_t>(g.top + 1),
                       static_cast<int16_t>(kKeyEsc), 0};
}

// Writes text on an inner row of main_window, cut at the inner area's right edge
// (the window would carry the rest over to the next row).
void put_on_row(int row, int column, const char* text, uint32_t attr) {
  const int inner = screen_geometry.width - 1;
  int n = static_cast<int>(std::strlen(text));
  if (column < 0 || column >= inner) return;
  if (column + n > inner) n = inner - column;
  win_write_attr(row, column, text, n, attr);
}

std::string date_picture() { return record_date_picture(); }

uint32_t input_attr(char type) {
  return type == 'M' ? kMemoInputAttr : colour(kColourEditInput);
}

// The settings a field's input gets besides its place: the picture and calendar of a
// date, the viewer and bookkeeping of a memo, the zones.
void finish_input(int area, int index, int slot) {
  const FieldDesc& f = table_area(area)->fields[index];
  Field* input = field_get(slot);
  if (f.type == 'D' && input && input->type == 'D') {
    field_picture(record_date_picture());
    field_on_enter(date_field_enter, 1);
  }
  if (input && input->type == 'T') field_picture(record_datetime_picture());
  if (f.type == 'M') {
    int ordinal = memo_view_add(make_field_ref(area, index));
    field_on_enter(memo_view, memo_action_parameter(area, ordinal));
  }
  field_zones(form_zones, 2);
}

// The cells an input takes on the screen before any narrowing.
int input_width(int slot) {
  Field* f = field_get(slot);
  if (!f) return 0;
  if (f->type == 'D') return static_cast<int>(date_picture().size());
  if (f->type == 'T') return static_cast<int>(std::strlen(record_datetime_picture()));
  if (f->type == 'M') return 10;
  return f->width > 0 ? f->width : f->length;
}

// One input per field line of the record view, from the line at the top.
void add_record_view_inputs(int area, int first_shown) {
  const ScreenGeometry& g = screen_geometry;
  const int W = g.width;
  const int c = record_value_column;
  const int shown = shown_count(area);
  const std::string picture = date_picture();
  const int l = static_cast<int>(picture.size());
  for (int row = 0, i = first_shown; row <= g.rows && i < shown; ++row, ++i) {
    int index = shown_field(area, i + 1);
    if (index < 0) break;
    const FieldDesc& f = table_area(area)->fields[index];
    form_field_attr(input_attr(f.type));
    int slot = field_input_setup(row, c, make_field_ref(area, index));
    if (slot < 0) continue;
    finish_input(area, index, slot);
    if (f.type == 'D' && field_get(slot)->type == 'D') {
      // The expected form is written after the input as a reminder.
      const int room = W - (c + l);
      const uint32_t attr = colour(kColourMainWindow);
      if (room >= 3) put_on_row(row, c + l, "  *", attr);
      else if (room == 2) put_on_row(row, c + l, " ", attr);
      if (W >= 2 * l + c + 1) put_on_row(row, c + l + 1, picture.c_str(), attr);
    }
    int width = (W - 1) - c - 1;
    if (width > 0) field_size(0, width);
  }
}

// Inputs over the visible fields of the current browse row; a field cut by the left
// edge has none, and the last one is narrowed to end inside the data area.
void add_browse_inputs(int area) {
  const int W = screen_geometry.width;
  const int32_t left = browse_offset - W + 2;
  const int row = browse_row;
  int i = 1;
  while (i <= shown_field_count && shown_columns[static_cast<size_t>(i - 1)] < left) ++i;
  const int l = static_cast<int>(date_picture().size());
  for (; i <= shown_field_count; ++i) {
    int col = static_cast<int>(shown_columns[static_cast<size_t>(i - 1)] - left);
    if (col >= W - 1) break;
    int index = shown_field(area, i);
    if (index < 0) break;
    const FieldDesc& f = table_area(area)->fields[index];
    form_field_attr(input_attr(f.type));
    int slot = field_input_setup(row, col, make_field_ref(area, index));
    if (slot < 0) continue;
    finish_input(area, index, slot);
    // The displayed date is longer than the typed one: its last cell is cleared.
    if (f.type == 'D' && field_get(slot)->type == 'D' && col + l <= W - 2)
      put_on_row(row, col + l, " ", colour(kColourMainWindow));
    int width = input_width(slot);
    if (col + width - 1 > W - 2) field_size(0, W - 1 - col);
  }
}

// The table refused the write: say why, since the record typed is not kept.
void write_refused(int area, int rc) {
  if (table_read_only(area) == 1) {
    message_box(10, 15, 15, 60, colour(kColourError), " Base marked READ-ONLY ",
                "Operation failed");
  } else if (rc == kRecordDuplicateKey) {
    message_box(10, 15, 15, 60, colour(kColourError), " Error ",
                "Key already in a unique index");
  } else {
    // A wait given up, a full disk: the reason goes on the lines after.
    show_failure("Record not written");
  }
  win_select(main_window);
}

// What every form leaves behind: the plain key bar, the frame cells the form's close
// box and zones covered.
void restore_frame() {
  const ScreenGeometry& g = screen_geometry;
  draw_key_bar(0);
  if (mouse_present) scr_put(g.top + 1, g.left + 1, "\315\315\315", 3, colour(kColourMainWindow), 0);
  const int bottom = g.top + g.rows + 3;
  scr_put(bottom, g.left, "\310\315\315", 3, colour(kColourMainFrame), 0);
  scr_put(bottom, g.left + g.width - 2, "\315\315\274", 3, colour(kColourMainFrame), 0);
  win_select(main_window);
}

// Saves an edit of stored record `recno`. Another program may have changed the record
// while the form was open: under the record's lock it is read again, and every field
// the form left as it was read (and the delete flag) takes the stored value, so only
// what was typed here replaces what is stored.
int save_edit(int area, int32_t recno, const std::vector<unsigned char>& as_read) {
  TableRecordHold hold(area, recno);
  if (hold.result != kLockGranted)
    return hold.result == kLockGivenUp ? kRecordLockGivenUp : kRecordNotWritten;
  WorkArea* wa = table_area(area);
  const size_t length = wa->record_length;
  std::vector<unsigned char> typed(wa->record, wa->record + length);
  if (as_read.size() == length && table_go(area, recno) == kMoved) {
    wa = table_area(area);
    if (typed[0] != as_read[0]) wa->record[0] = typed[0];
    for (int i = 0; i < wa->field_count; ++i) {
      const FieldDesc& f = wa->fields[i];
      if (std::memcmp(typed.data() + f.offset, as_read.data() + f.offset, f.length) != 0)
        std::memcpy(wa->record + f.offset, typed.data() + f.offset, f.length);
    }
  } else {
    std::memcpy(table_area(area)->record, typed.data(), length);
  }
  return table_write_record(area, recno);
}

}  // namespace

int memo_action_parameter(int area, int ordinal) {
  WorkArea* wa = table_area(area);
  int kind = wa && (wa->header[0] == 0x83 || wa->header[0] == 0x8B) ? kMemoKindDbt : kMemoKindFpt;
  return kind + (ordinal & 0xFF);
}

int form_memo_count() { return memo_view_count(); }
int32_t form_memo_field(int ordinal) { return memo_view_field(ordinal); }
int32_t form_memo_record() { return memo_view_record(); }

int edit_record(int first_shown, int32_t position, int32_t recno_shown) {
  const ScreenGeometry& g = screen_geometry;
  const int area = current_area;
  if (!table_area(area) || !win_get(main_window)) return 1;
  const bool append = position <= 0;
  if (append && table_read_only(area) == 1) {
    // Nothing typed into a new record could be kept; say so before the typing.
    write_refused(area, -1);
    restore_frame();
    return 1;
  }
  if (append) {
    table_go(area, 0);
  } else if (recno_shown < 1 || table_go(area, recno_shown) != kMoved) {
    return 1;
  }
  const int32_t recno = append ? 0 : recno_shown;
  const WorkArea* read = table_area(area);
  const std::vector<unsigned char> as_read(read->record, read->record + read->record_length);

  win_select(main_window);
  const uint32_t window_attr = win_attr(-1);
  const uint32_t field_attr = win_get(main_window)->field_attr;
  if (mouse_present) scr_put(g.top + 1, g.left + 1, kCloseBox, 3, colour(kColourMainFrame), 0);
  cursor_shape(6, 7);
  set_zones();
  memo_view_forget();
  memo_view_set_record(append ? table_record_count(area) + 1 : recno, !append);

  if (record_view) {
    if (append) draw_record_view(area, first_shown);  // the blank record under the inputs
    add_record_view_inputs(area, first_shown);
  } else {
    paint_browse_row(browse_row, false);
    add_browse_inputs(area);
  }

  set_key_label(1, 5, memo_view_count() == 0 ? nullptr : "Mptred");
  draw_key_bar(1);
  win_select(main_window);
  const int key = form_read();
  win_select(main_window);
  win_attr(static_cast<int32_t>(window_attr));
  form_field_attr(field_attr);
  set_key_label(1, 5, nullptr);

  int result = 1;
  if (key == kKeyF2 || key == kKeyEnter) {
    int rc = append ? table_write_record(area, 0) : save_edit(area, recno, as_read);
    if (rc >= 0) result = 0;
    else write_refused(area, rc);
    // Stored all the same: typing it again would make it twice.
    if (rc == kRecordWrittenIndexStale) {
      show_index_set_aside(area, "Record written");
      win_select(main_window);
    }
  }
  if (result != 0) table_go(area, append ? 0 : recno);  // the record as stored

  if (!record_view) {
    // A new record's position is known only in record-number order; the loop redraws
    // every row after the form in any case.
    if (result == 0 && (!append || (filter_count < 0 && table_area(area)->order < 0))) {
      draw_browse_row(area, append ? visible_count(area) : position, browse_row, browse_offset);
      go_to_position(area, append ? visible_count(area) : position);
    }
    paint_browse_row(browse_row, true);
  }
  restore_frame();
  return result;
}

}  // namespace kovu
