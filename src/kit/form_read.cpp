// The form reader: edits the current window's fields one at a time and returns the key
// that ended the form. See input_field.h.
//
// Each call keeps its own edit text and picture copy, so a form read inside another
// (the bitmap editor on Ctrl-E, the calendar's date window inside a field's on_enter)
// leaves the outer field's text as it was. A field's record is looked up again by its
// slot after every call-out, since a nested form may make the field pool move.
//
// The variable of the field being left is always written, whatever key left it; the
// checks that may keep the cursor in the field (on_leave, a valid date, a number that
// fits) run unless the key gives the form up.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/date_convert.h"
#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/picture.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr uint16_t kKeyCtrlA = 1, kKeyCtrlB = 2, kKeyCtrlF = 6, kKeyCtrlG = 7,
                   kKeyCtrlS = 19, kKeyCtrlV = 22, kKeyCtrlY = 25, kKeyCtrlZ = 26;
constexpr uint16_t kKeyF2 = function_key(2, 0), kKeyF3 = function_key(3, 0),
                   kKeyF5 = function_key(5, 0), kKeyF6 = function_key(6, 0),
                   kKeyF9 = function_key(9, 0);
constexpr int kCodeCells = 16;  // "Hex 0xE4 Dec 228"

BitmapEditor bitmap_editor = nullptr;
int code_row = 23, code_col = 62;

// The cells under the character-code display while it is shown.
struct CodeDisplay {
  bool shown = false;
  int row = 0, col = 0;
  uint8_t under[scr_saved_bytes(kCodeCells)];
};
CodeDisplay code_display;

void code_display_draw(unsigned char c) {
  if (!code_display.shown) {
    code_display.row = code_row;
    code_display.col = code_col;
    scr_save(code_row, code_col, 1, kCodeCells, code_display.under);
    code_display.shown = true;
  }
  char hex[8], dec[8], line[32];
  std::snprintf(hex, sizeof hex, "x%02X", c);
  std::snprintf(dec, sizeof dec, "%03d", c);
  std::snprintf(line, sizeof line, "Hex 0%s Dec %s", hex, dec);
  scr_put(code_display.row, code_display.col, line, static_cast<int>(std::strlen(line)), 15, 0);
}

void code_display_remove() {
  if (!code_display.shown) return;
  scr_restore(code_display.row, code_display.col, 1, kCodeCells, code_display.under);
  code_display.shown = false;
}

enum class Move { kNone, kTo, kEnd };

struct FormState {
  int window = -1;
  uint32_t window_attr = 7;
  int first = -1, last = -1;
  int field = -1;
  char text[kEditCapacity];
  char picture[kEditCapacity];
  int p = 0, offset = 0;
  bool fresh = true;
  bool first_pass = true;
  bool memo_number = false;
};

EditLine line_of(FormState& s, const Field* f) {
  int length = s.memo_number ? 10 : f->length;
  return edit_line(s.text, length, s.picture, f->type, s.memo_number ? 0 : f->decimals);
}

void enter(FormState& s, bool first_pass) {
  Field* f = field_get(s.field);
  s.p = 0;
  s.offset = 0;
  s.fresh = true;
  s.first_pass = first_pass;
  field_format(f, s.text, s.memo_number);
  field_working_picture(f, s.memo_number, s.picture);
}

int next_field(const FormState& s, int field) {
  return field == s.last ? -1 : pool_links(field_pool, field)->next;
}
int prev_field(const FormState& s, int field) {
  return field == s.first ? -1 : pool_links(field_pool, field)->prev;
}

void bell() { display_bell(); }

bool gives_up(int key) {
  return key == kKeyEsc || key == kKeyCtrlQ || key == kKeyF1 || key == kKeyF2 || key == kKeyF3;
}
// F2 saves in the forms that have it, so a date that cannot be stored is refused then
// too; only keys that abandon the form skip the check.
bool skips_value_checks(int key) { return gives_up(key) && key != kKeyF2; }

bool ends_form(int key) {
  return key == kKeyF1 || key == kKeyF2 || key == kKeyF3 || key == kKeyCtrlW ||
         key == kKeyCtrlQ || key == kKeyEsc;
}

