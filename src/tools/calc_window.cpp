// The calculator's window and its loop (calc_run), and Alt-F3 on the main screen.
// See calculator.h.
//
// The window has no kit frame: its frame, dividers and the F1/F2/F3 boxes are drawn
// into it. The expression line is the form's only field, bound to a 51-character
// buffer that evaluation leaves upper-cased; the key that ends the form decides what
// happens next. F2 and F3 work on the record the area's record buffer holds when the
// calculator starts (Alt-F3 reads the main screen's current record into it first).
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/field.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"
#include "session/help_panel.h"
#include "session/session.h"
#include "structure/field_list.h"
#include "tools/calc_parser.h"
#include "tools/calculator.h"

namespace kovu {

namespace {

constexpr uint16_t kKeyF2 = function_key(2, 0), kKeyF3 = function_key(3, 0);
constexpr uint32_t kResultAttr = 0x30;

const char kTitle[] = " Math Calculator Kovu 1.93 ";
const char kDivider[] =
    "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6";
const char kBoxTops[] =
    "\xBA \xD6\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB7                             "
    "\xD6\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB7 \xBA";
const char kBoxLabels[] =
    "\xC8\xCD\xB9" "F2-Import" "\xCC\xCD\xCD\xCD\xCD\xCD\xCD F1 - Calc help "
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9" "F3-Export" "\xCC\xCD\xBC";
const char kBoxBottoms[] =
    "  \xD3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBD                             "
    "\xD3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBD";
const char kAloneBottom[] =
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD F1 - Calc help "
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";

struct Calculator {
  bool alone = true;
  int area = -1;
  int32_t recno = 0;
  int window = -1;
  char line[kCalcLineLength + 1];
  std::string result;  // the result line's text, unpadded
  long double last = 0;
  int last_error = 0;
  int exported = 0;
};

void set_line(Calculator& c, const std::string& text) {
  std::memset(c.line, ' ', kCalcLineLength);
  std::memcpy(c.line, text.data(), text.size() < kCalcLineLength ? text.size() : kCalcLineLength);
  c.line[kCalcLineLength] = '\0';
}

void draw(const Calculator& c) {
  draw_frame(kDoubleFrame, 1, 3, c.alone ? 5 : 7, 57);
  win_centre(1, kTitle);
  win_write(3, 3, kDivider);
  if (c.alone) {
    win_write(5, 3, kAloneBottom);
    return;
  }
  win_write(5, 3, kDivider);
  win_write(6, 3, kBoxTops);
  win_write(7, 3, kBoxLabels);
  win_write(8, 3, kBoxBottoms);
}

void show_result(const Calculator& c) {
  std::string padded = c.result;
  padded.resize(kCalcLineLength, ' ');
  win_write_attr(4, 5, padded.c_str(), kCalcLineLength, kResultAttr);
}

void fail(Calculator& c) {
  c.result = kCalcErrorText;
  c.last = 0;
  c.last_error = 1;
}

void evaluate(Calculator& c) {
  std::string text = text_trim(std::string_view(c.line, kCalcLineLength));
  if (text.empty()) {
    set_line(c, text);
    c.result.clear();
    return;
  }
  if (std::strchr("+-/*^", text[0])) text = calc_continuation_text(c.last) + text;
  // The line must be able to show the expression whose value it stands beside.
  if (text.size() > static_cast<size_t>(kCalcLineLength)) {
    fail(c);
    return;
  }
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  int error = 0;
  double value = calc_evaluate(buffer.data(), &error);
  set_line(c, buffer.data());
  if (error || value == DBL_MAX || value == -DBL_MAX) {
    fail(c);
    return;
  }
  std::string shown = calc_result_text(value);
  if (shown.size() > static_cast<size_t>(kCalcLineLength)) {
    fail(c);
    return;
  }
  c.result = shown;
  c.last = value;
  c.last_error = 0;
}

// The field picker of the calculator; the chosen field's index (from 0), or -1.
int pick(Calculator& c, const char* title) {
  if (c.recno > 0) table_go(c.area, c.recno);
  field_list_standard(title, kListCalculator);
  win_select(c.window);
  return field_list_chosen > 0 ? field_list_chosen - 1 : -1;
}

// F2: false when no field was picked (the line is then evaluated).
bool import_value(Calculator& c) {
  if (pick(c, " Import ") < 0) return false;
  std::string line(c.line, kCalcLineLength);
  line = text_trim_right(line);
  line += calc_number_text(field_list_value);
  if (line.size() > static_cast<size_t>(kCalcLineLength)) display_bell();
  else set_line(c, line);
  return true;
}

void export_refused(const Calculator& c, int rc) {
  switch (rc) {
    case kCalcTooLong:
      message_box(10, 15, 15, 60, colour(kColourError), " Error ",
                  "Number is too long for this field!");
      break;
    case kCalcReadOnly:
      message_box(10, 15, 15, 60, colour(kColourError), " Base marked READ-ONLY ",
                  "Operation failed");
      break;
    case kCalcDuplicateKey:
      message_box(10, 15, 15, 60, colour(kColourError), " Error ",
                  "Key already in a unique index");
      break;
    case kCalcNoRecord:
      message_box(10, 15, 15, 60, colour(kColourError), " Error ", "No record to write into");
      break;
    default:
      message_box(10, 15, 15, 60, colour(kColourError), " Error ",
                  with_failure_reason("Record not written").c_str());
      break;
  }
  win_select(c.window);
}

// F3: false when the line is to be evaluated instead.
bool export_value(Calculator& c) {
  int index = pick(c, " Export ");
  if (index < 0 || c.last_error || !std::isfinite(static_cast<double>(c.last))) return false;
  failure_clear();
  int rc = calc_export(c.area, c.recno, index, static_cast<double>(c.last));
  if (rc == kCalcExported) c.exported = 1;
  else export_refused(c, rc);
  return true;
}

}  // namespace

int calc_run() {
  Calculator c;
  WorkArea* wa = calculator_only ? nullptr : table_area(current_area);
  c.alone = wa == nullptr;
  if (!c.alone) {
    c.area = current_area;
    c.recno = wa->recno > 0 ? wa->recno : 0;
  }
  set_line(c, "");
  int previous = win_select(-1);
  c.window = win_open({.top = 8, .left = 10, .bottom = c.alone ? 14 : 17, .right = 70,
                       .attribute = colour(kColourCalculator), .keep_cursor = true,
                       .shadow = true});
  draw(c);
  const Zone with_table[] = {{14, 9, 16, 9, kKeyEsc, 0},
                             {16, 15, 24, 15, static_cast<int16_t>(kKeyF2), 0},
                             {33, 15, 46, 15, static_cast<int16_t>(kKeyF1), 0},
                             {56, 15, 64, 15, static_cast<int16_t>(kKeyF3), 0}};
  const Zone alone[] = {{14, 9, 16, 9, kKeyEsc, 0},
                        {33, 13, 46, 13, static_cast<int16_t>(kKeyF1), 0}};
  for (;;) {
    show_result(c);
    form_field_attr(colour(kColourDialogInput));
    field_add_text(2, 5, c.line);
    field_size(kCalcLineLength, kCalcLineLength);
    if (c.alone) field_zones(alone, 2);
    else field_zones(with_table, 4);
    int key = form_read();
    if (key == kKeyEsc) break;
    if (key == kKeyCtrlQ || key == kKeyCtrlW) continue;
    if (key == kKeyF1) {
      show_help(4);
      win_select(c.window);
      continue;
    }
    if (key == kKeyF2 || key == kKeyF3) {
      if (c.alone) continue;
      if (key == kKeyF2 ? import_value(c) : export_value(c)) continue;
    }
    evaluate(c);
  }
  win_close(c.window);
  win_select(previous);
  return c.exported;
}

void run_calculator(CommandCall& call) {
  // F2 and F3 work on the record the screen shows, which drawing other rows may have
  // moved out of the record buffer.
  if (call.recno > 0) table_go(current_area, call.recno);
  call.done = calc_run() != 0;
}

}  // namespace kovu
