// Index or Reindex (F6) and Open Index / close all (Ctrl-F10).
//
// F6 works on a file in the table's own directory: an index that opens is rebuilt, a
// missing one is created from a key expression after a confirmation. Ctrl-F10 opens
// an index named relative to the current directory while none is open, and closes
// every open index otherwise. Whatever the outcome, the engine's controlling index is
// what the main screen follows: the opened or created index, or record-number order
// after a failed open, create or rebuild and after closing.
//
// Building and rebuilding take the table's whole-file lock, which the engine leaves
// held; it is given back here, also after a failure, so that other programs are not
// shut out of the table. A rebuild over a file another program has open is refused
// before anything is touched, and said so.
//
// F6 offers to create a file only when there is no file of that name: an index that is
// there but cannot be used here (another program's, whose keys this program computes
// otherwise, or one that is not an index at all) is refused with the reason and left as
// it is; a damaged one is rebuilt. Every failure names its reason on the lines after
// the message.
#include "commands/index_command.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "commands/write_report.h"
#include "commands/tag_picker.h"
#include "engine/cdx.h"
#include "engine/expr.h"
#include "engine/index_order.h"
#include "engine/structural_cdx.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/key_codes.h"
#include "session/filter_list.h"
#include "session/ordered_positions.h"
#include "session/session.h"