// Editing keys of the program's reader; true when the key was one.
bool program_editing_key(FormState& s, EditLine& line, int key) {
  switch (key) {
    case kKeyHome: s.p = 0; break;
    case kKeyEnd: s.p = edit_end_position(line); break;
    case kKeyRight: {
      int n = edit_next_input(line, s.p);
      if (n >= 0) s.p = n;
      break;
    }
    case kKeyLeft: {
      int n = edit_prev_input(line, s.p);
      if (n >= 0) s.p = n;
      break;
    }
    case kKeyBackspace: {
      // At the first input position there is nothing before the cursor to take away.
      int n = edit_prev_input(line, s.p);
      if (n >= 0) {
        s.p = n;
        edit_delete(line, s.p);
      }
      break;
    }
    case kKeyDel: edit_delete(line, s.p); break;
    case kKeyIns:
      insert_mode = !insert_mode;
      cursor_shape(insert_mode ? 4 : 6, 7);
      return true;
    // The companion's editing keys do the same here (Ctrl-D excepted, which is the
    // date input switch), so that every input of both programs knows them.
    case kKeyCtrlA: return program_editing_key(s, line, kKeyHome);
    case kKeyCtrlS: return program_editing_key(s, line, kKeyLeft);
    case kKeyCtrlF: return program_editing_key(s, line, kKeyEnd);
    case kKeyCtrlG: return program_editing_key(s, line, kKeyDel);
    case kKeyCtrlV: return program_editing_key(s, line, kKeyIns);
    case kKeyCtrlY: edit_blank_run(line, s.p); break;
    case kKeyCtrlD:
      date_now_mode = !date_now_mode;
      message_box(10, 15, 15, 60, colour(kColourInformation), " Enhanced DATE Input",
                  date_now_mode ? "Now is ON!" : "Now is OFF!");
      win_select(s.window);
      return true;
    default: return false;
  }
  s.fresh = false;
  return true;
}

bool companion_editing_key(FormState& s, EditLine& line, int key) {
  switch (key) {
    case kKeyCtrlA: return program_editing_key(s, line, kKeyHome);
    case kKeyCtrlD: return program_editing_key(s, line, kKeyRight);
    case kKeyCtrlF: return program_editing_key(s, line, kKeyEnd);
    case kKeyCtrlS: return program_editing_key(s, line, kKeyLeft);
    case kKeyCtrlG: return program_editing_key(s, line, kKeyDel);
    case kKeyCtrlV: return program_editing_key(s, line, kKeyIns);
    case kKeyCtrlY:
      edit_blank_run(line, s.p);
      s.fresh = false;
      return true;
    case kKeyHome: case kKeyEnd: case kKeyRight: case kKeyLeft: case kKeyBackspace:
    case kKeyDel: case kKeyIns:
      return program_editing_key(s, line, key);
    default: return false;
  }
}

// Control codes are keys, never characters: one that no editing or command key takes
// (Ctrl-C, a Ctrl key the terminal passes on) is ignored rather than stored as the
// glyph its code has on the screen.
bool is_typed(int key) { return key >= 32 && key <= 255; }

// A fresh number or date is typed anew: the first character replaces the whole value
// (77 typed over 35 is 77, not 775), as Space blanks it.
bool retyped_when_fresh(const Field* f, bool memo_number) {
  return !memo_number && (f->type == 'N' || f->type == 'D' || f->type == 'i' || f->type == 'l' ||
                          f->type == 'T');
}

// Types the first character of a fresh number or date over a blanked text; a character
// the picture refuses leaves the text as it was. True when it was taken.
bool retype(FormState& s, EditLine& line, int key) {
  char saved[kEditCapacity];
  std::memcpy(saved, s.text, static_cast<size_t>(line.length));
  int p = s.p;
  edit_blank(line);
  if (edit_type(line, &s.p, key, insert_mode != 0)) {
    s.offset = 0;
    return true;
  }
  std::memcpy(s.text, saved, static_cast<size_t>(line.length));
  s.p = p;
  return false;
}

// The largest number a numeric input holds, as its text ("99.99" for 5 places with 2
// decimals).
std::string largest_number(int length, int decimals) {
  if (decimals <= 0) return std::string(static_cast<size_t>(length), '9');
  int integer_places = length - decimals - 1;
  if (integer_places < 0) integer_places = 0;
  return std::string(static_cast<size_t>(integer_places), '9') + "." +
         std::string(static_cast<size_t>(decimals), '9');
}

