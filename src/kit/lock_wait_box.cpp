// The lock-wait box. See lock_wait_box.h.
#include "kit/lock_wait_box.h"

#include <string>
#include <vector>

#include "kit/input.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr int kTop = 10, kLeft = 10, kBottom = 15, kRight = 69;
constexpr int kTextWidth = kRight - kLeft - 3;
constexpr int kTextRows = 3;

int box = -1;
int window_before = -1;

// The text in lines of at most kTextWidth characters, broken at blanks; a word longer
// than a line (a path) keeps its end, where the file's name is.
std::vector<std::string> wrapped(const std::string& text) {
  std::vector<std::string> lines(1);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.size() > static_cast<size_t>(kTextWidth))
      word = "..." + word.substr(word.size() - (kTextWidth - 3));
    std::string& line = lines.back();
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= static_cast<size_t>(kTextWidth)) {
      line += " " + word;
    } else {
      lines.push_back(word);
    }
  }
  if (lines.size() > static_cast<size_t>(kTextRows)) lines.resize(kTextRows);
  return lines;
}

void open_box(const char* what) {
  window_before = current_window;
  uint32_t attr = colour(kColourInformation);
  box = win_open({.top = kTop, .left = kLeft, .bottom = kBottom, .right = kRight, .attribute = attr,
                  .frame = kDoubleFrame, .frame_attr = attr, .title = " Waiting ",
                  .title_attr = attr, .shadow = true});
  std::vector<std::string> lines = wrapped(what);
  int first = lines.size() < static_cast<size_t>(kTextRows) ? 1 : 0;
  for (size_t i = 0; i < lines.size(); ++i) win_centre(first + static_cast<int>(i), lines[i].c_str());
  win_centre(kTextRows, "Esc gives up");
  display_flush();
}

void close_box() {
  win_close(box);
  box = -1;
  if (win_get(window_before)) win_select(window_before);
  display_flush();
}

}  // namespace

bool lock_wait_box(const char* what, int64_t waited_ms) {
  if (!what) {
    if (box >= 0) close_box();
    return false;
  }
  if (box < 0) {
    if (waited_ms < kLockBoxDelayMs) return true;
    open_box(what);
  }
  while (key_waiting()) {
    if (key_read() == kKeyEsc) return false;
  }
  return true;
}

}  // namespace kovu
