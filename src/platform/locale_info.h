// What the user's locale says about dates and the terminal's size at start-up.
#pragma once

namespace kovu {

// The country date order of the locale's date format: 0 month-day-year, 1
// day-month-year, 2 year-month-day; *separator receives its first separator. The C
// locale gives 0 and '/'.
int locale_date_code(char* separator);
// The order and separator found in one strftime date format (exposed for tests).
int date_code_from_format(const char* format, char* separator);

// Rows and columns of the terminal on standard output or input; 25 x 80 when neither
// is a terminal.
void terminal_size(int* rows, int* columns);

}  // namespace kovu
