// The list of places that stands for the drive list: the current directory (first,
// and current), the home directory, the root and the mounted file systems, each shown
// by its path on one row of a small framed window. See picker.h.
//
// The window grows with the places as it grew with the drives (an item and two cells
// for each, at least 27 and at most 60 columns); "◄►" on its frame says that more
// places lie beside those shown. A chosen place is read once before it is taken, so
// that a place that is not ready shows the critical-error box (or another failure its
// reason) and the list comes back, as an unready drive did.
#include <algorithm>

#include "app/picker.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/cp866.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/file_names.h"
#include "session/critical_error.h"

namespace kovu {

namespace {

constexpr int kTop = 7, kBottom = 11, kLeft = 10;
constexpr int kNarrowest = 27, kWidest = 60;
constexpr int kItemCap = 24;  // two places side by side in the widest window
const char kTitle[] = "\315Places\315";

std::string shown_place(const std::string& place) {
  std::string path = place.size() > 1 && place.back() == '/' ? place.substr(0, place.size() - 1)
                                                             : place;
  return cp866_from_utf8(path);
}

}  // namespace

std::vector<std::string> picker_places() {
  std::vector<std::string> places;
  auto add = [&places](const std::string& place) {
    if (place.empty()) return;
    std::string p = place.back() == '/' ? place : place + "/";
    if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
  };
  add(current_directory());
  add(home_directory());
  add("/");
  for (const std::string& mounted : mounted_places()) add(mounted);
  return places;
}

std::string pick_drive() {
  const std::vector<std::string> places = picker_places();
  std::vector<std::string> items;
  int longest = 1;
  for (const std::string& p : places) {
    items.push_back(shown_place(p));
    longest = std::max(longest, std::min(static_cast<int>(items.back().size()), kItemCap));
  }
  const int count = static_cast<int>(items.size());
  const int width = std::clamp((longest + 2) * (count - 1) + longest + 8, kNarrowest, kWidest);
  const int right = kLeft + width - 1;
  const uint32_t window_attr = colour(kColourDrivePickerWindow);
  int previous = win_select(-1);
  for (;;) {
    int window = win_open({.top = kTop, .left = kLeft, .bottom = kBottom, .right = right,
                           .attribute = window_attr, .shadow = true});
    draw_frame(kDoubleFrame, 1, 1, 3, width - 2);
    win_centre(1, kTitle);
    const int list_left = kLeft + 2, list_right = right - 2;
    if (pick_list_layout(list_right - list_left + 1, 1, longest).columns < count) {
      const char arrows[] = "\021\020";
      scr_put(kTop + 1, right - 5, arrows, 2, window_attr, 0);
    }
    PickListOptions options;
    options.item_cap = kItemCap;
    // The places as they are spelled.
    for (const std::string& p : places) {
      std::string path = p.size() > 1 && p.back() == '/' ? p.substr(0, p.size() - 1) : p;
      options.characters.push_back(name_characters(path));
    }
    if (mouse_present) {
      // The close box of the frame drawn from the window's second row and column.
      options.close_row = kTop + 1;
      options.close_column = kLeft + 2;
    }
    int answer = -2;
    while (answer == -2)
      answer = pick_list(kTop + 2, list_left, kTop + 2, list_right, window_attr,
                         colour(kColourDrivePickerList), items, 0, false, options);
    if (answer < 0) {
      win_close(window);
      win_select(previous);
      return std::string();
    }
    const std::string& place = places[static_cast<size_t>(answer)];
    critical_error_seen = false;
    failure_clear();
    std::vector<DirectoryEntry> probe;
    bool readable = directory_list(place, &probe) == 0;
    win_close(window);
    if (readable) {
      win_select(previous);
      return place;
    }
    if (!critical_error_report(place, false)) {
      std::string text = with_failure_reason("Cannot read " + cp866_from_utf8(place));
      message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
    }
  }
}

}  // namespace kovu
