// The main loop's table of 75 keys and the command wrapper. A key either moves the
// view (a handler of the loop) or runs a command: the wrapper shows the dialog row of
// the key bar with the command's labels, runs it, brings the main window back and
// places the view by the command's position rule.
#include <algorithm>
#include <iterator>

#include "app/app_commands.h"
#include "app/main_loop_state.h"
#include "app/main_screen.h"
#include "base/dcheck.h"
#include "commands/filter_command.h"
#include "commands/go_to_command.h"
#include "commands/index_command.h"
#include "commands/index_info.h"
#include "commands/insert_command.h"
#include "commands/marks_command.h"
#include "commands/record_buffer.h"
#include "commands/replace_command.h"
#include "commands/search_command.h"
#include "commands/table_info.h"
#include "commands/zap_pack_command.h"
#include "export/save_records.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/key_codes.h"
#include "session/help_panel.h"
#include "session/session.h"
#include "session/visible_positions.h"
#include "structure/create_table.h"
#include "structure/save_structure.h"
#include "tools/bitmap_editor.h"
#include "tools/calculator.h"
#include "tools/chart.h"
#include "tools/sum_field.h"

namespace kovu {

enum class Rule {
  kKeep,           // the position stays (clamped to what the table holds)
  kFound,          // a found position becomes current
  kKeepIfExists,   // stays when it still exists, else 1
  kZapAll,         // empty table when carried out
  kTop,            // position 1, view from the top
  kField,          // a chosen field goes to the left edge (browse view)
};

struct CommandSpec {
  Command run;
  Rule rule;
  int anchor_row, anchor_col;
  int label_key;           // row-5 label shown meanwhile (0 none)
  const char* label;
  bool clears_label_refresh;
  bool browse_only;        // Ctrl-F5
};

namespace {

constexpr uint16_t F(int n) { return function_key(n, 0); }
constexpr uint16_t S(int n) { return function_key(n, 1); }
constexpr uint16_t C(int n) { return function_key(n, 2); }
constexpr uint16_t A(int n) { return function_key(n, 3); }

void filter_off_command(CommandCall&) { filter_off(); }

const CommandSpec kInfo{run_table_info, Rule::kKeep, 0, 0, 1, "Help  ", false, false};
const CommandSpec kFields{run_field_list, Rule::kField, 0, 0, 0, nullptr, false, false};
const CommandSpec kGoTo{run_go_to_record, Rule::kFound, 10, 15, 0, nullptr, false, false};
const CommandSpec kIndex{run_index_or_reindex, Rule::kKeep, 8, 10, 0, nullptr, false, false};
const CommandSpec kSearch{run_search, Rule::kFound, 9, 15, 0, nullptr, false, false};
const CommandSpec kFieldSearch{run_search_in_field, Rule::kFound, 9, 15, 0, nullptr, false, false};
const CommandSpec kContinue{run_continue_search, Rule::kFound, 9, 15, 0, nullptr, true, false};
const CommandSpec kPack{run_pack, Rule::kKeepIfExists, 8, 15, 0, nullptr, false, false};
const CommandSpec kHelp{run_help, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kSaveStructure{run_save_structure, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kEditStructure{run_edit_structure, Rule::kKeep, 0, 0, 2, "Save  ", false, false};
const CommandSpec kInsert{run_insert_record, Rule::kFound, 10, 10, 0, nullptr, false, false};
const CommandSpec kPut{run_buffer_put, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kPlace{run_buffer_place, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kZapAll{run_zap_all, Rule::kZapAll, 8, 15, 0, nullptr, false, false};
const CommandSpec kSearchReplace{run_search_replace, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kFilter{run_filter, Rule::kTop, 0, 0, 0, nullptr, false, false};
const CommandSpec kCreate{run_create_table, Rule::kKeep, 0, 0, 2, "Save  ", false, false};
const CommandSpec kShell{run_shell, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kSum{run_sum_field, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kGoToField{run_go_to_field, Rule::kField, 10, 15, 0, nullptr, false, true};
const CommandSpec kZapRange{run_zap_range, Rule::kKeepIfExists, 8, 15, 0, nullptr, false, false};
const CommandSpec kReplace{run_replace, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kIndexToggle{run_open_close_index, Rule::kTop, 0, 0, 0, nullptr, false, false};
const CommandSpec kSaveText{run_save_text, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kPicker{run_table_picker, Rule::kKeep, 0, 0, 1, "Drive ", false, false};
const CommandSpec kCalc{run_calculator, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kCalendar{run_calendar, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kSaveTable{run_save_table, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kCompanion{run_companion, Rule::kKeep, 0, 0, 2, "Save  ", false, false};
const CommandSpec kMarkRange{run_mark_range, Rule::kKeep, 0, 0, 0, nullptr, true, false};
const CommandSpec kMarkAll{run_mark_all, Rule::kKeep, 0, 0, 0, nullptr, true, false};
const CommandSpec kRecallAll{run_recall_all, Rule::kKeep, 0, 0, 0, nullptr, true, false};
const CommandSpec kInvertAll{run_invert_all, Rule::kKeep, 0, 0, 0, nullptr, true, false};
const CommandSpec kDateNow{run_date_now_toggle, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kBitmap{run_edit_bitmap, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kIndexInfo{run_index_info, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kChart{run_chart, Rule::kKeep, 0, 0, 0, nullptr, false, false};
const CommandSpec kFilterOff{filter_off_command, Rule::kTop, 0, 0, 0, nullptr, false, false};

constexpr bool kRecords = true, kAny = false, kOnCurrent = true;

const KeyEntry kKeys[] = {
    {kKeyUp, key_up, nullptr, kAny},
    {kKeyDown, key_down, nullptr, kAny},
    {kKeyPgUp, key_page_up, nullptr, kAny},
    {kKeyPgDn, key_page_down, nullptr, kAny},
    {kKeyCtrlPgUp, key_first, nullptr, kAny},
    {kKeyCtrlPgDn, key_last, nullptr, kAny},
    {kKeyHome, key_home, nullptr, kAny},
    {kKeyEnd, key_end, nullptr, kAny},
    {kKeyRight, key_right, nullptr, kAny},
    {kKeyTab, key_right, nullptr, kAny},
    {kKeyLeft, key_left, nullptr, kAny},
    {kKeyShiftTab, key_left, nullptr, kAny},
    {kKeyCtrlRight, key_column_right, nullptr, kAny},
    {kKeyCtrlLeft, key_column_left, nullptr, kAny},
    {kKeyEnter, key_switch_view, nullptr, kAny},
    {F(4), key_switch_view, nullptr, kAny},
    {F(1), nullptr, &kInfo, kAny},
    {F(2), nullptr, &kFields, kAny},
    {F(3), key_edit, nullptr, kAny, kOnCurrent},
    {F(5), nullptr, &kGoTo, kRecords},
    {F(6), nullptr, &kIndex, kAny},
    {F(7), nullptr, &kSearch, kRecords},
    {C(7), nullptr, &kFieldSearch, kRecords},
    {S(7), nullptr, &kContinue, kRecords},
    {12 /* Ctrl-L */, nullptr, &kContinue, kRecords},
    {kKeySpace, key_toggle_mark, nullptr, kRecords, kOnCurrent},
    {F(8), key_toggle_mark, nullptr, kRecords, kOnCurrent},
    {kKeyDel, key_toggle_mark, nullptr, kRecords, kOnCurrent},
    {F(9), nullptr, &kPack, kRecords},
    {F(10), key_leave, nullptr, kAny},
    {kKeyEsc, key_leave, nullptr, kAny},
    {kKeyAltX, key_leave, nullptr, kAny},
    {kKeyIns, key_append, nullptr, kAny},
    {C(4), key_append, nullptr, kAny},
    {S(1), nullptr, &kHelp, kAny},
    {S(2), nullptr, &kSaveStructure, kAny},
    {S(3), nullptr, &kEditStructure, kAny},
    {S(4), nullptr, &kInsert, kRecords, kOnCurrent},
    {S(5), nullptr, &kPut, kRecords, kOnCurrent},
    {'I', nullptr, &kPut, kRecords, kOnCurrent},
    {'i', nullptr, &kPut, kRecords, kOnCurrent},
    {S(6), nullptr, &kPlace, kRecords, kOnCurrent},
    {'K', nullptr, &kPlace, kRecords, kOnCurrent},
    {'k', nullptr, &kPlace, kRecords, kOnCurrent},
    {S(8), nullptr, &kZapAll, kRecords},
    {S(9), nullptr, &kSearchReplace, kRecords},
    {S(10), nullptr, &kFilter, kAny},
    {C(1), nullptr, &kCreate, kAny},
    {C(2), nullptr, &kShell, kAny},
    {C(3), nullptr, &kSum, kRecords},
    {C(5), nullptr, &kGoToField, kAny},
    {C(6), key_code_page, nullptr, kAny},
    {C(8), nullptr, &kZapRange, kRecords, kOnCurrent},
    {C(9), nullptr, &kReplace, kRecords},
    {C(10), nullptr, &kIndexToggle, kAny},
    {A(1), nullptr, &kSaveText, kAny},
    {A(2), nullptr, &kPicker, kAny},
    {A(3), nullptr, &kCalc, kAny},
    {A(4), nullptr, &kCalendar, kAny},
    {A(5), nullptr, &kSaveTable, kAny},
    {A(6), nullptr, &kCompanion, kAny},
    {A(7), nullptr, &kMarkRange, kRecords, kOnCurrent},
    {A(8), nullptr, &kMarkAll, kRecords},
    {'+', nullptr, &kMarkAll, kRecords},
    {A(9), nullptr, &kRecallAll, kRecords},
    {'-', nullptr, &kRecallAll, kRecords},
    {A(10), nullptr, &kInvertAll, kRecords},
    {'*', nullptr, &kInvertAll, kRecords},
    {2 /* Ctrl-B */, key_byte_display, nullptr, kAny},
    {kKeyCtrlD, nullptr, &kDateNow, kAny},
    {kKeyCtrlE, nullptr, &kBitmap, kRecords, kOnCurrent},
    {6 /* Ctrl-F */, nullptr, &kIndexInfo, kAny},
    {7 /* Ctrl-G */, nullptr, &kChart, kAny},
    {15 /* Ctrl-O */, key_dos_screen, nullptr, kAny},
    {20 /* Ctrl-T */, nullptr, &kFilterOff, kAny},
};

Next run_command(MainLoop& loop, const CommandSpec& spec) {
  if (spec.browse_only) {
    WorkArea* wa = table_area(loop_area());
    if (record_view || !wa || wa->record_length <= screen_geometry.width - 1 ||
        shown_field_count < 2)
      return Next::kWait;
  }
  if (spec.clears_label_refresh) loop.label_refresh = false;
  if (spec.label_key) set_key_label(5, spec.label_key, spec.label);
  draw_key_bar(5);
  CommandCall call;
  call.anchor_row = spec.anchor_row;
  call.anchor_col = spec.anchor_col;
  call.colour = colour(kColourDialogWindow);
  call.position = loop.position;
  call.recno = loop.shown.recno;
  const int32_t before = loop.position;
  spec.run(call);
  if (spec.label_key) set_key_label(5, spec.label_key, nullptr);
  win_show(main_window);
  draw_key_bar(0);
  loop.bar_plain = true;

  if (call.new_table || current_area < 0) {
    forget_search_text();
    if (call.new_table && !call.table_name.empty()) {
      table_path = call.table_name;
      *loop.table_name = call.table_name;
    }
    return Next::kReopen;
  }

  const int32_t n = loop_count();
  switch (spec.rule) {
    case Rule::kKeep:
      break;
    case Rule::kFound:
      if (call.found > 0) loop.position = call.found;
      break;
    case Rule::kKeepIfExists:
      if (loop.position > n) loop.position = 1;
      break;
    case Rule::kZapAll:
      if (call.done) {
        loop.position = 0;
        view_from_top(loop);
      }
      break;
    case Rule::kTop:
      loop.position = 1;
      view_from_top(loop);
      break;
    case Rule::kField:
      // The marks may have changed the shown fields, and so the header and the columns.
      if (!record_view) {
        if (call.found >= 1 && call.found <= shown_field_count)
          browse_offset = screen_geometry.width +
                          shown_columns[static_cast<size_t>(call.found - 1)] - 2;
        else
          browse_offset = screen_geometry.width - 2;
        redraw_after_horizontal(loop);
      }
      break;
  }
  if (n <= 0) loop.position = 0;
  else if (loop.position > n) loop.position = n;
  else if (loop.position < 1) loop.position = 1;
  if (!record_view) {
    if (loop.position <= loop_rows()) view_from_top(loop);
    else if (loop.position != before) put_current_last(loop);
  }
  KOVU_DCHECK(view_sound(loop, n));
  return Next::kRedraw;
}

}  // namespace

const KeyEntry* key_table_find(uint16_t key) {
  for (const KeyEntry& e : kKeys)
    if (e.key == key) return &e;
  return nullptr;
}

int key_table_size() { return static_cast<int>(std::size(kKeys)); }
const KeyEntry& key_table_entry(int i) { return kKeys[i]; }

Next dispatch(MainLoop& loop, const KeyEntry& entry) {
  if (entry.command) return run_command(loop, *entry.command);
  return entry.handler(loop, entry.key);
}

}  // namespace kovu
