// Keys, the emulated mouse driver and the form click reader. See input.h.
#include "kit/input.h"

#include <csignal>
#include <deque>

#include "kit/input_field.h"
#include "kit/screen.h"
#include "platform/code_pages.h"
#include "platform/cp866.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

struct QueuedKey {
  uint16_t key;
  char32_t character;
};
std::deque<QueuedKey> keys;
std::deque<InputEvent> mouse_reports;
bool characters_wanted = false;
char32_t last_character = 0;

struct MouseDriver {
  int buttons = 0;
  int presses = 0;
  int x = 0, y = 0;  // pixels
  int release_x = 0, release_y = 0;
  int press_modifiers = 0;
  bool check_pointer = false;
};
MouseDriver driver;
TerminationHook termination_hook = nullptr;

// Ctrl-C is the interrupt key, not a key: it sounds the bell and the program goes on,
// wherever it is (the main screen, a dialog, an input), and nothing reads it.
constexpr uint16_t kKeyCtrlC = 3;

// Moves what the display has into the queues, waiting up to timeout_ms for the first.
void pump(int timeout_ms) {
  InputEvent e;
  while (display_poll(&e, timeout_ms)) {
    if (e.kind == kInputKey && e.key == kKeyCtrlC) display_bell();
    else if (e.kind == kInputKey) keys.push_back({e.key, e.character});
    else if (e.kind == kInputMouse) mouse_reports.push_back(e);
    timeout_ms = 0;
  }
}

void apply(const InputEvent& e) {
  driver.x = e.col * 8;
  driver.y = e.row * 8;
  int bit = e.button == 0 ? 1 : e.button == 2 ? 2 : 4;
  if (e.action == kMousePress) {
    driver.buttons |= bit;
    if (bit == 1) {
      ++driver.presses;
      driver.press_modifiers = e.modifiers;
    }
  } else if (e.action == kMouseRelease) {
    // A release report may not say which button; it ends every held one.
    if (bit == 1 || (driver.buttons & 1)) {
      driver.release_x = driver.x;
      driver.release_y = driver.y;
    }
    driver.buttons = 0;
  }
}

// A character that code page 866 cannot hold is typed into nothing but an input that
// takes text in another code page; anywhere else it is refused with the bell at once,
// so that nothing waits for a key that no one reads.
void drop_unwanted_characters() {
  while (!characters_wanted && !keys.empty() && keys.front().key == kKeyCharacter) {
    keys.pop_front();
    display_bell();
  }
}

bool apply_next() {
  if (mouse_reports.empty()) return false;
  apply(mouse_reports.front());
  mouse_reports.pop_front();
  return true;
}

}  // namespace

void kit_set_termination_hook(TerminationHook hook) { termination_hook = hook; }

void kit_check_termination() {
  int sig = display_termination_pending();
  if (!sig) return;
  if (termination_hook) termination_hook();
  kit_shutdown();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);
}

int key_pressed() {
  kit_check_termination();
  pump(0);
  drop_unwanted_characters();
  return keys.empty() ? 0 : 1;
}

void key_accept_characters(bool accept) { characters_wanted = accept; }

int typed_text_byte(int key, bool table_text) {
  const int page = shown_text_page();
  if (table_text && page != kScreenCodePage) {
    char32_t c = key_character();
    if (!c) c = key < 0x80 ? static_cast<char32_t>(key) : cp866_to_unicode(static_cast<uint8_t>(key));
    return code_page_from_unicode(page, c);
  }
  if (key == kKeyCharacter) return -1;
  if (!form_companion_keys && cp1251_mode && table_text_page == kScreenCodePage) {
    if (key >= 0xE0 && key <= 0xEF) key += 0x10;
    else if (key >= 0x80 && key <= 0xAF) key += 0x40;
  }
  return key;
}

char32_t key_character() { return last_character; }

int key_waiting() { return key_pressed(); }

uint16_t key_read() {
  while (keys.empty()) {
    kit_check_termination();
    pump(-1);
    // Mouse reports that come while a key is awaited move the driver's state along.
    while (!mouse_reports.empty() && keys.empty()) apply_next();
    drop_unwanted_characters();
  }
  QueuedKey key = keys.front();
  keys.pop_front();
  last_character = key.character;
  return key.key;
}

int input_ready() {
  if (key_pressed()) return 1;
  if (!mouse_present) {
    mouse_reports.clear();
    return 0;
  }
  if (driver.buttons & 1) return 1;
  while (!mouse_reports.empty()) {
    bool press = mouse_reports.front().action == kMousePress && mouse_reports.front().button == 0;
    apply_next();
    if (press) return 1;
  }
  return 0;
}

void input_wait() {
  while (!input_ready()) {
    kit_check_termination();
    pump(-1);
  }
}

int input_wait_for(int timeout_ms) {
  if (input_ready()) return 1;
  kit_check_termination();
  pump(timeout_ms);
  return input_ready();
}

int mouse_press_modifiers() { return driver.press_modifiers; }

int mouse_reset() {
  driver.check_pointer = false;
  driver.presses = 0;
  return display_has_mouse() ? 0xFFFF : 0;
}

void mouse_show() {}
void mouse_hide() {}

int mouse_status(int* x, int* y) {
  pump(0);
  if (mouse_reports.empty() && driver.buttons) {
    kit_check_termination();
    pump(50);  // a button is held: wait a little for its next report instead of spinning
  }
  apply_next();
  if (x) *x = driver.x;
  if (y) *y = driver.y;
  return driver.buttons;
}

void mouse_move(int x, int y) {
  driver.x = x;
  driver.y = y;
}

void mouse_presses() { driver.presses = 0; }
int mouse_press_count() { return driver.presses; }

void mouse_release(int* x, int* y) {
  if (x) *x = driver.release_x;
  if (y) *y = driver.release_y;
}

void mouse_check_pointer() { driver.check_pointer = true; }
bool mouse_check_pointer_on() { return driver.check_pointer; }

int key_shift_state() { return display_shift_state(); }

int form_input(int current_field) {
  if (!mouse_present || key_waiting()) return key_read();
  int x, y;
  while (mouse_status(&x, &y) != 0) {
  }
  mouse_release(&x, &y);
  int row = y / 8, column = x / 8;
  mouse_presses();
  Window* w = win_get(current_window);
  if (w && field_pool.block) {
    for (int f = w->first_field; f >= 0;) {
      Field* field = pool_get<Field>(field_pool, f);
      if (!field) break;
      if (row == w->top + field->row && column >= w->left + field->col &&
          column <= w->left + field->col + field->width - 1)
        return -f;
      if (f == w->last_field) break;
      f = field->links.next;
    }
  }
  if (field_pool.block && current_field >= 0) {
    if (Field* field = pool_get<Field>(field_pool, current_field)) {
      for (int i = 0; i < field->zone_count && field->zones; ++i) {
        const Zone& z = field->zones[i];
        if (column >= z.x1 && column <= z.x2 && row >= z.y1 && row <= z.y2) return z.code;
      }
    }
  }
  return 666;
}

}  // namespace kovu
