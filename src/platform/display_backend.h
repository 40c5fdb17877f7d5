// The device behind the emulated screen, as display.cpp drives it. Private to the
// platform layer: the terminal and the headless backends implement it.
#pragma once

#include <cstdint>

#include "platform/input_event.h"

namespace kovu {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual void flush(const uint8_t* cells, int rows, int columns) = 0;
  virtual bool poll(InputEvent* event, int timeout_ms) = 0;
  virtual void ring_bell() = 0;
  virtual bool has_mouse() = 0;
  virtual bool has_colours() { return true; }
  virtual uint8_t shift_state() = 0;
  virtual void suspend() {}
  virtual void resume() {}
  virtual void show_shell_screen(bool) {}
  virtual void invalidate() {}
  virtual void close() {}
  virtual bool is_terminal() { return false; }
};

// The terminal backend; nullptr when it cannot be set up. in_fd/out_fd < 0 mean the
// process's own standard input and output.
DisplayBackend* make_terminal_backend(int in_fd, int out_fd, const char* term, int* rows,
                                      int* columns);
// Resizes the emulated screen (contents kept where they fit).
void display_set_size(int rows, int columns);
// Set by the signal handlers.
void display_note_termination(int signal_number);

}  // namespace kovu
