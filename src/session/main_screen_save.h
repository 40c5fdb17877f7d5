// The main screen's cells saved while something takes the whole of it (the terminal's
// own screen behind it with Ctrl-O, the chart) and put back afterwards. A save that
// cannot have its buffer ends the program, as the one memory failure that cannot be
// told on the screen: "Not enough memory!" on standard output and exit code 1.
#pragma once

#include <cstdint>
#include <memory>

namespace kovu {

class MainScreenSave {
 public:
  // Saves the main screen (title line to key bar, as screen_geometry lays it out).
  MainScreenSave();
  MainScreenSave(const MainScreenSave&) = delete;
  MainScreenSave& operator=(const MainScreenSave&) = delete;
  // Puts the cells back as they were saved.
  void restore() const;

 private:
  int top_, left_, height_, width_;
  std::unique_ptr<uint8_t[]> cells_;
};

}  // namespace kovu
