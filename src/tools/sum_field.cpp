// The sum tool. See sum_field.h.
//
// The total is shown with the field's decimals and every digit it has ("SUM ALL AMOUNT
// = 1234567.89"), where a six-digit "%g" would show 1.23457e+06. When the line does not
// fit the box it goes on two lines, the total alone on the second, so that no digit is
// cut away.
#include "tools/sum_field.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text_routines.h"
#include "engine/field_access.h"
#include "engine/field_sum.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/field.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"
#include "session/session.h"

namespace kovu {

namespace {

constexpr int kAnswerLength = 11;
constexpr int kBarCells = 41;
// The message box of the total spans columns 15 to 60; its text has 38 columns.
constexpr size_t kTotalBoxText = 60 - 15 - 7;

std::string trimmed_upper(const char* text, size_t n) {
  return text_upper(text_trim(std::string_view(text, n)));
}

// The field the user names; false after Esc.
bool ask_field(int field_count, std::string* answer) {
  char prompt[64];
  std::snprintf(prompt, sizeof prompt, " Enter name or number (1-%d) field:", field_count);
  int length = static_cast<int>(std::strlen(prompt));
  int w = length + 20;
  int left = (80 - w) / 2;
  int window = win_open({.top = 10, .left = left, .bottom = 14, .right = left + w,
                         .attribute = colour(kColourDialogWindow),
                         .keep_cursor = true, .shadow = true});
  cursor_shape(6, 7);
  draw_frame(kDoubleFrame, 1, 3, 3, w - 3);
  win_centre(1, " Sum Numeric or Float Field ");
  win_write(2, 4, prompt);
  char text[kAnswerLength + 1];
  std::memset(text, ' ', kAnswerLength);
  text[kAnswerLength] = '\0';
  const Zone close_box[] = {{static_cast<int16_t>(left + 4), 11, static_cast<int16_t>(left + 6),
                             11, kKeyEsc, 0}};
  form_field_attr(colour(kColourDialogInput));
  field_add_text(2, length + 5, text);
  field_size(kAnswerLength, kAnswerLength);
  field_zones(close_box, 1);
  int key = form_read();
  win_close(window);
  if (!form_accepted(key)) return false;
  *answer = trimmed_upper(text, kAnswerLength);
  return true;
}

void notice(int left, int right, const char* title, const std::string& text) {
  message_box(10, left, 15, right, colour(kColourError), title, text.c_str());
}

// The field index (from 0) the answer names, or -1 after saying why there is none.
int field_of(const std::string& answer, int field_count) {
  char first = answer.empty() ? '\0' : answer[0];
  if (std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-') {
    long long number = std::strtoll(answer.c_str(), nullptr, 10);
    if (number < 1 || number > field_count) {
      if (number > 2147483647LL) number = 2147483647LL;
      if (number < -2147483647LL) number = -2147483647LL;
      char text[64];
      std::snprintf(text, sizeof text, "Field number %lld is out of range!", number);
      notice(15, 60, nullptr, text);
      return -1;
    }
    return static_cast<int>(number) - 1;
  }
  FieldRef ref = field_by_name(answer.c_str());
  if (ref < 0) {
    notice(15, 60, nullptr, "Field name " + answer + " not found!");
    return -1;
  }
  return field_ref_index(ref);
}

void show_total(const char* name, const std::string& total) {
  std::string line = std::string("SUM ALL ") + name + " = " + total;
  if (line.size() > kTotalBoxText) line = std::string("SUM ALL ") + name + " =\n" + total;
  message_box(10, 15, 15, 60, colour(kColourInformation), " Sum field ", line.c_str());
}

}  // namespace

void sum_field() {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return;
  table_select(area);
  std::string answer;
  if (!ask_field(wa->field_count, &answer)) return;
  int index = field_of(answer, wa->field_count);
  if (index < 0) return;
  wa = table_area(area);
  const FieldDesc& f = wa->fields[index];
  if (f.type != 'N' && f.type != 'F') {
    notice(20, 65, " Error ", "This field is not numeric or float!");
    return;
  }
  char name[11];
  std::memcpy(name, f.name, sizeof name);
  name[10] = '\0';

  int window = win_open({.top = 8, .left = 15, .bottom = 14, .right = 65,
                         .attribute = colour(kColourProgress), .shadow = true});
  draw_frame(kDoubleFrame, 1, 3, 5, 47);
  win_centre(1, " Sum Field ");
  win_centre(2, name);
  win_repeat(4, 5, '\xB0', kBarCells);
  ProgressBar bar = progress_bar(window, 4, 5, kBarCells);
  Progress progress = progress_of(&bar);
  failure_clear();
  FieldSum sum;
  // The scan reads the file itself: the record buffer, and so the current record, is
  // left as it was.
  int rc = table_sum_field(area, index, &progress, &sum);
  win_close(window);
  if (rc == kSumStopped) return;
  if (rc != kSumDone) {
    notice(15, 60, " Error ", with_failure_reason("The table cannot be read"));
    return;
  }
  show_total(name, field_sum_text(sum));
}

void run_sum_field(CommandCall&) { sum_field(); }

}  // namespace kovu
