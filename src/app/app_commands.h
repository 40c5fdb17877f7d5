// The main screen's commands that the program itself provides. The commands of the
// other parts are declared by those parts (commands/, structure/, tools/, export/).
#pragma once

#include "session/command_call.h"

namespace kovu {

void run_field_list(CommandCall&);       // F2: " Field Information ", found = field
void run_shell(CommandCall&);            // Ctrl-F2
void run_table_picker(CommandCall&);     // Alt-F2 and the open cycle: new_table
void run_calendar(CommandCall&);         // Alt-F4
void run_companion(CommandCall&);        // Alt-F6
void run_date_now_toggle(CommandCall&);  // Ctrl-D

// Installs the main screen's hooks into the interface kit: the calendar's key-bar row
// and the cell of the character-code display. Called once the geometry is known.
void install_main_screen_hooks();

}  // namespace kovu
