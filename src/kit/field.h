// Input fields as far as the mouse needs them: where a field lies in its window and
// the zones a form attaches to it. The input line adds its editing state to this
// record; fields live in `field_pool` and are chained per window (first_field to
// last_field through the pool links).
#pragma once

#include <cstdint>

#include "engine/slot_pool.h"

namespace kovu {

// A clickable rectangle. Edges are inclusive; `relative` 1 puts it in the current
// window's inner area (choice bars only; form zones are absolute).
struct Zone {
  int16_t x1, y1, x2, y2;
  int16_t code;
  int16_t relative;
};

struct Field {
  PoolLinks links;
  int16_t window;
  int16_t row, col;  // in the window's inner area
  int16_t width;
  const Zone* zones;  // the zones of this field, owned by the form
  int16_t zone_count;
};

}  // namespace kovu
