// The progress bar of long record loops and their Esc question, as the engine's
// Progress interface: a row of width "░" (0xB0) cells in a window, filled with "█"
// (0xDB) as the work advances; a waiting key is read between steps, and Esc asks
// " Interupted by user " with Cancel and Resume.
#pragma once

#include "base/progress.h"

namespace kovu {

struct ProgressBar {
  int window;  // the window the bar is drawn in
  int row, column, width;
  int cells_drawn;
};

// A bar in `window` at row, column and width (the program uses 4, 5 and 41).
ProgressBar progress_bar(int window, int row, int column, int width);
// The engine-facing interface; `bar` must outlive the loop that uses it.
Progress progress_of(ProgressBar* bar);

}  // namespace kovu
