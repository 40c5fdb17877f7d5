// Reading the configuration table. See configuration.h.
//
// A table without a numeric PAR_VALUE field is ignored as a whole, like one without the
// 0xDB mark: reading every setting as 0 would paint every colour black on black.
// Records beyond the table's end read as blank records, so their settings become 0
// (a geometry pair is still checked before it is taken: a width or a row count of 0
// from a short table would leave no screen to draw on, so such a pair is refused).
// Whatever of a table found cannot be used is told once, on the first main screen.
#include "app/configuration.h"

#include <cmath>
#include <string>

#include "app/jobs.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/text_fit.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "session/session.h"

namespace kovu {

namespace {

constexpr unsigned char kConfigurationVersion = 0xDB;

std::string notice;
bool notice_shown = false;

// The notice: the table by its path, then what is wrong with it, a line each.
void note(const std::string& path, const std::string& what) {
  if (notice.empty()) notice = fit_path(path, 38);
  notice += "\n" + what;
}

int32_t setting(int area, FieldRef value_field, int32_t record) {
  table_go(area, record);
  double value = field_number(value_field);
  if (!std::isfinite(value)) return 0;
  if (value > 2147483647.0) return 2147483647;
  if (value < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(value));
}

}  // namespace

std::string configuration_path(const std::string& program) {
  std::string beside = resolve_name_case(directory_of(program) + "KOVUCFG.DBF");
  if (file_exists(beside)) return beside;
  std::string dir = user_config_directory();
  if (!dir.empty()) {
    std::string user = resolve_name_case(dir + "/KOVUCFG.DBF");
    if (file_exists(user)) return user;
  }
  return std::string();
}

const std::string& configuration_notice() { return notice; }

void show_configuration_notice() {
  if (notice.empty() || notice_shown) return;
  notice_shown = true;
  message_box(10, 15, 15, 60, default_colour(kColourError), " Configuration ", notice.c_str());
}

int read_configuration_from(const std::string& path, int screen_rows, int screen_columns) {
  notice.clear();
  notice_shown = false;
  if (path.empty()) return -1;
  int previous = table_current();
  failure_clear();
  int area = table_open(path);
  if (area < 0) {
    note(path, failure_reason().empty() ? "cannot be opened: not used"
                                        : "not used: " + failure_reason());
    table_select(previous);
    return -1;
  }
  WorkArea* wa = table_area(area);
  FieldRef value_field = field_by_name("PAR_VALUE");
  char type = field_type(value_field);
  if (wa->header[0] != kConfigurationVersion || (type != 'N' && type != 'F')) {
    note(path, wa->header[0] != kConfigurationVersion ? "not marked as a configuration table"
                                                      : "has no numeric field PAR_VALUE");
    note(path, "not used: the built-in settings stay");
    table_close(area);
    table_select(previous);
    return -1;
  }
  const int32_t records = table_record_count(area);
  if (records < kConfigurationRecords) {
    note(path, "holds " + std::to_string(records < 0 ? 0 : records) + " of the " +
                   std::to_string(kConfigurationRecords) + " settings;");
    note(path, "the missing ones are taken as 0");
  }
  int32_t left = setting(area, value_field, 80);
  int32_t top = setting(area, value_field, 81);
  int32_t width = setting(area, value_field, 82);
  int32_t rows = setting(area, value_field, 83);
  record_name_column = setting(area, value_field, 84);
  record_value_column = setting(area, value_field, 85);
  chart_settings.label_decimals = static_cast<int16_t>(setting(area, value_field, 90));
  chart_settings.linear_scale = static_cast<int16_t>(setting(area, value_field, 91));
  for (int i = 0; i < kChartSeries; ++i) {
    chart_settings.style[i] = static_cast<int16_t>(setting(area, value_field, 92 + 2 * i));
    chart_settings.colour[i] = static_cast<int16_t>(setting(area, value_field, 93 + 2 * i));
  }
  chart_settings.reserved = static_cast<int16_t>(setting(area, value_field, 122));

  // Too small to be of use is refused like too large for the screen; only the first
  // is told, since a table made for a larger screen is refused on a smaller one.
  const bool usable_width = width >= kMinimumMainColumns - 1;
  const bool usable_rows = rows >= kMinimumMainRows;
  if (left >= 0 && usable_width && static_cast<int64_t>(left) + width <= screen_columns - 1) {
    main_left = left;
    main_width = width;
    configured_columns = true;
  }
  if (top >= 0 && usable_rows && static_cast<int64_t>(top) + rows <= screen_rows - 5) {
    main_top = top;
    main_rows = rows;
    configured_rows = true;
  }
  if (!usable_width || !usable_rows)
    note(path, "screen " + std::to_string(static_cast<int64_t>(width) + 1) + " x " +
                   std::to_string(static_cast<int64_t>(rows) + 5) + " too small: not used");
  for (int record = 1; record <= 2 * kColourPairs; ++record)
    set_colour_record(record, setting(area, value_field, record));
  table_close(area);
  table_select(previous);
  return 0;
}

// Start-up calls this after the default geometry has been set from the screen's size,
// so the screen is main_rows + 5 rows by main_width + 1 columns here.
void read_configuration() {
  read_configuration_from(configuration_path(program_path), main_rows + 5, main_width + 1);
}

}  // namespace kovu
