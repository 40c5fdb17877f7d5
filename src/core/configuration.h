// The configuration table: the program's geometry, record-view columns, colours and
// chart settings, read once at start-up from "KOVUCFG.DBF" (version byte 0xDB, one
// setting per record in the numeric field PAR_VALUE).
#pragma once

#include <cstdint>
#include <string>

namespace kovu {

constexpr int kChartSeries = 15;

struct ChartSettings {
  int16_t label_decimals = 0;  // record 90
  int16_t linear_scale = 0;    // record 91
  int16_t style[kChartSeries] = {};   // records 92, 94, ... 120
  int16_t colour[kChartSeries] = {};  // records 93, 95, ... 121
  int16_t reserved = 0;        // record 122: read and kept
};

extern int16_t record_name_column;   // record view: inner column of the field names
extern int16_t record_value_column;  // record view: inner column of the values
extern ChartSettings chart_settings;

// Where the configuration table is looked for: beside the program, then in the user's
// configuration directory. "" when neither holds one.
std::string configuration_path(const std::string& program);
// Reads the table at `path` into the settings; the geometry pairs are taken only when
// they fit a screen of `screen_rows` x `screen_columns`. Returns 0 when the table was
// read, -1 when it was missing or not a configuration table (defaults stay).
int read_configuration_from(const std::string& path, int screen_rows, int screen_columns);

}  // namespace kovu
