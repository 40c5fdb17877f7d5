// Where an index entry stands in its order, estimated from the path that reaches it:
// which child of each page from the root down, and which entry of the last page. Each
// page splits the share of the order it covers evenly among its children, so the
// estimate is as good as the tree is even; it costs nothing beyond the path the index
// holds already, where an exact count would walk every entry before (or after) it.
//
// Invariant: the estimate is exact at both ends. `first` is true only on the first
// entry of the order and `last` only on the last one (both on an only entry); the
// fraction is 0 on the first entry, 1 on the last (0 on an only entry) and lies between
// anywhere else.
#pragma once

#include <cstdint>

namespace kovu {

struct EntryPlace {
  double fraction = 0;  // 0 at the first entry .. 1 at the last
  bool first = true;
  bool last = true;
};

// Builds an EntryPlace page by page from the root.
struct EntryPlaceWalk {
  EntryPlace place;
  double width = 1;  // the share of the order under the current page

  // Down into child `slot` of a page of `slots` children.
  void through_child(int slot, int slots) {
    if (slots < 1) slots = 1;
    place.fraction += width * slot / slots;
    width /= slots;
    place.first = place.first && slot == 0;
    place.last = place.last && slot == slots - 1;
  }
  // On entry `slot` of a leaf of `entries` entries.
  void on_leaf_entry(int slot, int entries) {
    if (entries > 1) place.fraction += width * slot / (entries - 1);
    place.first = place.first && slot == 0;
    place.last = place.last && slot == entries - 1;
    if (place.last) place.fraction = 1;
    if (place.first) place.fraction = 0;
  }
  // On an entry of an interior page that stands between child `slot` - 1 and child
  // `slot` of `slots` children: never the first nor the last.
  void between_children(int slot, int slots) {
    if (slots < 1) slots = 1;
    place.fraction += width * slot / slots;
    place.first = place.last = false;
  }
};

}  // namespace kovu
