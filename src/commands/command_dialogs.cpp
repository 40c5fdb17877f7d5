// The record commands' shared prompts. See command_dialogs.h.
#include "commands/command_dialogs.h"

#include <cstring>
#include <vector>

#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"
#include "session/session.h"

namespace kovu {

int dialog_open(int top, int left, int bottom, int right, const char* title) {
  uint32_t attr = colour(kColourDialogWindow);
  return win_open({.top = top, .left = left, .bottom = bottom, .right = right, .attribute = attr,
                   .frame = kDoubleFrame, .frame_attr = attr, .title = title,
                   .title_attr = attr, .shadow = true});
}

bool exclusive_or_say(int area) {
  LockResult rc = table_exclusive_begin(area);
  if (rc == kLockGranted) return true;
  std::string text = rc == kLockRefused ? std::string(kOpenElsewhereText)
                              : with_failure_reason("The table cannot be used exclusively");
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
  return false;
}

int ask_number(int top, int left, int bottom, int right, const char* title,
               const char* prompt, int32_t* value) {
  int window = dialog_open(top, left, bottom, right, title);
  win_write(1, 1, prompt);
  int32_t typed = *value;
  form_field_attr(colour(kColourDialogInput));
  field_add_long(1, static_cast<int>(std::strlen(prompt)) + 2, &typed);
  field_size(0, 10);
  int key = form_read();
  win_close(window);
  if (!form_accepted(key)) return 0;
  *value = typed;
  return 1;
}

int ask_number_pair(int top, int left, int bottom, int right, const char* title,
                    const char* first_prompt, const char* second_prompt, int32_t* first,
                    int32_t* second) {
  int window = dialog_open(top, left, bottom, right, title);
  win_write(1, 1, first_prompt);
  win_write(2, 1, second_prompt);
  int32_t a = *first, b = *second;
  int column = static_cast<int>(std::strlen(first_prompt)) + 2;
  form_field_attr(colour(kColourDialogInput));
  field_add_long(1, column, &a);
  field_size(0, 10);
  field_add_long(2, column, &b);
  field_size(0, 10);
  int key = form_read();
  win_close(window);
  if (!form_accepted(key)) return 0;
  *first = a;
  *second = b;
  return 1;
}

int ask_text(int top, int left, int bottom, int right, const char* title, const char* prompt,
             int length, int width, std::string* text) {
  int window = dialog_open(top, left, bottom, right, title);
  win_write(1, 1, prompt);
  std::vector<char> typed(static_cast<size_t>(length) + 1, ' ');
  std::memcpy(typed.data(), text->data(),
              text->size() < static_cast<size_t>(length) ? text->size() : static_cast<size_t>(length));
  typed[static_cast<size_t>(length)] = '\0';
  form_field_attr(colour(kColourDialogInput));
  field_add_text(2, 1, typed.data());
  field_size(length, width);
  int key = form_read();
  win_close(window);
  if (!form_accepted(key)) return 0;
  text->assign(typed.data(), static_cast<size_t>(length));
  return 1;
}

}  // namespace kovu
