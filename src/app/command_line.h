// Which of the command-line switches an argument is.
//
// A switch is "/" or "-" followed by its letter in either case; what follows the
// letter is ignored ("/Bogus" is "/B"). Because "/" also begins every absolute path,
// an argument starting with "/" that names an existing file or directory, or holds a
// second "/", is a path. "-h" and "--help" ask for the switch help, "--version" for the
// banner line. "--codepage" (code_page_setting.h) is taken out of the arguments before
// they are read; one left over had no page after it.
#pragma once

#include <string>

namespace kovu {

enum class Switch { kNone, kHelp, kCheckTables, kToggleStartMode, kCalculator, kCreate,
                    kCreateFromDescription, kVersion, kCodePage };

Switch classify_argument(const std::string& argument);

// The texts "/?" prints.
std::string banner_line();
std::string switch_help_text();

}  // namespace kovu
