// Saving the main screen's cells. See main_screen_save.h.
#include "session/main_screen_save.h"

#include <cstdlib>
#include <new>

#include "kit/screen.h"
#include "platform/console.h"
#include "session/view_state.h"

namespace kovu {

MainScreenSave::MainScreenSave() {
  const ScreenGeometry& g = screen_geometry;
  top_ = g.top;
  left_ = g.left;
  height_ = g.rows + 5;
  width_ = g.width + 1;
  cells_.reset(new (std::nothrow) uint8_t[scr_saved_bytes(height_ * width_)]);
  if (!cells_) {
    console_write("Not enough memory!\n");
    std::exit(1);
  }
  scr_save(top_, left_, height_, width_, cells_.get());
}

void MainScreenSave::restore() const { scr_restore(top_, left_, height_, width_, cells_.get()); }

}  // namespace kovu
