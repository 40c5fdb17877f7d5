// The companion's message boxes. See result_box.h.
#include "companion/result_box.h"

#include "kit/dialogs.h"
#include "kit/text_fit.h"

namespace kovu {

namespace {
// Inside the box's frame (columns 3 to 42 of a box 45 columns wide) with a blank on
// each side: the companion shows its texts in full, so two cells more than the
// standard box's lines.
constexpr int kLineWidth = 38;
}  // namespace

void result_box(uint32_t attribute, const char* title, const std::string& text) {
  std::string lines = fit_message(text, kLineWidth);
  message_box(10, kMessageLeft, 15, kMessageRight, attribute, title, lines.c_str());
}

}  // namespace kovu
