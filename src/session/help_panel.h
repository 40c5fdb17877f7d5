// The built-in help texts and the scrolling help panel that shows them: a framed window
// over the whole screen height, 19 lines at a time, with a scroll bar in the right
// frame column, an " Ok " button and the close box. Kind 3 is the program help
// (columns 0 to 79; Shift-F1 on the main screen and F1 in Table Info), kind 4 the
// calculator help (columns 4 to 76), kind 5 the about line of the key bar.
#pragma once

#include "session/command_call.h"

namespace kovu {

// Shows the panel of the kind until Esc, " Ok " or the close box.
void show_help(int kind);
// Lines of a built-in text (kind 3, 4 or 5); 0 for a kind that has none.
int help_line_count(int kind);
// Writes line `line` of the kind's text at (row, column) of the current window; kind 5
// is the about line of the key bar.
void draw_help_line(int row, int column, int line, int kind);
// The program help: Shift-F1 on the main screen, and F1 inside Table Info.
void run_help(CommandCall&);

}  // namespace kovu
