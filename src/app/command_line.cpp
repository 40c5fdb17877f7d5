// Command-line switches and their help text. See command_line.h.
#include "app/command_line.h"

#include "platform/file_io.h"

namespace kovu {

Switch classify_argument(const std::string& argument) {
  if (argument == "--help" || argument == "-h") return Switch::kHelp;
  if (argument == "--version") return Switch::kVersion;
  if (argument.rfind("--codepage", 0) == 0 &&
      (argument.size() == 10 || argument[10] == '='))
    return Switch::kCodePage;
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return Switch::kNone;
  if (argument[0] == '/' &&
      (argument.find('/', 1) != std::string::npos || file_exists(argument) ||
       directory_exists(argument)))
    return Switch::kNone;
  switch (argument[1]) {
    case '?': return Switch::kHelp;
    case 'r': case 'R': return Switch::kCheckTables;
    case 'b': case 'B': return Switch::kToggleStartMode;
    case 'c': case 'C': return Switch::kCalculator;
    case 'n': case 'N': return Switch::kCreate;
    case 's': case 'S': return Switch::kCreateFromDescription;
    default: return Switch::kNone;
  }
}

std::string banner_line() { return "Kovu Pro version 1.93"; }

std::string switch_help_text() {
  return banner_line() + "\n" +
         "A DBF table editor; -h and --help give this help, --version the version line.\n"
         "Report problems to the Kovu developers with the table that shows them.\n"
         "\n"
         "/?                       - This short switch help.\n"
         "/C                       - Only math calculator.\n"
         "/N [<dbfname>]           - Create new database.\n"
         "/S [<base struct desc>]  - Create new database from struct description.\n"
         "/B                       - Toggle RECORDS/BROWSE start mode on next execute.\n"
         "/R [<dbfname> or <path>] - Check all base in specified path.\n"
         "--codepage=<n>           - Read table text in code page n (0: the table's own).\n";
}

}  // namespace kovu
