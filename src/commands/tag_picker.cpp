// The tag list of Ctrl-F10. See tag_picker.h.
#include "commands/tag_picker.h"

#include <algorithm>

#include "kit/input.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr int kTop = 6, kLeft = 8, kRight = 71, kMostRows = 12;

}  // namespace

std::string tag_row_text(const std::string& name, const std::string& expression,
                         const std::string& filter, bool unique, bool descending) {
  std::string row = name;
  row.resize(std::max<size_t>(row.size() + 1, 11), ' ');
  row += expression;
  if (!filter.empty()) row += "  FOR " + filter;
  if (unique) row += "  UNIQUE";
  if (descending) row += "  DESCENDING";
  return row;
}

int pick_tag(const std::string& title, const std::vector<std::string>& rows) {
  if (rows.empty()) return -1;
  const int count = static_cast<int>(rows.size());
  const int shown = std::min(count, kMostRows);
  const uint32_t attr = colour(kColourDialogWindow);
  const uint32_t chosen_attr = colour(kColourDialogInput);
  int window = win_open({.top = kTop, .left = kLeft, .bottom = kTop + shown + 1, .right = kRight,
                         .attribute = attr, .frame = kDoubleFrame, .frame_attr = attr,
                         .title = title.c_str(), .title_attr = attr, .shadow = true});
  const int width = kRight - kLeft - 1;
  int chosen = 0, first = 0;
  int result = -1;
  for (;;) {
    if (chosen < first) first = chosen;
    if (chosen >= first + shown) first = chosen - shown + 1;
    win_select(window);
    for (int i = 0; i < shown; ++i) {
      std::string text = " " + rows[static_cast<size_t>(first + i)];
      text.resize(static_cast<size_t>(width), ' ');
      win_write_attr(i, 0, text.c_str(), width, first + i == chosen ? chosen_attr : attr);
    }
    display_flush();
    uint16_t key = key_read();
    if (key == kKeyEnter) {
      result = chosen;
      break;
    }
    if (key == kKeyEsc) break;
    if (key == kKeyUp && chosen > 0) --chosen;
    else if (key == kKeyDown && chosen + 1 < count) ++chosen;
    else if (key == kKeyHome) chosen = 0;
    else if (key == kKeyEnd) chosen = count - 1;
    else if (key == kKeyPgUp) chosen = std::max(0, chosen - shown);
    else if (key == kKeyPgDn) chosen = std::min(count - 1, chosen + shown);
  }
  win_close(window);
  return result;
}

}  // namespace kovu
