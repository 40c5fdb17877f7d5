// The built-in one-line texts. The about line is written on the key bar while Ctrl,
// Alt and both Shift keys are held with Num Lock and Scroll Lock on; it stays until
// the bar is drawn again. The program and calculator helps add their lines here.
#include <cstring>

#include "core/main_screen.h"
#include "kit/window.h"

namespace kovu {

namespace {
const char kAboutLine[] = "Kovu Pro 1.93 - DBF table editor for the terminal";
}

void draw_help_line(int row, int column, int line, int kind) {
  (void)line;
  if (kind != 5) return;
  win_write_n(row, column, kAboutLine, static_cast<int>(std::strlen(kAboutLine)));
}

}  // namespace kovu
