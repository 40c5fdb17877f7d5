// The start-mode word: 16 bits that decide whether the main screen starts in record
// view (0) or browse view (anything else). It is delivered as 1 and only "/B" changes
// it, to take effect at the next start.
//
// A running program may not write its own file on Linux, and installed programs are
// not writable by their users, so the word lives in a two-byte little-endian file in
// the user's configuration directory; no file means the delivered value.
#pragma once

#include <cstdint>
#include <string>

namespace kovu {

constexpr uint16_t kDeliveredStartMode = 1;

// The file that holds the word for this user.
std::string start_mode_path();
// Reads the word; with toggle, stores its logical negation and returns the new value.
// "Error opening file.\n" goes to standard output when the word cannot be read or
// written; the delivered value is returned then.
uint16_t read_start_mode(const std::string& path, bool toggle);

}  // namespace kovu
