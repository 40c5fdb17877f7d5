// The program's globals: the table on the main screen, the paths of the program and
// its companion, the start flags, the date formats and the main-screen geometry as
// configured. Start-up and the main loop set them; every part of the program reads
// them. The view of the table (columns, shown fields, the filter list and the
// positions) is in view_state.h, filter_list.h and visible_positions.h.
#pragma once

#include <cstdint>
#include <string>

namespace kovu {

extern bool record_view;          // record view, else browse view
extern int16_t current_area;      // the main screen's table, -1 none
extern std::string table_path;    // the main screen's table as the user named it
extern std::string program_path;  // the running program, from /proc/self/exe
extern std::string companion_path;
extern bool create_mode;          // started with /N or /S
extern bool calculator_only;      // started with /C
extern std::string date_display_format;  // with a three-letter month, e.g. "MMM/DD/YY"
extern std::string date_input_format;    // numeric, e.g. "MM/DD/YY"
extern int main_top, main_left, main_rows, main_width;
// True when the configuration table set the columns (main_left, main_width) or the
// rows (main_top, main_rows) of the main screen; what it did not set follows the
// screen's size when the terminal is resized.
extern bool configured_columns, configured_rows;

// The configuration table's settings besides the geometry and the colours (read by
// app/configuration.h).
constexpr int kChartSeries = 15;

struct ChartSettings {
  int16_t label_decimals = 0;  // record 90
  int16_t linear_scale = 0;    // record 91
  int16_t style[kChartSeries] = {};   // records 92, 94, ... 120
  int16_t colour[kChartSeries] = {};  // records 93, 95, ... 121
  int16_t reserved = 0;        // record 122: read and kept
};

extern int record_name_column;   // record view: inner column of the field names
extern int record_value_column;  // record view: inner column of the values
extern ChartSettings chart_settings;

// The current directory with a '/' at its end: the directory of names given without one.
std::string current_dir_path();
// The main screen's table as a full path (the name it was opened by, made absolute).
std::string table_full_path();

// The picture every date input of a record's field is typed in (the record form,
// replace and search & replace): the country's input picture with the year in full
// ("MM/DD/YY" gives "MM/DD/CCYY"). The text stays put until date_input_format changes,
// so inputs may keep pointing at it while their form runs.
const char* record_date_picture();
// The picture of a date and time (a Visual FoxPro T field): record_date_picture, a blank
// and the time's digits ("MM/DD/CCYY 99:99:99"); the kit's default one when the country
// gives no date picture. It stays put as record_date_picture does.
const char* record_datetime_picture();

}  // namespace kovu