// Says why the cursor stays in a numeric input: its number does not fit the places.
void number_refused(FormState& s, const Field* f) {
  int length = s.memo_number ? 10 : f->length;
  int decimals = s.memo_number ? 0 : f->decimals;
  std::string text = "The number does not fit the field:\nat most " +
                     largest_number(length, decimals);
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
  win_select(s.window);
}

// Switches a memo field between its marker and its block number; the text edited so
// far is stored first, and the field is entered afresh (on_enter is not run again).
void memo_switch(FormState& s) {
  Field* f = field_get(s.field);
  if (f->type != 'M') return;
  field_store_text(f, s.text, s.memo_number);
  s.memo_number = !s.memo_number;
  enter(s, false);
}

// Ctrl-PgDn on a memo field opens its viewer even when the memo is empty (entering the
// field opens it only for a memo that has text), so that a first text can be written.
void memo_open(FormState& s) {
  Field* f = field_get(s.field);
  if (f->type != 'M' || !f->on_enter || s.memo_number) return;
  f->on_enter(s.field, s.text, f->on_enter_arg);
  win_select(s.window);
  s.p = 0;
}

// Command keys: where the cursor goes, or whether the form ends.
Move program_command(FormState& s, int key, int* target) {
  switch (key) {
    case kKeyTab: case kKeyDown:
      *target = next_field(s, s.field);
      if (*target < 0) *target = s.first;
      return Move::kTo;
    case kKeyEnter:
      *target = next_field(s, s.field);
      return *target < 0 ? Move::kEnd : Move::kTo;
    case kKeyShiftTab: case kKeyUp:
      *target = prev_field(s, s.field);
      if (*target < 0) *target = s.last;
      return Move::kTo;
    case kKeyCtrlHome: *target = s.first; return Move::kTo;
    case kKeyCtrlEnd: *target = s.last; return Move::kTo;
    case kKeyCtrlE:
      if (bitmap_editor && edit_is_writable(line_of(s, field_get(s.field)), s.p)) {
        int value = bitmap_editor(static_cast<unsigned char>(s.text[s.p]));
        if (value != 0) s.text[s.p] = static_cast<char>(value);
        win_select(s.window);
      }
      return Move::kNone;
    case kKeyF5: memo_switch(s); return Move::kNone;
    case kKeyCtrlPgDn: memo_open(s); return Move::kNone;
    case kKeyF6:
      char_code_display = !char_code_display;
      if (!char_code_display) {
        code_display_remove();
        win_select(s.window);
      }
      return Move::kNone;
    default: return ends_form(key) ? Move::kEnd : Move::kNone;
  }
}

Move companion_command(FormState& s, int key, int* target) {
  switch (key) {
    case kKeyTab:
      *target = next_field(s, s.field);
      if (*target < 0) *target = s.first;
      return Move::kTo;
    case kKeyEnter:
      *target = next_field(s, s.field);
      return *target < 0 ? Move::kEnd : Move::kTo;
    case kKeyDown: case kKeyCtrlB:
      *target = next_field(s, s.field);
      return *target < 0 ? Move::kNone : Move::kTo;
    case kKeyUp: case kKeyShiftTab: case kKeyCtrlZ:
      *target = prev_field(s, s.field);
      return *target < 0 ? Move::kNone : Move::kTo;
    case kKeyCtrlHome: *target = s.first; return Move::kTo;
    case kKeyCtrlEnd: *target = s.last; return Move::kTo;
    case kKeyF9: memo_switch(s); return Move::kNone;
    default: return ends_form(key) ? Move::kEnd : Move::kNone;
  }
}

// Leaves the current field: stores its text and runs the checks. False when the
// cursor stays in the field.
bool leave(FormState& s, int key) {
  if (beep_on_field_change) bell();
  win_attr(static_cast<int32_t>(s.window_attr));
  Field* f = field_get(s.field);
  int stored = field_store_text(f, s.text, s.memo_number);
  if (!gives_up(key) && f->on_leave) {
    int keep = f->on_leave(s.field);
    win_select(s.window);
    if (keep) return false;
    f = field_get(s.field);
  }
  if (!skips_value_checks(key)) {
    if (stored != 0 || (f->type == 'D' && f->value &&
                        date_to_julian(static_cast<const char*>(f->value), nullptr) == -1)) {
      bell();
      // A number that does not fit says so; a date, or a date and time, only rings.
      if (stored != 0 && f->type != 'D' && f->type != 'T') number_refused(s, f);
      return false;
    }
  }
  s.memo_number = false;
  field_show(s.field);
  return true;
}

