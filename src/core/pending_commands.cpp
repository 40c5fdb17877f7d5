// Stand-ins for the commands of the main screen that are not built yet: each does
// nothing, so its key is taken and dropped. The part of the program that provides a
// command fills in its body here (or moves it to the command's own file).
#include "core/main_commands.h"

namespace kovu {

void run_go_to_record(CommandCall&) {}  // F5: found = record position
void run_search(CommandCall&) {}  // F7: found = position
void run_search_in_field(CommandCall&) {}  // Ctrl-F7
void run_continue_search(CommandCall&) {}  // Shift-F7, Ctrl-L
void run_pack(CommandCall&) {}  // F9
void run_help(CommandCall&) {}  // Shift-F1
void run_insert_record(CommandCall&) {}  // Shift-F4: found = position
void run_buffer_put(CommandCall&) {}  // Shift-F5, I, i
void run_buffer_place(CommandCall&) {}  // Shift-F6, K, k
void run_zap_all(CommandCall&) {}  // Shift-F8: done when carried out
void run_search_replace(CommandCall&) {}  // Shift-F9
void run_filter(CommandCall&) {}  // Shift-F10
void run_shell(CommandCall&) {}  // Ctrl-F2
void run_sum_field(CommandCall&) {}  // Ctrl-F3
void run_go_to_field(CommandCall&) {}  // Ctrl-F5: found = shown field
void run_zap_range(CommandCall&) {}  // Ctrl-F8
void run_replace(CommandCall&) {}  // Ctrl-F9
void run_save_text(CommandCall&) {}  // Alt-F1
void run_table_picker(CommandCall&) {}  // Alt-F2 and the open cycle: new_table
void run_calculator(CommandCall&) {}  // Alt-F3
void run_save_table(CommandCall&) {}  // Alt-F5
void run_companion(CommandCall&) {}  // Alt-F6
void run_mark_range(CommandCall&) {}  // Alt-F7
void run_mark_all(CommandCall&) {}  // Alt-F8, +
void run_recall_all(CommandCall&) {}  // Alt-F9, -
void run_invert_all(CommandCall&) {}  // Alt-F10, *
void run_edit_bitmap(CommandCall&) {}  // Ctrl-E
void run_chart(CommandCall&) {}  // Ctrl-G

int run_header_check(bool) { return 0; }
void forget_search_text() {}

}  // namespace kovu
