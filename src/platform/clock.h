// The wall clock as the programs see it: today's local date and the time of day.
#pragma once

namespace kovu {

struct CalendarDate {
  int year = 0;   // four digits
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

CalendarDate platform_today();

// A fixed date for tests; a year of 0 returns to the real clock.
void platform_set_today_for_tests(CalendarDate date);

}  // namespace kovu
