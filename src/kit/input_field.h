// Input fields of a form: adding them to the current window, their settings, and how
// a field's bound variable becomes the edit text and goes back.
//
// Each adding operation attaches a field to the current window and returns its slot
// (-1 when the field pool cannot grow); the setters act on the field added last and do
// nothing after a failed add. Fields live until the end of the next `form_read` or
// until their window is released.
//
// Binding: 'C' a text of `length` characters (no terminator is written), 'D' a date as
// 8 characters CCYYMMDD, 'N' a numeric text of `length` characters, 'i' an int16_t,
// 'l' an int32_t, 'M' a memo's block number as 10 characters (the field shows the memo
// marker), 'T' a date and time as 14 characters CCYYMMDDhhmmss (14 blanks for none),
// typed under a date picture followed by the time's digits at "9" positions. A field
// with a codec binds bytes that are not text (field.h). The variable is written only
// when the cursor leaves the field. A memo field's on_enter runs when the cursor enters
// it with a memo there, and on Ctrl-PgDn whatever the memo holds (so that a first text
// can be written).
//
// Table text: a field marked with field_table_text shows its text in the code page of
// the table on the screen (screen.h, shown_text_page) and takes typed characters in that
// page; a character the page cannot hold is refused with the bell. Other fields are the
// program's own text, in code page 866.
//
// Typing: a field is fresh from the moment the cursor enters it until the first cursor
// movement, deletion or character taken. The first character typed into a fresh
// number or date ('N', 'D', 'i', 'l') replaces the whole value; Space blanks any
// fresh field. Codes below 32 are keys, never characters: the companion's editing
// keys (Ctrl-A, Ctrl-S, Ctrl-F, Ctrl-G, Ctrl-V, Ctrl-Y) work in the program's inputs
// too, the rest are ignored.
//
// The form-wide state persists for the whole run: `insert_mode` (0 overwrite),
// `beep_on_field_change` (a bell on every field change), `date_now_mode` (the calendar
// on entering a record's date field), `char_code_display` (the code of the character
// under the cursor shown on the main screen).
#pragma once

#include <cstdint>

#include "kit/field.h"

namespace kovu {

extern bool insert_mode;
extern bool beep_on_field_change;
extern bool date_now_mode;
extern bool char_code_display;
// The companion program's key set for form_read (its own keys, no Windows Cyrillic
// conversion, no Ctrl-D, Ctrl-E, F5 or F6; F9 switches a memo field).
extern bool form_companion_keys;

int field_add(int row, int column, void* variable, char type);
int field_add_text(int row, int column, char* variable);
int field_add_date(int row, int column, char* variable);
int field_add_int(int row, int column, int16_t* variable);
int field_add_long(int row, int column, int32_t* variable);
void form_field_attr(uint32_t attribute);
void field_picture(const char* picture);
void field_size(int length, int width);
void field_on_enter(FieldEnter function, int argument);
void field_on_leave(FieldLeave function);
// Marks the field as a table's text (see Table text above).
void field_table_text();
// The field edits its variable's bytes through `codec` (field.h).
void field_codec(const FieldCodec* codec, int32_t argument);
void field_zones(const Zone* zones, int count);
int form_beep(int flag);
// Edits the current window's fields; returns the key that ended the form (0 at once
// when the window has none). Releases the window's fields at the end.
int form_read();
// True when form_read's ending key accepts what was typed (Enter or Ctrl-W).
bool form_accepted(int key);
// Writes a field's value, formatted, at its position in its attribute.
void field_show(int field);

// The record of a field slot, or nullptr.
Field* field_get(int field);
// The slot of the field added last, -1 when the last add failed.
int field_last_added();

// What the program installs for the parts of a form that live above the kit.
// Ctrl-E: edits a byte as a bit pattern; returns the new byte, 0 for no change.
using BitmapEditor = int (*)(int value);
void form_set_bitmap_editor(BitmapEditor editor);
// The screen cell where the character-code display (F6) starts; row 23, column 62
// until the main screen says where its bottom frame line is.
void form_set_code_cell(int row, int column);

// Used by the form reader. The edit text has room for kEditCapacity characters.
// Settles length, width and decimals from the type, the picture and the variable.
void field_prepare(Field* field);
// The edit text of the field's value, `length` characters and a terminator.
// `memo_number`: a memo field edited as its block number (F5).
void field_format(Field* field, char* text, bool memo_number);
// The picture the field is edited with: its own, else its type's, else "".
void field_working_picture(const Field* field, bool memo_number, char* out);
// Stores the edit text into the variable. Returns 0, or -1 when a number does not fit
// the field or a date is typed only in part (the variable is then left as it was). A
// date whose text is as it was shown keeps its bytes; a year typed with two digits is
// completed by the century window (date_input.h).
int field_store_text(Field* field, const char* text, bool memo_number);
// field_store_text for a field with a codec (not a memo marker).
int store_through_codec(Field* field, const char* text);
// True when a memo field's block number is not 0.
bool field_memo_present(const Field* field);

}  // namespace kovu
