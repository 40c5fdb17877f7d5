// The process's standard streams, for the few texts the program writes outside its
// screen (switch help, start-up errors) and the bell.
#pragma once

#include <string>

namespace kovu {

void console_write(const std::string& text);        // standard output
void console_write_error(const std::string& text);  // standard error
void console_bell();                                 // byte 0x07 on standard output

}  // namespace kovu
