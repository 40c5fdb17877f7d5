// Local date from the system clock, with a test override. See clock.h.
#include "platform/clock.h"

#include <ctime>

namespace kovu {

namespace {
CalendarDate fixed_today;
}

CalendarDate platform_today() {
  if (fixed_today.year != 0) return fixed_today;
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void platform_set_today_for_tests(CalendarDate date) { fixed_today = date; }

}  // namespace kovu
