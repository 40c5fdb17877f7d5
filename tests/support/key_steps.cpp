// See key_steps.h.
#include "support/key_steps.h"

#include "platform/display.h"
#include "support/headless_screen.h"

namespace kovu::testing {

namespace {
std::vector<Step> scripted;
size_t at = 0;
// A step that scripts nothing (it only looks) hands over to the next one at once.
void run_next() {
  while (at < scripted.size() && headless_pending() == 0) scripted[at++]();
}
}  // namespace

void set_steps(std::vector<Step> steps) {
  scripted = std::move(steps);
  at = 0;
  headless_set_idle_hook(run_next);
}

size_t steps_run() { return at; }

void clear_steps() {
  headless_set_idle_hook(nullptr);
  scripted.clear();
  at = 0;
}

void keys(std::initializer_list<uint16_t> list) {
  for (uint16_t k : list) headless_push_key(k);
}

void type_text(const std::string& text) {
  for (char c : text) headless_push_key(static_cast<uint8_t>(c));
}

bool screen_shows(const std::string& text) {
  for (int row = 0; row < display_rows(); ++row)
    if (screen_text(row, 0, display_columns()).find(text) != std::string::npos) return true;
  return false;
}

std::string screen_dump() {
  std::string out;
  for (int row = 0; row < display_rows(); ++row)
    out += screen_text(row, 0, display_columns()) + "\n";
  return out;
}

}  // namespace kovu::testing
