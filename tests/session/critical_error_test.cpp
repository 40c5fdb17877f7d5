// The critical-error handler: the words for each device error, the box's text with the
// file system the error was met on, and the box shown only for device errors and only
// while a screen is up.
#include "session/critical_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/display.h"
#include "platform/failure_reason.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"

namespace kovu {
namespace {

TEST(CriticalError, TheNearestWordsForEachDeviceError) {
  struct Case {
    int error;
    const char* reading;
    const char* writing;
  } cases[] = {
      {EROFS, "write protect", "write protect"},
      {EIO, "read fault", "write fault"},
      {ENOSPC, "disk full", "disk full"},
      {EDQUOT, "disk full", "disk full"},
      {ENXIO, "drive not ready", "drive not ready"},
      {ENOMEDIUM, "drive not ready", "drive not ready"},
      {ENOTCONN, "drive not ready", "drive not ready"},
      {EMEDIUMTYPE, "unknown media type", "unknown media type"},
      {ESTALE, "invalid disk change", "invalid disk change"},
      {EBADMSG, "data error (CRC)", "data error (CRC)"},
      // Ordinary refusals are no device errors: their callers say them in words.
      {EACCES, nullptr, nullptr},
      {ENOENT, nullptr, nullptr},
      {EISDIR, nullptr, nullptr},
      {0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const char* r = critical_error_text(c.error, false);
    const char* w = critical_error_text(c.error, true);
    EXPECT_STREQ(r, c.reading) << c.error;
    EXPECT_STREQ(w, c.writing) << c.error;
  }
  EXPECT_EQ(critical_error_message(EIO, true, "/proc/self/status"),
            "Error: write fault on /proc\nInput/output error");
  EXPECT_EQ(critical_error_message(EROFS, true, "/no/such/place/t.dbf"),
            "Error: write protect on /\nRead-only file system");
}

TEST(CriticalError, TheBoxShowsForDeviceErrorsOnly) {
  testing::fresh_headless_screen();
  critical_error_seen = 0;
  failure_clear();
  failure_note_errno(EACCES);
  EXPECT_FALSE(critical_error_report("/", false));
  failure_note("not a table: the file is empty");
  EXPECT_FALSE(critical_error_report("/", false));
  EXPECT_EQ(critical_error_seen, 0);

  failure_note_errno(ENXIO);
  bool shown = false;
  testing::set_steps({[&] {
    shown = testing::screen_shows(" ERROR ") &&
            testing::screen_shows("Error: drive not ready on /") &&
            testing::screen_shows("No such device or address");
    headless_push_key(13);
  }});
  EXPECT_TRUE(critical_error_report("/", false));
  testing::clear_steps();
  EXPECT_TRUE(shown);
  EXPECT_EQ(critical_error_seen, 1);
}

}  // namespace
}  // namespace kovu