// One pass of showing the field: cursor off literals, the line scrolled so the
// cursor shows, and the cursor placed.
void show_line(FormState& s) {
  Field* f = field_get(s.field);
  win_attr(static_cast<int32_t>(f->attr));
  EditLine line = line_of(s, f);
  if (s.p >= line.length) s.p = line.length - 1;
  if (s.p < 0) s.p = 0;
  while (s.p < line.length && picture_is_literal(edit_code_at(line, s.p))) {
    s.text[s.p] = s.picture[s.p];
    ++s.p;
  }
  if (s.p >= line.length) {
    int back = edit_prev_input(line, line.length);
    s.p = back >= 0 ? back : line.length - 1;
  }
  int width = f->width < line.length ? f->width : line.length;
  if (s.p >= s.offset + width) s.offset = s.p - width + 1;
  if (s.p < s.offset) s.offset = s.p;
  if (f->table_text) win_write_text(f->row, f->col, s.text + s.offset, width);
  else win_write_n(f->row, f->col, s.text + s.offset, width);
  win_cursor(f->row, f->col + s.p - s.offset);
}

}  // namespace

void form_set_bitmap_editor(BitmapEditor editor) { bitmap_editor = editor; }

void form_set_code_cell(int row, int column) {
  code_row = row;
  code_col = column;
}

bool form_accepted(int key) { return key == kKeyEnter || key == kKeyCtrlW; }

int form_read() {
  FormState s;
  s.window = current_window;
  Window* w = win_get(s.window);
  if (!w || w->first_field < 0 || !field_pool.block) return 0;
  win_show(s.window);
  s.window_attr = win_attr(-1);
  w = win_get(s.window);
  s.first = w->first_field;
  s.last = w->last_field;
  for (int f = s.first; f >= 0; f = next_field(s, f)) field_prepare(field_get(f));
  for (int f = s.first; f >= 0; f = next_field(s, f)) field_show(f);

  s.field = s.first;
  enter(s, true);
  int key = 0;
  for (;;) {
    show_line(s);
    Field* f = field_get(s.field);
    if (s.first_pass) {
      s.first_pass = false;
      if (f->on_enter && (f->type != 'M' || field_memo_present(f))) {
        f->on_enter(s.field, s.text, f->on_enter_arg);
        win_select(s.window);
        s.p = 0;
        continue;
      }
    }
    if (char_code_display && !form_companion_keys)
      code_display_draw(static_cast<unsigned char>(s.text[s.p]));

    key_accept_characters(true);
    input_wait();
    key = form_input(s.field);
    key_accept_characters(false);
    if (key == 666) continue;
    Move move = Move::kNone;
    int target = -1;
    if (key <= 0) {
      move = Move::kTo;
      target = -key;
    } else {
      f = field_get(s.field);
      if (is_typed(key) || key == kKeyCharacter) {
        key = typed_text_byte(key, f->table_text != 0);
        if (key < 0) {
          bell();
          continue;
        }
      }
      EditLine line = line_of(s, f);
      if (edit_code_at(line, s.p) == '!') key = upper_ascii(key);
      if (key == kKeySpace && s.fresh) {
        edit_blank(line);
        s.offset = 0;
        s.p = 0;
        s.fresh = false;
        continue;
      }
      bool editing = form_companion_keys ? companion_editing_key(s, line, key)
                                         : program_editing_key(s, line, key);
      if (editing) continue;
      if (is_typed(key)) {
        bool taken = s.fresh && retyped_when_fresh(f, s.memo_number)
                         ? retype(s, line, key)
                         : edit_type(line, &s.p, key, insert_mode != 0) != 0;
        if (taken) s.fresh = false;
        else bell();
        continue;
      }
      move = form_companion_keys ? companion_command(s, key, &target)
                                 : program_command(s, key, &target);
    }
    if (move == Move::kNone) continue;
    if (!leave(s, key)) continue;
    if (move == Move::kEnd) break;
    s.field = target;
    enter(s, true);
  }

  code_display_remove();
  w = win_get(s.window);
  if (w && w->first_field >= 0) {
    pool_free_chain(field_pool, w->first_field);
    w->first_field = w->last_field = -1;
  }
  win_select(s.window);
  win_attr(static_cast<int32_t>(s.window_attr));
  win_cursor(-1, -1);
  return key;
}

}  // namespace kovu
