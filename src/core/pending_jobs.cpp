// Stand-ins for jobs whose screens are not built yet. Each is replaced, one by one, by
// the part of the program that owns it; until then it says plainly what is missing
// and leaves every file untouched.
#include <cstdio>

#include "core/globals.h"
#include "core/jobs.h"
#include "engine/table.h"
#include "platform/console.h"

namespace kovu {

namespace {
void not_yet(const char* what) {
  console_write_error(std::string(what) + " is not available in this build yet.\n");
}
}  // namespace

void read_configuration() {}

void check_tables(const std::string&) { not_yet("The header check"); }

void calc_run() { not_yet("The calculator"); }

std::string create_table(int) {
  not_yet("Creating a table");
  return std::string();
}

std::string create_from_description(int) {
  not_yet("Creating a table from a structure description");
  return std::string();
}

// Until the main screen exists, the open table is described on standard output.
void main_loop(int, int, int, int, const char*, std::string& table_name) {
  if (current_area < 0) {
    not_yet("The table picker");
    return;
  }
  WorkArea* wa = table_area(current_area);
  if (!wa) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s: %d records, %d fields%s (%s view)\n",
                table_name.c_str(), static_cast<int>(table_record_count(current_area)),
                wa->field_count, table_read_only(current_area) ? ", read-only" : "",
                record_view ? "record" : "browse");
  console_write(line);
  for (int i = 0; i < wa->field_count; ++i) {
    const FieldDesc& f = wa->fields[i];
    std::snprintf(line, sizeof line, "  %-10s %c %5u %3u\n", f.name, f.type, f.length,
                  f.decimals);
    console_write(line);
  }
}

void show_exit_message(const std::string& text) { console_write_error(text + "\n"); }

}  // namespace kovu
