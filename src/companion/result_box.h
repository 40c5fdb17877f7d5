// The companion's message boxes: its texts shown in full (the kit's boxes do not
// shorten them here), a line too long for the box broken at blanks onto more lines
// (kit/text_fit.h).
#pragma once

#include <cstdint>
#include <string>

namespace kovu {

// Rows 10 to 15 (more for a longer text), columns 15 to 60.
void result_box(uint32_t attribute, const char* title, const std::string& text);

}  // namespace kovu
