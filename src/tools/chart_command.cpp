// The chart command (Ctrl-G): the marked numeric fields of the main screen's table,
// up to 15 in field order, charted over a range of records. See chart.h.
//
// The series read their values straight from the table file, a block of records at a
// time, without record locks and without touching the area's record buffer; the
// chart engine reads every point twice (ranges, then plot), so a chart of a million
// records holds no more than one block of them. A read that fails ends the chart with
// a message instead of a picture of zeros.
//
// A configured series whose style and colour are both 0 (the setting is missing, as
// it is with no configuration table) is drawn as the description's initial one: joined
// by lines, in the colour of its series number; style 0 in colour 0 would draw nothing
// at all. The label decimals are kept to 0-15.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "engine/table_blocks.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "session/main_screen_save.h"
#include "session/session.h"
#include "session/view_state.h"
#include "tools/chart.h"
#include "tools/chart_screen.h"
#include "tools/gfx.h"

namespace kovu {

namespace {

constexpr int64_t kBlockBytes = 1 << 20;

struct SeriesField {
  uint16_t offset = 0, length = 0;
};

// The table behind the series: where each field lies in a record, and the block of
// records read last.
struct ChartSource {
  int area = -1;
  int32_t start = 1;
  int record_length = 0;
  SeriesField fields[kChartSeries];
  std::vector<unsigned char> block;
  int32_t block_first = 0, block_records = 0;
  int32_t per_block = 1;
  bool failed = false;
};

const unsigned char* record_of(ChartSource& source, int32_t point) {
  const int32_t recno = source.start + point;
  if (recno < source.block_first || recno >= source.block_first + source.block_records) {
    const int32_t got =
        table_read_block(source.area, recno, source.per_block, source.block.data());
    if (got < 0) source.failed = true;
    source.block_first = recno;
    source.block_records = got > 0 ? got : 0;
    if (got <= 0) return nullptr;  // past the table's end: a blank record, which reads 0
  }
  return source.block.data() +
         static_cast<size_t>(recno - source.block_first) * static_cast<size_t>(source.record_length);
}

double record_number(void* context, int32_t point) {
  return static_cast<double>(static_cast<ChartSource*>(context)->start) + point;
}

template <int K>
double field_value(void* context, int32_t point) {
  ChartSource& source = *static_cast<ChartSource*>(context);
  const unsigned char* record = record_of(source, point);
  if (!record) return 0;
  const SeriesField& f = source.fields[K];
  return text_to_number(reinterpret_cast<const char*>(record + f.offset), f.length);
}

template <int... K>
constexpr std::array<ChartSeriesFunction, sizeof...(K)> value_functions(std::integer_sequence<int, K...>) {
  return {field_value<K>...};
}
constexpr auto kFieldValues = value_functions(std::make_integer_sequence<int, kChartSeries>{});

// The range dialog; false when it was given up.
bool ask_range(int32_t* start, int32_t* end) {
  const uint32_t attr = colour(kColourDialogWindow);
  int window = win_open({.top = 10, .left = 5, .bottom = 15, .right = 50, .attribute = attr,
                         .frame_attr = attr, .title_attr = attr, .keep_cursor = true,
                         .shadow = true});
  cursor_shape(6, 7);
  draw_frame(kDoubleFrame, 1, 3, 4, 42);
  win_centre(1, " Records range for graphic ");
  win_write(2, 4, " Enter start record number:");
  win_write(3, 4, " Enter  end  record number:");
  int32_t first = *start, last = *end;
  form_field_attr(colour(kColourDialogInput));
  field_add_long(2, 32, &first);
  field_size(0, 10);
  field_add_long(3, 32, &last);
  field_size(0, 10);
  const int key = form_read();
  win_close(window);
  if (!form_accepted(key)) return false;
  *start = first;
  *end = last;
  return true;
}

// The progress window of the reading, as the long record loops have it.
int progress_window(int32_t start, int32_t end) {
  const uint32_t attr = colour(kColourProgress);
  int window = win_open({.top = 8, .left = 15, .bottom = 14, .right = 65, .attribute = attr,
                         .frame_attr = attr, .title_attr = attr, .shadow = true});
  draw_frame(kDoubleFrame, 1, 3, 5, 47);
  win_centre(1, " Graphic ");
  char line[64];
  std::snprintf(line, sizeof line, "Records %ld - %ld", static_cast<long>(start), static_cast<long>(end));
  win_centre(2, line);
  return window;
}

void describe(ChartSource* source, size_t series, int32_t start, int32_t end, char* y_format,
              size_t y_format_size) {
  ChartSeries& s = chart_series;
  for (auto& f : s.function) f = nullptr;
  s.function[0] = record_number;
  for (size_t k = 0; k < series; ++k) s.function[k + 1] = kFieldValues[k];
  s.context = source;
  s.last_point = end - start;
  s.x_series = 0;
  s.linear = chart_settings.linear_scale != 0 ? 1 : 0;
  s.flags = kChartAxes;
  chart_texts.x_format = "%-3.1f";
  const int decimals = std::clamp<int>(chart_settings.label_decimals, 0, 15);
  std::snprintf(y_format, y_format_size, "%%3.%df", decimals);
  chart_texts.y_format = y_format;
  chart_colours.x_axis = chart_colours.y_axis = 15;
  chart_colours.x_grid = chart_colours.y_grid = 5;
  for (int k = 1; k <= kChartSeries; ++k) {
    const int16_t style = chart_settings.style[k - 1], colour_value = chart_settings.colour[k - 1];
    const bool unset = style == 0 && colour_value == 0;
    chart_colours.style[k] = unset ? kStyleLine : static_cast<uint16_t>(style);
    chart_colours.series[k] = unset ? static_cast<uint16_t>(k) : static_cast<uint16_t>(colour_value);
  }
  chart_ranges.automatic = 1;
}

}  // namespace

void chart_command() {
  const int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return;
  const int32_t remembered = table_recno(area);

  std::vector<int> fields;
  for (int i = 0; i < wa->field_count && static_cast<int>(fields.size()) < kChartSeries; ++i)
    if (field_marks[i + 1] && wa->fields[i].type == 'N') fields.push_back(i);
  if (fields.empty()) return;

  const int32_t count = table_record_count(area);
  int32_t start = 1, end = count < 0 ? 0 : count;
  if (!ask_range(&start, &end)) return;
  if (start < 1) start = 1;
  if (start >= end || end > count) end = count;
  if (start > end) return;  // nothing to chart: an empty table, or a start past its end

  ChartSource source;
  source.area = area;
  source.start = start;
  source.record_length = wa->record_length;
  for (size_t k = 0; k < fields.size(); ++k)
    source.fields[k] = SeriesField{wa->fields[fields[k]].offset, wa->fields[fields[k]].length};
  source.per_block = static_cast<int32_t>(std::max<int64_t>(1, kBlockBytes / wa->record_length));
  source.block.resize(static_cast<size_t>(source.per_block) * static_cast<size_t>(wa->record_length));

  char y_format[16];
  describe(&source, fields.size(), start, end, y_format, sizeof y_format);
  int window = progress_window(start, end);
  ProgressBar bar = progress_bar(window, 4, 5, 41);
  Progress progress = progress_of(&bar);
  chart_series.progress = &progress;
  failure_clear();
  const int rc = chart_draw();
  chart_series.progress = nullptr;
  chart_series.context = nullptr;
  win_close(window);
  const bool failed = source.failed;
  source.block = std::vector<unsigned char>();

  if (rc != kChartStopped && !failed)
    chart_show(chart_png_path(table_full_path()));
  gfx_set_mode(kTextMode);
  if (remembered > 0) table_go(area, remembered);
  if (failed)
    message_box(10, 15, 15, 60, colour(kColourError), " Error ",
                with_failure_reason("Records not read").c_str());
}

// Ctrl-G: the main screen is saved around the chart and put back after it.
void run_chart(CommandCall&) {
  MainScreenSave saved;
  chart_command();
  saved.restore();
  win_cursor(-1, -1);
}

}  // namespace kovu
