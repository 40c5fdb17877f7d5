// The command guard. The read-only list is tested before the filter list. The alias
// keys of a refused command (Ins for Ctrl-F4, K and k for Shift-F6, Ctrl-L for
// Shift-F7) are refused with it, so no second key reaches the same command.
#include "commands/command_guard.h"

#include <algorithm>

#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

constexpr uint16_t F(int n) { return function_key(n, 0); }
constexpr uint16_t S(int n) { return function_key(n, 1); }
constexpr uint16_t C(int n) { return function_key(n, 2); }
constexpr uint16_t A(int n) { return function_key(n, 3); }

constexpr uint16_t kReadOnlyRefused[] = {
    F(3), F(8), F(9), kKeyDel, kKeySpace, '+', '-', '*', C(4), C(8), C(9), A(7), A(8), A(9),
    A(10), S(3), S(4), S(6), S(8), S(9), kKeyIns, 'K', 'k'};
constexpr uint16_t kFilterRefused[] = {
    F(5), F(7), kKeyIns, C(3), C(4), C(6), C(7), C(8), A(6), S(3), S(4), S(6), S(7), S(8),
    S(9), 'K', 'k', 12 /* Ctrl-L */};

template <size_t N>
bool listed(const uint16_t (&list)[N], uint16_t key) {
  return std::find(std::begin(list), std::end(list), key) != std::end(list);
}

}  // namespace

int command_refusal(uint16_t key, bool read_only, bool filter_on) {
  if (read_only && listed(kReadOnlyRefused, key)) return 1;
  if (filter_on && listed(kFilterRefused, key)) return 2;
  return 0;
}

uint16_t command_allowed(uint16_t key) {
  int refusal = command_refusal(key, current_area >= 0 && table_read_only(current_area) != 0,
                                filter_count >= 0);
  if (refusal == 0) return key;
  message_box(10, 15, 15, 60, colour(kColourError),
              refusal == 1 ? " Base marked READ-ONLY " : " Filter expression ON ",
              "Operation failed");
  return 0;
}

}  // namespace kovu
