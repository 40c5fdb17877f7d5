// Keyboard and mouse as the dialogs and forms read them: key codes from the terminal,
// and an emulated mouse driver (button state, press counter, last release position,
// positions in pixels of 8 per cell) fed by the terminal's mouse reports.
//
// Ctrl-C is the interrupt key and never arrives as a key: it sounds the bell where it
// is typed and the program goes on. A typed character that code page 866 has no place
// for arrives only where an input asks for such characters (key_accept_characters);
// elsewhere it sounds the bell and is dropped.
//
// Keys have priority over clicks: a waiting routine reads a key when one is pending
// and looks at the mouse only when none is. Mouse reports are applied to the driver
// state one at a time, in order, so a quick click (press and release in one read) is
// still seen as a button that went down and came up.
#pragma once

#include <cstdint>

#include "kit/field.h"

namespace kovu {

uint16_t key_read();
// The character typed with the key last read (UTF-8 beyond ASCII), 0 when the key came
// otherwise (ASCII, a key code of its own, a scripted code page 866 byte).
char32_t key_character();
// While set, kKeyCharacter keys (characters code page 866 has no place for) are read
// like any other; while clear (the rule), they are dropped with the bell.
void key_accept_characters(bool accept);
// The byte a typed key (a byte code or kKeyCharacter) stores in text, -1 when it has
// none. A table's text takes the character in the page it is shown in; the program's
// own text, and a code page 866 table, take the code page 866 byte, turned into its
// Windows Cyrillic code while cp1251_mode is on (a table of code page 866 only, and
// not while the companion's keys are read).
int typed_text_byte(int key, bool table_text);
int key_waiting();
int key_pressed();
int input_ready();
// Waits until input_ready() would answer non-zero.
void input_wait();
// Waits up to timeout_ms for input; returns what input_ready() then answers.
int input_wait_for(int timeout_ms);

int mouse_reset();
void mouse_show();
void mouse_hide();
// Button bits (bit 0 left) and the pointer in pixels.
int mouse_status(int* x, int* y);
void mouse_move(int x, int y);
void mouse_presses();
// Left-button presses counted since the counter was last cleared.
int mouse_press_count();
void mouse_release(int* x, int* y);
void mouse_check_pointer();
// The modifier keys (shift-state bits) the terminal reported with the last press of
// the left button; a quick click is over before the held keys can be asked for.
int mouse_press_modifiers();
// True while the software "check" pointer is set (until the next mouse_reset).
bool mouse_check_pointer_on();

int form_input(int current_field);

// Modifier keys held (shift-state bits 1 right Shift, 2 left Shift, 4 Ctrl, 8 Alt).
int key_shift_state();

// What runs when SIGTERM or SIGHUP asks the program to end while it waits for input:
// the owner of the open tables closes them; then the terminal is restored and the
// program ends by that signal.
using TerminationHook = void (*)();
void kit_set_termination_hook(TerminationHook hook);
// Ends the program now if a termination signal is pending.
void kit_check_termination();

}  // namespace kovu
