// The critical-error handler: device errors (a drive that is not ready, a disk that is
// write-protected or full, a read or write fault) shown in the handler's box instead
// of failing without a word.
//
// The engine and the platform never draw: a failed file call notes its system error
// (platform/failure_reason.h) and the operation reports failure. The places that read
// or write on the user's behalf without a message of their own ask here afterwards:
// the pickers (listing a directory, looking at a place, opening the chosen table), the
// table open cycle (the header check and its corrections) and the main screen's
// drawing (reading the records it shows). Commands word their own failures, the reason
// included, and do not come here.
#pragma once

#include <cstdint>
#include <string>

namespace kovu {

// Set whenever the handler's box was shown; cleared at start-up and by the drive
// picker before it looks at a place.
extern bool critical_error_seen;

// The handler's words for a system error number ("write protect", "drive not ready",
// "read fault", ...), or nullptr when the error is no device error (a refused
// permission, a missing file).
const char* critical_error_text(int error_number, bool writing);

// The text of the box for an error met on `path`: "Error: %s on %s" with the words
// above and the file system that holds the path, then the system's reason on a line
// of its own (screen code page).
std::string critical_error_message(int error_number, bool writing, const std::string& path);

// When the newest failure noted is a device error and a screen is up: shows the box
// (rows 10 to 15, columns 10 to 70, the error colour, " ERROR "), selects the window
// that was current again, sets critical_error_seen, and answers true. Otherwise false,
// and nothing is shown.
bool critical_error_report(const std::string& path, bool writing);

}  // namespace kovu
