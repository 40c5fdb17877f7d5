// The jobs of the program itself that start-up hands control to: the configuration,
// the main loop and the box of a start that cannot go on. The jobs of the other parts
// are declared by them (create_table, create_from_description and check_tables in
// structure/, calc_run in tools/).
#pragma once

#include <string>

namespace kovu {

// Reads the configuration table beside the program (or in the user's configuration
// directory) into the geometry and colour settings.
void read_configuration();
// Runs the main screen until the user leaves: 0, or -1 for a rectangle too small.
int main_loop(int top, int left, int bottom, int right, const char* frame,
               std::string& table_name);
// Shows a start-up error ("Error opening %s!" and its reason) in the " Exit " box:
// `shown` in the screen's code page; `text`, the same in UTF-8, goes to standard error
// too when there is no terminal to show the box.
void show_exit_message(const std::string& text, const std::string& shown);

}  // namespace kovu
