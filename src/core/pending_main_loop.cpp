// Stand-in for the main screen: until it exists, the open table is described on
// standard output.
#include <cstdio>

#include "core/globals.h"
#include "core/jobs.h"
#include "engine/table.h"
#include "platform/console.h"

namespace kovu {

void main_loop(int, int, int, int, const char*, std::string& table_name) {
  if (current_area < 0) {
    console_write_error("The table picker is not available in this build yet.\n");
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

}  // namespace kovu
