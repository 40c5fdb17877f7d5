// The file-name prompt. See name_prompt.h.
#include "structure/name_prompt.h"

#include <cstring>

#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/key_codes.h"

namespace kovu {

std::string ask_name_line(const char* title, const char* label, const std::string& start,
                          bool* cancelled) {
  if (cancelled) *cancelled = false;
  char text[kNameInputLength];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text, start.data(), start.size() < sizeof text ? start.size() : sizeof text);
  uint32_t attr = colour(kColourDialogWindow);
  int window = win_open({.top = 8, .left = 10, .bottom = 12, .right = 70, .attribute = attr,
                         .frame = kDoubleFrame, .frame_attr = attr, .title = title,
                         .title_attr = attr, .keep_cursor = true, .shadow = true});
  if (window < 0) {
    if (cancelled) *cancelled = true;
    return std::string();
  }
  win_write(1, 1, label);
  int column = 1 + static_cast<int>(std::strlen(label)) + 1;
  Window* w = win_get(window);
  int width = (w ? w->width : 59) - column - 1;
  if (width > 30) width = 30;
  if (width < 1) width = 1;
  int key = 0;
  for (;;) {
    win_select(window);
    form_field_attr(colour(kColourDialogInput));
    if (field_add_text(1, column, text) < 0) {
      key = kKeyEsc;
      break;
    }
    field_size(kNameInputLength, width);
    key = form_read();
    if (key == kKeyEnter || key == kKeyEsc || key == 0) break;
  }
  win_close(window);
  if (key != kKeyEnter) {
    if (cancelled) *cancelled = true;
    return std::string();
  }
  int n = kNameInputLength;
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return std::string(text, static_cast<size_t>(n));
}

}  // namespace kovu
