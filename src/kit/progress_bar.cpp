// The kit's progress bar and interruption question. See progress_bar.h.
#include "kit/progress_bar.h"

#include <string>

#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/window.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr char kTrackCell = '\xB0';
constexpr char kDoneCell = '\xDB';

void show(void* context, int64_t done, int64_t total) {
  auto* bar = static_cast<ProgressBar*>(context);
  if (total <= 0) return;
  int previous = win_select(bar->window);
  if (done <= 0) {
    win_repeat(bar->row, bar->column, kTrackCell, bar->width);
    bar->cells_drawn = 0;
  }
  int cells = static_cast<int>(done * bar->width / total);
  if (cells > bar->width) cells = bar->width;
  if (cells > bar->cells_drawn) {
    win_repeat(bar->row, bar->column, kDoneCell, cells);
    bar->cells_drawn = cells;
  }
  win_select(previous);
}

bool stop_requested(void* context) {
  auto* bar = static_cast<ProgressBar*>(context);
  if (!key_waiting()) return false;
  if (key_read() != kKeyEsc) return false;
  const Window* w = pool_get<Window>(window_pool, bar->window);
  int row = w ? w->top + 4 : 10;
  int column = w ? w->left - 5 : 10;
  if (column < 0) column = 0;
  if (ask_cancel_resume(row, column) == 1) return true;
  win_show(bar->window);
  win_select(bar->window);
  return false;
}

}  // namespace

ProgressBar progress_bar(int window, int row, int column, int width) {
  return ProgressBar{window, row, column, width, 0};
}

Progress progress_of(ProgressBar* bar) {
  Progress p;
  p.context = bar;
  p.show = show;
  p.stop_requested = stop_requested;
  return p;
}

}  // namespace kovu
