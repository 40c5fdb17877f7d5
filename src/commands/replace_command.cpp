// Replace (Ctrl-F9) and Search & Replace (Shift-F9): one field set to a typed value
// in every record of a range, or only where the field holds a typed value.
//
// Ranges: "From first to last" is every record the screen shows; "From record to
// record" takes record numbers, brought inside the table (a start above the end
// changes nothing). While a filter is on only the records of the filter list within
// the range are visited, so a replace never reaches a record the user cannot see.
// Each record is read under its lock and written through the table layer (indexes
// follow); a record that cannot be read is skipped and never written back.
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_dialogs.h"
#include "commands/pick_field.h"
#include "commands/visible_positions.h"
#include "core/globals.h"
#include "core/main_commands.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/field_input_setup.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/window.h"

namespace kovu {

namespace {

constexpr int kWideInput = 35;

// Edits a copy of the current record's field in its own type's input; false on Esc.
bool ask_value(const char* title, const char* prompt, int index, std::string* value) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  const FieldDesc& f = wa->fields[index];
  std::string saved(reinterpret_cast<char*>(wa->record + f.offset), f.length);
  int window = dialog_open(10, 10, 14, 70, title);
  win_write(1, 1, prompt);
  table_select(area);
  form_field_attr(colour(kColourDialogInput));
  int column = static_cast<int>(std::strlen(prompt)) + 2;
  if (column + (f.length < kWideInput ? f.length : kWideInput) > 57) column = 1;
  int row = column == 1 ? 2 : 1;
  if (field_input_setup(row, column, make_field_ref(area, index)) >= 0 && f.length > kWideInput)
    field_size(0, kWideInput);
  if (f.type == 'D') win_write(row, column + 10, "DD/MMM/YY");
  int key = form_read();
  win_close(window);
  wa = table_area(area);
  value->assign(reinterpret_cast<char*>(wa->record + f.offset), f.length);
  std::memcpy(wa->record + f.offset, saved.data(), f.length);
  return form_accepted(key);
}

bool field_holds(const unsigned char* bytes, int length, const std::string& wanted) {
  if (wanted.empty()) {
    for (int i = 0; i < length; ++i)
      if (bytes[i] != ' ') return false;
    return true;
  }
  return static_cast<size_t>(length) >= wanted.size() &&
         memmem(bytes, static_cast<size_t>(length), wanted.data(), wanted.size()) != nullptr;
}

void replace_command(CommandCall& call, bool with_search) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return;
  int32_t current = table_recno(area);
  int number = pick_field(with_search ? " Select Field For Search & Replace: "
                                      : " Select Field For Replace: ");
  if (number < 1) return;
  const int index = number - 1;
  std::string name = table_area(area)->fields[index].name;
  int range = ask_two_way(10, 10, colour(kColourDialogWindow), " Action Range: ",
                          "   From first to last      From record to record");
  if (range == 0) return;
  int32_t count = table_record_count(area);
  int32_t first = 1, last = count;
  if (range == 2) {
    first = last = 0;
    if (!ask_number_pair(10, 15, 15, 65, " Replace (Search & Replace) records ",
                         " Enter start record number:", " Enter  end  record number:", &first,
                         &last))
      return;
  }
  if (current > 0) table_go(area, current);
  std::string wanted;
  if (with_search) {
    std::string title = " Search in field " + name + " ";
    if (!ask_value(title.c_str(), "Enter data to search for:", index, &wanted)) return;
    size_t end = wanted.find_last_not_of(' ');
    wanted = end == std::string::npos ? std::string() : wanted.substr(0, end + 1);
  }
  std::string replacement;
  std::string title = " Replace field <" + name + "> ";
  if (!ask_value(title.c_str(), " Enter string for replace: ", index, &replacement)) return;

  if (first < 1) first = 1;
  if (last > count) last = count;
  std::vector<int32_t> records;
  if (filter_count >= 0) {
    for (int32_t k = 1; k <= filter_count; ++k) {
      int32_t r = filter_list[static_cast<size_t>(k)];
      if (r >= first && r <= last) records.push_back(r);
    }
  }
  std::string work_title = " Replace (Search & Replace) field <" + name + "> ";
  int window = dialog_open(10, 15, 15, 65, work_title.c_str());
  ProgressBar bar = progress_bar(window, 3, 4, 41);
  Progress progress = progress_of(&bar);
  progress_show(&progress, 0, count > 0 ? count : 1);
  bool failed = false;
  auto visit = [&](int32_t r) {
    if (table_go(area, r) != 0) {
      failed = true;
      return;
    }
    WorkArea* w = table_area(area);
    const FieldDesc& f = w->fields[index];
    if (with_search && !field_holds(w->record + f.offset, f.length, wanted)) return;
    std::memcpy(w->record + f.offset, replacement.data(), f.length);
    if (table_write_record(area, r) != 0) failed = true;
  };
  if (filter_count >= 0) {
    for (size_t i = 0; i < records.size(); ++i) {
      visit(records[i]);
      progress_show(&progress, records[i], count);
      if (progress_stop_requested(&progress)) break;
    }
  } else {
    for (int32_t r = first; r <= last; ++r) {
      visit(r);
      progress_show(&progress, r, count);
      if (r < last && progress_stop_requested(&progress)) break;
    }
  }
  win_close(window);
  if (failed)
    message_box(10, 15, 15, 60, colour(kColourError), " Error ", "Some records not replaced");
  if (current > 0) table_go(area, current);
  call.done = true;
}

}  // namespace

void run_replace(CommandCall& call) { replace_command(call, false); }
void run_search_replace(CommandCall& call) { replace_command(call, true); }

}  // namespace kovu
