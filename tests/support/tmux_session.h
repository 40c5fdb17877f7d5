// A tmux server of its own for one end-to-end test: a detached 80 x 25 session running
// one shell command with TERM set, keys sent by name, the pane read back as text. The
// server is killed when the session object goes.
#pragma once

#include <string>

namespace kovu::testing {

class TmuxSession {
 public:
  // `term` is the TERM inside the pane (tmux's default-terminal too).
  TmuxSession(const std::string& command, const std::string& term);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  bool started() const { return started_; }
  void send_keys(const std::string& keys);  // tmux key names, separated by spaces
  std::string capture();
  // Waits (up to about 10 s) until the pane shows the text.
  bool wait_for_text(const std::string& text);

 private:
  std::string socket_;
  bool started_ = false;
};

// Waits (up to about 10 s) until the file holds the text.
bool wait_for_file_text(const std::string& path, const std::string& text);
// The program under test: $KOVU_BINARY (set by ctest), else the build's src/kovu.
std::string kovu_binary();
bool tmux_available();

}  // namespace kovu::testing
