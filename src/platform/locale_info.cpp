// Locale date order through nl_langinfo_l, terminal size through TIOCGWINSZ.
#include "platform/locale_info.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace kovu {

int date_code_from_format(const char* format, char* separator) {
  // The position of the day, month and year conversions decides the order.
  int day = -1, month = -1, year = -1, position = 0;
  char sep = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      // A separator is one ASCII character; the bytes of a wider one do not count.
      if (!sep && position > 0 && static_cast<unsigned char>(*p) < 0x80) sep = *p;
      continue;
    }
    ++p;
    while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' ||
           *p == '#')
      ++p;
    switch (*p) {
      case 'd': case 'e': day = position++; break;
      case 'm': case 'b': case 'B': case 'h': month = position++; break;
      case 'y': case 'Y': case 'C': case 'G': case 'g': year = position++; break;
      case 'D': month = position++; day = position++; year = position++; if (!sep) sep = '/'; break;
      case 'F': year = position++; month = position++; day = position++; if (!sep) sep = '-'; break;
      case '\0': --p; break;
      default: break;
    }
  }
  if (separator) *separator = sep ? sep : '/';
  if (year >= 0 && month >= 0 && day >= 0) {
    if (year < month && month < day) return 2;
    if (day < month) return 1;
    return 0;
  }
  return 0;
}

int locale_date_code(char* separator) {
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  const char* format = "%m/%d/%y";
  if (loc) format = nl_langinfo_l(D_FMT, loc);
  int code = date_code_from_format(format ? format : "%m/%d/%y", separator);
  if (loc) freelocale(loc);
  return code;
}

void terminal_size(int* rows, int* columns) {
  struct winsize ws {};
  if ((::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 || ::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0) &&
      ws.ws_row > 0 && ws.ws_col > 0) {
    *rows = ws.ws_row;
    *columns = ws.ws_col;
    return;
  }
  *rows = 25;
  *columns = 80;
}

}  // namespace kovu
