// The save records command. See save_records.h.
#include "export/save_records.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "commands/command_dialogs.h"
#include "commands/filter_command.h"
#include "engine/table.h"
#include "export/record_walk.h"
#include "export/table_export.h"
#include "export/text_export.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/window.h"
#include "platform/cp866.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/key_codes.h"
#include "session/filter_list.h"
#include "session/session.h"
#include "session/view_state.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

constexpr int kNameLength = 255;
constexpr int kBarCells = 41;

void error_box(const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
}
void info_box(const std::string& title, const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourInformation), title.c_str(), text.c_str());
}

// An input line after a label, in a window of its own, shown until Enter or Esc ends
// it. The text typed, trailing blanks removed; *cancelled on Esc.
std::string ask_line(const char* title, const char* label, const std::string& start, int length,
                     int width, bool* cancelled) {
  *cancelled = false;
  std::vector<char> text(static_cast<size_t>(length) + 1, ' ');
  std::memcpy(text.data(), start.data(), std::min<size_t>(start.size(), static_cast<size_t>(length)));
  text[static_cast<size_t>(length)] = '\0';
  int window = dialog_open(10, 15, 14, 65, title);
  win_write(1, 1, label);
  const int column = 2 + static_cast<int>(std::strlen(label));
  int key = 0;
  for (;;) {
    win_select(window);
    form_field_attr(colour(kColourDialogInput));
    if (field_add_text(1, column, text.data()) < 0) {
      key = kKeyEsc;
      break;
    }
    field_size(length, width);
    key = form_read();
    if (key == kKeyEnter || key == kKeyEsc || key == 0) break;
  }
  win_close(window);
  if (key != kKeyEnter) {
    *cancelled = true;
    return std::string();
  }
  return text_trim_right(std::string_view(text.data(), static_cast<size_t>(length)),
                         Blank::kSpaceOrNul);
}

std::string file_name_shown(const std::string& path) { return cp866_from_utf8(last_component(path)); }

struct Choices {
  RecordChoice records;
  std::vector<int> fields;
  bool all_fields = true;
};

// The questions of steps 1 to 4; false when one was given up.
bool ask_choices(int area, Choices* c) {
  const int32_t count = table_record_count(area);
  int32_t start = 1, end = count < 0 ? 0 : count;
  do {
    if (!ask_number_pair(8, 15, 13, 65, " Save records ", " Enter start record number:",
                         " Enter  end  record number:", &start, &end))
      return false;
  } while (start < 1 || end < start);
  c->records.start = start;
  c->records.end = end;

  int32_t marked = first_marked_record(area, start, end);
  if (marked > 0) {
    int answer = ask_two_way(10, 10, colour(kColourInformation), " What records save? ",
                             "        All records             Marked records     ");
    if (answer == 0) return false;
    c->records.marked_only = answer == 2;
  }

  WorkArea* wa = table_area(area);
  c->fields.clear();
  if (shown_field_count < wa->field_count) {
    int answer = ask_two_way(10, 10, colour(kColourInformation),
                             " You have marked fields! What fields save? ",
                             "        All fields              Marked fields      ");
    if (answer == 0) return false;
    c->all_fields = answer == 1;
  }
  wa = table_area(area);
  for (int i = 0; i < wa->field_count; ++i)
    if (c->all_fields || field_marks[i + 1]) c->fields.push_back(i);

  if (filter_count >= 0) {
    int answer = ask_two_way(10, 10, colour(kColourInformation),
                             " Filter is ON. What records in range save? ",
                             "    Filtered records             All records       ");
    if (answer == 0) return false;
    if (answer == 1) {
      c->records.filtered_only = true;
      c->records.filter_records.assign(filter_list.begin() + 1,
                                       filter_list.begin() + 1 + filter_count);
    }
  }
  return true;
}

// Steps 5 and 6: the target's path and whether an existing one is added to (1) or
// replaced (2), 0 for a new file; false when given up.
bool ask_target(int area, bool to_text, std::string* path, int* existing) {
  const std::string table = table_area(area)->name;
  const char* extension = to_text ? ".TXT" : ".DBF";
  std::string base = last_component(table);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  const std::string default_name = base + extension_in_case_of(base, extension);
  bool cancelled = false;
  std::string typed = ask_line(to_text ? " Create text file (.TXT) " : " Create database (.DBF) ",
                               to_text ? " Enter text filename:" : " Enter database name:",
                               cp866_from_utf8(default_name), kNameLength, 14, &cancelled);
  if (cancelled) return false;
  // The name shows in the screen's code page; one left as it was keeps its spelling.
  typed = typed == cp866_from_utf8(default_name) ? default_name : utf8_from_cp866(typed);
  std::string name = last_component(typed);
  dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty() || name == ".") return false;
  *path = resolve_name_case(directory_of(table) + name + extension_in_case_of(name, extension));
  const std::string shown = file_name_shown(*path);
  *existing = 0;
  if (!file_exists(*path)) {
    std::string message = std::string(to_text ? "~CREATE file " : "~CREATE base ") + shown + " ?";
    return ask_ok_cancel(10, 10, nullptr, message.c_str(), "", 1) == 1;
  }
  std::string title = std::string(to_text ? " File " : " Base ") + shown + " already create! ";
  *existing = ask_two_way(10, 10, colour(kColourError), title.c_str(),
                          to_text ? "      Append to file?          Overwrite file?    "
                                  : "        Modify base?           Overwrite base?    ");
  return *existing != 0;
}

