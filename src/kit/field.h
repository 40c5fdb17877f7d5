// The input-field record of a form and the clickable zones a form attaches to it.
//
// Fields live in `field_pool` (window.h) and are named by slot; a window's fields are
// chained through the pool links in the order they were added, from the window's
// `first_field` to its `last_field`. A record pointer is good only until the next
// field is added (the pool may move), so code that calls out (on_enter, on_leave,
// dialogs) looks the field up again by its slot afterwards.
//
// The bound variable is the caller's: `value` (and for a memo field `memo_value`)
// points at it and is written only when the cursor leaves the field. A memo field
// shows its marker text, kept in the record itself so that nothing points into the
// pool.
#pragma once

#include <cstdint>

#include "base/slot_pool.h"

namespace kovu {

// A clickable rectangle. Edges are inclusive; `relative` 1 puts it in the current
// window's inner area (choice bars only; form zones are absolute).
struct Zone {
  int16_t x1, y1, x2, y2;
  int16_t code;
  int16_t relative;
};

constexpr int kFieldZoneMax = 10;

// Called once each time the cursor enters the field, with the text being edited (it
// may change it) and the argument given with it; the result is not used.
using FieldEnter = int (*)(int field, char* text, int argument);
// Called when the cursor leaves the field, after its text was stored; non-zero keeps
// the cursor in the field.
using FieldLeave = int (*)(int field);

// How a field edits bytes that are not text (the binary values of Visual FoxPro tables):
// `to_text` gives the text the field's type edits ('N' a number laid out at `length`
// and the decimals, 'T' "CCYYMMDDhhmmss", 'M' the block number in 10 places), and
// `from_text` stores a text back into the bytes: for 'N' the edit text as typed, for
// 'T' and 'M' the text in the form `to_text` gives. -1 when the bytes cannot hold it;
// they are then left as they were. `argument` is the caller's (a table field).
struct FieldCodec {
  void (*to_text)(const void* bytes, int32_t argument, char* text, int length);
  int (*from_text)(void* bytes, int32_t argument, const char* text, int length);
};

struct Field {
  PoolLinks links;
  int16_t window;
  int16_t row, col;  // in the window's inner area
  int16_t width;     // cells shown
  const Zone* zones;  // the zones of this field, owned by the form (zone_count of them)
  int16_t zone_count;
  int16_t length;    // characters edited; may exceed width (the line scrolls sideways)
  int16_t decimals;  // -1 until set
  int16_t on_enter_arg;
  char type;         // 'C', 'D', 'N', 'i', 'l', 'M' or 'T' (a date and time)
  int8_t table_text;  // 1: the text is a table's, shown and typed in its code page
  char marker[11];   // 'M': the memo marker shown instead of the block number
  const char* picture;  // the caller's text, or null
  FieldEnter on_enter;
  FieldLeave on_leave;
  void* value;       // the bound variable ('M': null, the marker above is shown)
  void* memo_value;  // 'M': the memo's block number as 10 characters of text
  uint32_t attr;
  const FieldCodec* codec;  // null: the variable holds the text itself
  int32_t codec_argument;
};

}  // namespace kovu