namespace kovu {

namespace {

constexpr int kNameLength = 12;
constexpr int kExpressionLength = 80;
constexpr int kExpressionShown = 20;

// ".ntx", or ".NTX" for a name written in capitals, so that the file keeps the look
// of the name it was made from.
std::string ntx_extension_for(const std::string& name) {
  bool upper = false, lower = false;
  for (char c : name) {
    upper = upper || (c >= 'A' && c <= 'Z');
    lower = lower || (c >= 'a' && c <= 'z');
  }
  return upper && !lower ? ".NTX" : ".ntx";
}

// A dialog of one input line like every prompt of the record commands: the frame on
// the window's rectangle with the title on it, the label on the first line inside and
// the input after it.
int open_line_dialog(int top, int left, int bottom, int right, uint32_t colour,
                     const char* title, const char* label) {
  int window = win_open({.top = top, .left = left, .bottom = bottom, .right = right,
                         .attribute = colour, .frame = kDoubleFrame,
                         .frame_attr = colour, .title = title, .title_attr = colour,
                         .shadow = true});
  win_write(1, 1, label);
  return window;
}

// Reads `length` characters into `text` (blank at first) shown `width` wide after the
// label; returns the key that ended the form.
int read_line(const char* label, char* text, int length, int width) {
  std::memset(text, ' ', static_cast<size_t>(length));
  text[length] = '\0';
  form_field_attr(colour(kColourDialogInput));
  field_add_text(1, static_cast<int>(std::strlen(label)) + 2, text);
  field_size(length, width);
  return form_read();
}

// Replaces the label line of a line dialog with a notice of work under way and shows
// it at once: the work that follows may take a while.
void show_notice(int window, const char* text) {
  win_select(window);
  Window* w = win_get(window);
  if (w) win_repeat(1, 0, ' ', w->width);
  win_centre(1, text);
  display_flush();
}

// The refusal for another program's exclusive use is a one-line text too long for the
// box: it gets a wider one, centred, rather than being broken. A text with a reason is
// broken into lines.
void result_box(uint32_t attr, const char* title, const std::string& text) {
  message_box_fitted(attr, title, text, MessageFit::kWidenOneLine);
}

// True when the last open failed because another program holds the file exclusively.
bool exclusive_elsewhere_noted() { return failure_reason() == kExclusiveElsewhereText; }

// Makes the main screen's table the engine's current area; false when none is open.
bool select_main_table() {
  if (!table_area(current_area)) return false;
  table_select(current_area);
  return true;
}

// The controlling index after an open, create or close: the handle, or record-number
// order for -1. The walk through the old order is forgotten either way.
void set_order(int handle) {
  order_select(handle);
  ordered_positions_forget();
}

// True when the typed name asks for a compound index: its extension is ".cdx", or it
// has none and names no NTX file but a CDX file. *path is then that file.
bool compound_index_named(const std::string& typed, const std::string& ntx_name, std::string* path) {
  std::string name = text_trim(typed, Blank::kSpaceTabOrNul);
  size_t file_start = name.rfind('/');
  file_start = file_start == std::string::npos ? 0 : file_start + 1;
  size_t dot = name.find('.', file_start);
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string candidate = resolve_name_case(base + extension_in_case_of(base, ".cdx"));
  if (dot != std::string::npos) {
    if (!names_equal_ignoring_case(name.substr(dot), ".cdx")) return false;
    *path = candidate;
    return true;
  }
  if (file_exists(resolve_name_case(ntx_name)) || !file_exists(candidate)) return false;
  *path = candidate;
  return true;
}

// The CDX files of the area other than its structural one: those Ctrl-F10 opened.
std::vector<int> opened_compound_files(int area) {
  std::vector<int> files = cdx_files_of(area);
  const int structural = structural_cdx_file(area);
  files.erase(std::remove(files.begin(), files.end(), structural), files.end());
  return files;
}

// Ctrl-F10 on a CDX file: opened (or found open), a tag chosen, and that tag in charge.
void open_compound_index(const std::string& path) {
  table_select(current_area);
  int file = cdx_find(path);
  CdxFile* open = cdx_file(file);
  const bool opened_here = !open || open->area != current_area;
  if (opened_here) {
    failure_clear();
    file = cdx_open(path);
    table_select(current_area);
    if (file < 0) {
      result_box(colour(kColourError), nullptr,
                 exclusive_elsewhere_noted() ? std::string(kExclusiveElsewhereText)
                                             : with_failure_reason("Index not found"));
      return;
    }
    if (!table_read_only(current_area)) {
      for (int i = 0; i < cdx_tag_count(file); ++i) {
        int tag = cdx_tag(file, i);
        if (cdx_tag_evaluable(tag)) continue;
        std::string text = "The tag " + cdx_tag_spec(tag).name + " of " + last_component(path) +
                           " has a key or condition\nthat cannot be computed here:\nthe index would go wrong with the first write.";
        cdx_close(file);
        table_select(current_area);
        result_box(colour(kColourError), nullptr, text);
        return;
      }
    }
  }
  std::vector<std::string> rows;
  for (int i = 0; i < cdx_tag_count(file); ++i) {
    CdxTagSpec spec = cdx_tag_spec(cdx_tag(file, i));
    rows.push_back(tag_row_text(spec.name, spec.expression, spec.filter, spec.unique, spec.descending));
  }
  int chosen = pick_tag(" Tags of " + last_component(path) + " ", rows);
  if (chosen < 0) {
    if (opened_here) cdx_close(file);
    table_select(current_area);
    return;
  }
  set_order(order_of_cdx_tag(cdx_tag(file, chosen)));
  result_box(colour(kColourInformation), nullptr, "Index file sucessesfuly opened!");
  filter_rebuild();
}

// F6 on an index that opened (or opened damaged, for its rebuild): rebuilt. Returns
// the result text.
//
// A rebuild that fails leaves the old file as it was, but that file is stale or
// damaged (or could not take the table's records), so the index is closed rather than
// left to order the screen and to take the keys of later writes. One refused because
// another program has the file open touched nothing: the index stays open and in
// charge.
std::string reindex_opened(int window, int handle, bool* error) {
  show_notice(window, "Reindex in process!Wait, please...");
  int rc = ntx_reindex(handle);
  std::string result = with_failure_reason("Error in reindex process!");
  table_unlock(current_area, -1);
  table_select(current_area);
  if (rc == kLockRefused) {
    // Nothing was touched: the index stays open and in charge.
    *error = true;
    set_order(handle);
    return kOpenElsewhereText;
  }
  if (rc != 0) {
    ntx_close(handle);
    table_select(current_area);
    set_order(-1);
    return result;
  }
  set_order(handle);
  filter_rebuild();
  return "Reindex sucessesfuly completed";
}

// F6 on a missing index: asks for the key expression and builds the index. Returns
// the result text, "" for none; *error is set for a text in the error colour.
std::string create_missing(const std::string& path, uint32_t dialog_colour, bool* error) {
  static const char kLabel[] = " Enter expression:";
  int window = open_line_dialog(11, 15, 15, 65, dialog_colour, " Create Index ", kLabel);
  char text[kExpressionLength + 1];
  int key = read_line(kLabel, text, kExpressionLength, kExpressionShown);
  std::string result;
  if (key != kKeyEsc) {
    std::string expression = text_upper(text_trim(text, Blank::kSpaceTabOrNul));
    unsigned char* compiled = nullptr;
    if (expression.empty() || expr_compile(expression.c_str(), &compiled) < 0) {
      *error = true;
      result = "Invalid expression";
    } else {
      expr_free(compiled);
      show_notice(window, "Index file is been created");
      int handle = ntx_create(path, expression, false, false);
      std::string failed = with_failure_reason("Error creating index file!");
      table_unlock(current_area, -1);
      table_select(current_area);
      set_order(handle);
      if (handle == -2) {
        *error = true;
        result = kOpenElsewhereText;
      } else if (handle < 0) {
        result = failed;
      } else {
        filter_rebuild();
        result = "Index file sucessesfuly created!";
      }
    }
  }
  win_close(window);
  return result;
}

}  // namespace

IndexFileName index_file_for_update(const std::string& typed, const std::string& table_path) {
  std::string name = typed;
  size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  name = text_trim_right(name, Blank::kSpaceTabOrNul);
  IndexFileName result;
  // A name that begins with a blank names no file the user can see.
  if (name.empty() || name[0] == ' ' || name[0] == '\t') return result;
  result.short_name = name + ntx_extension_for(name);
  result.path = directory_of(table_path) + result.short_name;
  return result;
}

std::string index_file_to_open(const std::string& typed) {
  std::string name = text_trim(typed, Blank::kSpaceTabOrNul);
  if (name.empty()) return name;
  size_t file_start = name.rfind('/');
  file_start = file_start == std::string::npos ? 0 : file_start + 1;
  size_t dot = name.find('.', file_start);
  if (dot != std::string::npos) name.erase(dot);
  return name + ntx_extension_for(name.substr(file_start));
}

std::vector<int> open_indexes(int area) {
  std::vector<int> list;
  WorkArea* wa = table_area(area);
  if (!wa) return list;
  for (int s = wa->first_index; s >= 0;) {
    IndexHandle* ix = ntx_handle(s);
    if (!ix || list.size() > 4096) break;
    list.push_back(s);
    s = ix->links.prev;
  }
  return list;
}

void index_or_reindex(int row, int column, uint32_t dialog_colour) {
  if (!select_main_table()) return;
  static const char kLabel[] = " Enter index filename to update:";
  int window = open_line_dialog(row, column, row + 4, column + 60, dialog_colour,
                                  " Index or Reindex (.NTX) ", kLabel);
  char typed[kNameLength + 1];
  int key = read_line(kLabel, typed, kNameLength, kNameLength);
  WorkArea* wa = table_area(current_area);
  IndexFileName file = index_file_for_update(typed, wa ? wa->name : table_path);
  if (key == kKeyEsc || typed[0] == ' ' || file.path.empty()) {
    win_close(window);
    return;
  }
  std::string result;
  bool error = false;
  NtxOpenProblem problem = kNtxOpened;
  // The file is replaced by the rebuild: it is checked only for what decides whether it
  // may be rebuilt here, not walked.
  int handle = ntx_open_to_rebuild(file.path, &problem);
  if (handle >= 0) {
    result = reindex_opened(window, handle, &error);
  } else if (exclusive_elsewhere_noted()) {
    // The file is there, held by another program: nothing to create over it.
    set_order(-1);
    error = true;
    result = kExclusiveElsewhereText;
  } else if (problem == kNtxNoFile) {
    set_order(-1);
    std::string question = "File not found.~CREATE " + text_upper(file.short_name) + "?";
    if (ask_ok_cancel(10, 10, nullptr, question.c_str(), "", 0) == 1)
      result = create_missing(file.path, dialog_colour, &error);
  } else {
    // There is a file, but not one this program may rebuild: it stays as it is.
    result = with_failure_reason("Error in reindex process!");
    set_order(-1);
  }
  win_close(window);
  if (!result.empty()) result_box(error ? colour(kColourError) : dialog_colour, nullptr, result);
}

void open_or_close_index() {
  if (!select_main_table()) return;
  const bool compound_in_charge = order_is_cdx(table_area(current_area)->order);
  if (open_indexes(current_area).empty() && !compound_in_charge &&
      opened_compound_files(current_area).empty()) {
    static const char kLabel[] = " Enter index filename :";
    int window = open_line_dialog(8, 10, 12, 70, colour(kColourDialogWindow),
                                    " Open Index (.NTX) ", kLabel);
    char typed[kNameLength + 1];
    int key = read_line(kLabel, typed, kNameLength, kNameLength);
    win_close(window);
    std::string name = index_file_to_open(typed);
    if (key == kKeyEsc || name.empty()) return;
    std::string compound;
    if (compound_index_named(typed, name, &compound)) {
      open_compound_index(compound);
      return;
    }
    table_select(current_area);
    NtxOpenProblem problem = kNtxOpened;
    int handle = ntx_open(name, &problem);
    std::string failed =
        problem == kNtxNoFile ? std::string("Index not found") : with_failure_reason("Index not found");
    if (problem == kNtxDamaged) failed += "\nRebuild it with F6";
    set_order(handle);
    if (handle < 0) {
      result_box(colour(kColourError), nullptr,
                 exclusive_elsewhere_noted() ? std::string(kExclusiveElsewhereText) : failed);
    } else {
      result_box(colour(kColourInformation), nullptr, "Index file sucessesfuly opened!");
    }
  } else {
    int rc = ntx_close_all(current_area);
    table_select(current_area);
    set_order(-1);
    for (int file : opened_compound_files(current_area))
      if (cdx_close(file) != 0) rc = -1;
    table_select(current_area);
    ordered_positions_forget();
    if (rc != 0) {
      result_box(colour(kColourError), " Error ", "One or more index don't closed");
      return;
    }
    set_order(-1);
    result_box(colour(kColourInformation), "", "All index closed");
  }
  filter_rebuild();
}

void run_index_or_reindex(CommandCall& call) {
  index_or_reindex(call.anchor_row, call.anchor_col, call.colour);
}

void run_open_close_index(CommandCall&) { open_or_close_index(); }

}  // namespace kovu
