// Create table and edit structure: the name, the question, the field list in mode 3
// or 5, the rows with blank names dropped, then the table made or the structure
// handed to change_structure. See create_table.h.
//
// A table with memo fields is made together with its memo file (engine/memo_create.h).
// A failed create reopens the table that was current before, so the main screen is
// never left without the table it had; both failures say why. Names are shown in the
// screen's code page (platform/cp866.h), and a name typed there is made in UTF-8.
#include "structure/create_table.h"

#include <string>

#include "base/text_routines.h"
#include "engine/memo_create.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/text_fit.h"
#include "platform/cp866.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "session/session.h"
#include "structure/change_structure.h"
#include "structure/field_list.h"
#include "structure/field_table.h"
#include "structure/name_prompt.h"

namespace kovu {

namespace {

void error_box(const char* title, const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourError), title, text.c_str());
}

const char kNoFields[] = "A table needs at least one field!";
constexpr int kQuestionCells = 53;  // the message line of a question

std::string edit_structure() {
  int area = current_area;
  if (!table_area(area)) return std::string();
  if (table_read_only(area)) {
    error_box(" Error ", "Table is read only!");
    return std::string();
  }
  if (field_table_fill(area) < 0) {
    error_box(" Error ",
              "Too many fields to edit: more than " + std::to_string(kMaxStructureFields) + "!");
    return std::string();
  }
  int rows = field_list_standard(" Edit structure ", kListEditStructure);
  if (rows < 0) return std::string();
  int count = field_table_remove_blank_rows(rows);
  if (count == 0) {
    error_box(" Error ", kNoFields);
    return std::string();
  }
  change_structure(count);
  return "OK";
}

}  // namespace

std::string create_table_path(const std::string& typed, std::string* shown) {
  std::string name = text_trim_right(typed, Blank::kSpaceOrNul);
  if (name.find_first_of("*?") != std::string::npos) return std::string();
  std::string file = last_component(name);
  size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  if (file.empty() || file == "." || file == "..") return std::string();
  file += extension_in_case_of(file, ".DBF");
  if (shown) *shown = file;
  return directory_of(name) + file;
}

std::string create_table(int kind) {
  if (kind == 3) return edit_structure();
  std::string typed;
  if (kind == 2) {
    bool cancelled = false;
    typed = ask_name_line(" Create database (.DBF) ", " Enter database name:", "", &cancelled);
    if (cancelled) return std::string();
    // Typed on the screen in its code page; the file system's names are UTF-8.
    typed = utf8_from_cp866(typed);
  } else {
    typed = table_path;
  }
  std::string shown;
  std::string path = create_table_path(typed, &shown);
  if (path.empty()) return std::string();
  // Overwriting loses the table's records and its memo file: Cancel is offered first,
  // as for every question that destroys data; a new table gets Ok first.
  const std::string screen_name = cp866_from_utf8(shown);
  const bool table_there = file_exists(resolve_name_case(path));
  std::string message =
      table_there
          ? fit_line_with_path("Base ", screen_name, " already create.~OVERWRITE ?", kQuestionCells)
          : fit_line_with_path("~CREATE base ", screen_name, " ?", kQuestionCells);
  if (ask_ok_cancel(11, 10, nullptr, message.c_str(), "", table_there ? 0 : 1) != 1)
    return std::string();

  field_table_reset();
  int rows = field_list_standard(" Input fields ", kListInputFields);
  if (rows <= 0) return std::string();
  int count = field_table_remove_blank_rows(rows);
  if (count == 0) {
    error_box(" Error ", kNoFields);
    return std::string();
  }
  // The question about the table covered its memo file; a memo file standing there on
  // its own is asked about in the same way before a memo field replaces it.
  const std::string memo_path = memo_dbt_path(path);
  if (!table_there && fields_have_memo(count, &field_table[1]) && file_exists(memo_path)) {
    std::string memo_message =
        "Memo " + cp866_from_utf8(last_component(memo_path)) + " already create.~OVERWRITE ?";
    if (ask_ok_cancel(11, 10, nullptr, memo_message.c_str(), "", 0) != 1) return std::string();
  }

  std::string previous;
  if (!create_mode && current_area >= 0) {
    if (WorkArea* wa = table_area(current_area)) {
      previous = wa->name;
      table_close(current_area);
    }
    current_area = -1;
  }
  int area = table_create_with_memo(path, count, &field_table[1], false);
  if (area < 0) {
    // Worded before the reopen, whose own failure would replace the reason.
    std::string failure = with_failure_reason(screen_name);
    if (!previous.empty()) {
      failure_clear();
      current_area = static_cast<int16_t>(table_open(previous));
    }
    std::string reopen_failure;
    if (current_area < 0 && !previous.empty())
      reopen_failure = with_failure_reason("Error opening " +
                                           cp866_from_utf8(last_component(previous)) + "!");
    error_box(" Error creating ", failure);
    if (!reopen_failure.empty()) error_box(" Error ", reopen_failure);
    return std::string();
  }
  current_area = static_cast<int16_t>(area);
  WorkArea* wa = table_area(area);
  std::string made = wa && wa->name ? wa->name : path;
  table_path = made;
  return made;
}

void run_create_table(CommandCall& call) {
  std::string created = create_table(2);
  if (created.empty()) return;
  call.done = true;
  call.new_table = true;
  call.table_name = created;
}

void run_edit_structure(CommandCall& call) {
  if (create_table(3) != "OK") return;
  call.done = true;
  call.new_table = true;
  call.table_name = table_path;
}

}  // namespace kovu
