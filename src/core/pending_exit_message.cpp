// Stand-in for the " Exit " message box until the screen exists: the text goes to
// standard error.
#include "core/jobs.h"
#include "platform/console.h"

namespace kovu {

void show_exit_message(const std::string& text) { console_write_error(text + "\n"); }

}  // namespace kovu
