// The program's entry: preparing the process, reading the command line, running a
// stand-alone job or opening the named table and handing it to the main loop.
#pragma once

#include <string>

namespace kovu {

// Runs the program; returns its exit code (0 on every ordinary path).
int kovu_main(int argc, char** argv);

// The companion's path: the program's path with the extension of its file name (from
// the last '.', if any) replaced by ".ovl"; a '.' in a directory plays no part.
std::string companion_path_for(const std::string& program);
// Builds date_display_format and date_input_format from a country date code and its
// separator; a code other than 0, 1 or 2 leaves both empty.
void build_date_formats(int code, char separator);

}  // namespace kovu