// The progress window of the copy.
struct ProgressWindow {
  int window = -1;
  ProgressBar bar{};
  Progress progress{};
  ProgressWindow(const std::string& target) {
    window = dialog_open(8, 15, 14, 65, " Save records ");
    std::string line = "to " + file_name_shown(target);
    win_centre(2, line.c_str());
    win_repeat(4, 4, '\260', kBarCells);
    bar = progress_bar(window, 4, 4, kBarCells);
    progress = progress_of(&bar);
  }
  ~ProgressWindow() { win_close(window); }
};

std::string written_text(const std::string& path, int32_t written) {
  return "Error writing " + file_name_shown(path) + "\n" + std::to_string(written) +
         (written == 1 ? " record" : " records") + " written";
}

void save_to_text(int area, const Choices& c, const std::string& path, bool append) {
  bool cancelled = false;
  std::string delimiter = ask_line(" Delimiter ", " Input delimiter:", "", 1, 1, &cancelled);
  if (cancelled) return;
  TextExport target;
  target.path = path;
  target.append = append;
  target.delimiter = delimiter;
  target.date_format = date_display_format;
  target.fields = c.fields;
  target.filter_line = c.records.filtered_only;
  target.filter_expression = filter_expression;
  int32_t written = 0;
  int rc;
  {
    ProgressWindow window(path);
    failure_clear();
    rc = export_text(area, c.records, target, &window.progress, &written);
  }
  if (rc == kExportOpenFailed || rc == kExportIsSource) {
    error_box(with_failure_reason(file_name_shown(path) + " cannot be opened\nno records written"));
  } else if (rc == kExportWriteFailed) {
    error_box(with_failure_reason(written_text(path, written)));
  } else if (rc == kExportReadFailed) {
    error_box(with_failure_reason("The table cannot be read\n" + std::to_string(written) +
                                  " records written"));
  } else if (rc == kExportStopped) {
    info_box(" Save records ", "Stopped: " + std::to_string(written) + " records written");
  }
}

void save_to_table(int area, const Choices& c, const std::string& path, int existing) {
  TableExport target;
  target.path = path;
  target.mode = existing == 0 ? kTargetNew : existing == 1 ? kTargetModify : kTargetOverwrite;
  target.fields = c.fields;
  target.all_fields = c.all_fields;
  TableExportOutcome outcome;
  int rc;
  {
    ProgressWindow window(path);
    failure_clear();
    rc = export_table(area, c.records, target, &window.progress, &outcome);
  }
  switch (rc) {
    case kExportIsSource:
      error_box(target.mode == kTargetModify ? "Error opening modifying base!" : "Error create base!");
      return;
    case kExportOpenFailed:
      error_box(with_failure_reason(target.mode == kTargetModify ? "Error opening modifying base!"
                                                                 : "Error create base!"));
      return;
    case kExportFieldsDiffer:
      error_box("Fields information not the same!");
      return;
    case kExportWriteFailed:
      error_box(with_failure_reason(written_text(path, outcome.written)));
      return;
    case kExportReadFailed:
      error_box(with_failure_reason("The table cannot be read\n" + std::to_string(outcome.written) +
                                    " records written"));
      return;
    case kExportStopped:
      info_box(" Save records ", "Stopped: " + std::to_string(outcome.written) + " records written");
      break;
    default:
      break;
  }
  if (outcome.unreadable_memos > 0) {
    error_box(std::to_string(outcome.unreadable_memos) + " memo texts could not be read\n" +
              "and were saved empty (first: record " + std::to_string(outcome.first_unreadable) + ")");
  }
}

}  // namespace

void save_records(bool to_text) {
  const int area = current_area;
  if (!table_area(area)) return;
  Choices c;
  if (!ask_choices(area, &c)) return;
  std::string path;
  int existing = 0;
  if (!ask_target(area, to_text, &path, &existing)) return;
  if (to_text) save_to_text(area, c, path, existing == 1);
  else save_to_table(area, c, path, existing);
  table_select(area);
}

void run_save_text(CommandCall&) { save_records(true); }
void run_save_table(CommandCall&) { save_records(false); }

}  // namespace kovu
