// The chart: its description (series, viewport, texts, colours and styles, ranges),
// the chart engine that draws a description into the graphics frame, and the command
// that charts the marked numeric fields of the main screen's table.
//
// The description keeps its values from one chart to the next; the command sets what
// it needs each time. A series is a function of the point index 0 .. last_point that
// gives a real value; one series gives the x values, every other series with a
// function is drawn against them.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "session/command_call.h"

namespace kovu {

constexpr int kChartSlots = 16;

using ChartSeriesFunction = double (*)(void* context, int32_t point);

// Flags word.
constexpr uint16_t kChartGrid = 0x0001;
constexpr uint16_t kChartAxes = 0x0002;  // axes, ticks and labels

// Series style word.
constexpr uint16_t kStyleLine = 0x0001;     // join the points with lines
constexpr uint16_t kStyleMarkers = 0x0FFE;  // 0x0002 .. 0x0800: marker glyph 8 .. 18
constexpr uint16_t kStyleBars20 = 0x2000;   // bars 20 pixels wide per point
constexpr uint16_t kStyleBars40 = 0x4000;   // bars 40 pixels wide per point
constexpr uint16_t kStyleDrop = 0x8000;     // a vertical line down to the x axis

struct ChartSeries {
  ChartSeriesFunction function[kChartSlots] = {};
  void* context = nullptr;    // handed to every function
  int32_t last_point = 0;     // number of points - 1
  int16_t x_series = 0;
  int16_t linear = 1;         // 1 linear, 0 logarithmic value axis
  uint16_t flags = kChartAxes;
  // Shown the points read (twice the number of points: the ranges, then the plot)
  // and asked between them whether to stop; null: nothing shown, never asked.
  const Progress* progress = nullptr;
};

struct ChartViewport {
  int16_t left = -1, width = -1, bottom = -1, height = -1;
  int16_t x_divisions = 10, y_divisions = 10;
};

struct ChartTexts {
  const char* title = nullptr;
  const char* value_name = nullptr;
  const char* x_format = nullptr;  // null: "%3.1f"
  const char* y_format = nullptr;  // null: "%5.2f"
  const char* x_title = nullptr;
  const char* y_title = nullptr;
};

struct ChartColours {
  uint16_t x_axis = 15, y_axis = 15, y_grid = 15, x_grid = 15;
  uint16_t x_title = 15, y_title = 15, title = 15, value_name = 15;
  uint16_t series[kChartSlots] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  uint16_t style[kChartSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  uint16_t x_label = 15, y_label = 15;
};

struct ChartRanges {
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  int16_t automatic = 1;  // 1: the ranges come from the data
};

extern ChartSeries chart_series;
extern ChartViewport chart_viewport;
extern ChartTexts chart_texts;
extern ChartColours chart_colours;
extern ChartRanges chart_ranges;

// Results of chart_draw.
enum ChartResult {
  kChartDrawn = 0,
  kChartStopped = -1,       // the user stopped the reading of the points
  kChartModeSet = -2,       // drawn, after setting a graphics mode
  kChartLogarithmError = -3,
  kChartNoXDivisions = -10,
  kChartNoYDivisions = -11,
  kChartEmptyXRange = -12,
  kChartEmptyYRange = -13,
};

constexpr const char* kLogarithmErrorText = "Error in data for logarithm scale!";

int chart_draw();

// Charts the marked numeric fields of the main screen's table over a range of records
// that it asks for, shows the chart until a key other than F2 is pressed (F2 saves it
// as a PNG file beside the table) and goes back to the record that was current.
void chart_command();
void run_chart(CommandCall&);  // Ctrl-G

}  // namespace kovu
