// The month calendar and the enhanced date input. See calendar.h.
//
// The grid is laid out once per month from the rectangle: as many columns of cells as
// fit with two cells of room each, the spare width spread as equal gaps. The month
// keys (F3, F4) wrap within the year and clamp the day to the new month; stepping by
// day past either end of the month goes on into the next or previous month in the
// same way, so the year stays (31 December, Right: 1 January of that year). Only F1
// and F2 change the year.
#include "kit/calendar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/date_convert.h"
#include "kit/date_input.h"
#include "kit/input.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/picture.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/key_codes.h"

namespace kovu {

const char* const kDayLabels[32] = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11",
    "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22",
    "23", "24", "25", "26", "27", "28", "29", "30", "31", ""};

namespace {

const char* const kWeekdayNames[7] = {"Monday", "Tuesday",  "Wednesd\240y", "Thursday",
                                      "Friday", "Saturday", "Sunday"};
constexpr char kCalendarPicture[] = "DD/MM/CCYY";
constexpr uint16_t kKeyF2 = function_key(2, 0), kKeyF3 = function_key(3, 0),
                   kKeyF4 = function_key(4, 0), kKeyF5 = function_key(5, 0),
                   kKeyF7 = function_key(7, 0);

char result_buffer[11];
CalendarKeyBar key_bar_hook = nullptr;

struct CalendarGrid {
  int16_t count, last, selected, first_visible, last_visible, columns, cells, cell_width,
      rows, gap, margin;
  uint32_t normal_attr, selected_attr;
};

struct Calendar {
  int top, left, bottom, right;
  uint32_t frame_attr;
  bool double_frame;
  const char* const* labels;
  int day, month, year;
  CalendarGrid grid;
};

void date_text(const Calendar& c, char* out) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", c.day, c.month, c.year);
  std::memcpy(out, text, 10);
  out[10] = '\0';
}

int weekday_of(int day, int month, int year) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
  return date_weekday(text);
}

// Takes a "DD/MM/CCYY" text when it is a valid date.
bool set_date(Calendar& c, const char* text) {
  int d, m, y;
  if (!text || date_check_text(text) != 0 || std::sscanf(text, "%d%*c%d%*c%d", &d, &m, &y) != 3)
    return false;
  c.day = d;
  c.month = m;
  y = date_complete_year(y);
  if (y > 9999) return false;
  c.year = y;
  return true;
}

void set_today(Calendar& c) {
  char today[11];
  date_today(today);
  set_date(c, today);
}

void lay_out(Calendar& c) {
  CalendarGrid& g = c.grid;
  int length = month_length(c.month, c.year);
  int count = 0, widest = 1;
  while (count < length && c.labels[count] && c.labels[count][0] != '\0') {
    int w = static_cast<int>(std::strlen(c.labels[count]));
    if (w > widest) widest = w;
    ++count;
  }
  if (count < 1) count = 1;
  g.count = static_cast<int16_t>(count);
  g.last = static_cast<int16_t>(count - 1);
  g.cell_width = static_cast<int16_t>(widest);
  int columns = (c.right - c.left - 3) / (widest + 2);
  if (columns < 1) columns = 1;
  g.columns = static_cast<int16_t>(columns);
  int rows = c.bottom - c.top - 1;
  if (rows < 1) rows = 1;
  g.rows = static_cast<int16_t>(rows);
  g.cells = static_cast<int16_t>(rows * columns);
  int free = c.right - c.left - 1 - columns * widest;
  if (free < 0) free = 0;
  g.gap = static_cast<int16_t>(free / (columns + 1));
  g.margin = static_cast<int16_t>((free % (columns + 1)) / 2);
  if (c.day > count) c.day = 1;  // a day the month does not have: its first day
  if (c.day < 1) c.day = 1;
  g.selected = static_cast<int16_t>(c.day - 1);
  if (g.first_visible > g.selected || g.first_visible + g.cells <= g.selected || g.first_visible < 0)
    g.first_visible = static_cast<int16_t>(g.selected - g.selected % columns - (rows - 1) * columns);
  if (g.first_visible < 0) g.first_visible = 0;
  int last_visible = g.first_visible + g.cells - 1;
  g.last_visible = static_cast<int16_t>(last_visible > g.last ? g.last : last_visible);
}

void draw(Calendar& c) {
  lay_out(c);
  const CalendarGrid& g = c.grid;
  char line = c.double_frame ? '\315' : '\304';
  for (int col = c.left + 1; col <= c.right - 1; ++col) scr_put(c.top, col, &line, 1, c.frame_attr, 0);
  char date[11], header[40];
  date_text(c, date);
  int weekday = weekday_of(c.day, c.month, c.year);
  std::snprintf(header, sizeof header, "%s %s", date, weekday_name(weekday));
  int n = static_cast<int>(std::strlen(header));
  if (n > c.right - c.left - 1) n = c.right - c.left - 1;
  if (n > 0) scr_put(c.top, c.left + 1, header, n, c.frame_attr | (weekday == 0 ? 4u : 0u), 0);

  int inner = c.right - c.left - 1;
  for (int r = 0; r < g.rows; ++r)
    for (int col = 0; col < inner; ++col) scr_put(c.top + 1 + r, c.left + 1 + col, " ", 1, g.normal_attr, 0);
  for (int k = g.first_visible; k <= g.last_visible; ++k) {
    int v = k - g.first_visible;
    int row = c.top + 1 + v / g.columns;
    int col = c.left + 1 + g.margin + g.gap + (v % g.columns) * (g.cell_width + g.gap);
    uint32_t attr = k == g.selected ? g.selected_attr : g.normal_attr;
    if (weekday_of(k + 1, c.month, c.year) == 0) attr |= 4;
    int w = static_cast<int>(std::strlen(c.labels[k]));
    if (col + w > c.right) w = c.right - col;
    if (w > 0) scr_put(row, col, c.labels[k], w, attr, 0);
  }
}

// The months wrap within the year: the year changes only by F1 and F2.
void next_month(Calendar& c) {
  if (++c.month > 12) c.month = 1;
}

void previous_month(Calendar& c) {
  if (--c.month < 1) c.month = 12;
}

// The day after a month change by F3 or F4.
void clamp_day(Calendar& c) {
  if (c.month == 2 && c.day > 28) c.day = 28;
  if (c.day == 31 && (c.month == 4 || c.month == 6 || c.month == 9 || c.month == 11)) c.day = 30;
}

// F7: a small window with a date field; any ending key but Esc takes the typed date.
void input_date(Calendar& c) {
  int calendar_window = win_select(-1);
  int index = win_open({.top = 15, .left = 37, .bottom = 19, .right = 68,
                        .attribute = colour(kColourDialogWindow), .keep_cursor = true,
                        .shadow = true});
  if (index < 0) return;
  draw_frame(kDoubleFrame, 1, 3, 3, 28);
  win_write(2, 4, " Input date: ");
  char shown[11], value[9];
  date_text(c, shown);
  std::memcpy(value, date_from_text(shown, kCalendarPicture), 8);
  value[8] = '\0';
  form_field_attr(colour(kColourDialogInput));
  field_add_date(2, 17, value);
  field_picture(kCalendarPicture);
  int key = form_read();
  win_close(index);
  win_select(calendar_window);
  if (key == kKeyEsc) return;
  char typed[11];
  std::memcpy(typed, date_to_text(value, kCalendarPicture), 10);
  typed[10] = '\0';
  set_date(c, typed);
}

void jump_to_label(Calendar& c, int key) {
  const CalendarGrid& g = c.grid;
  int wanted = upper_ascii(key);
  for (int step = 1; step <= g.count; ++step) {
    int k = (g.selected + step) % g.count;
    if (upper_ascii(static_cast<unsigned char>(c.labels[k][0])) == wanted) {
      c.day = k + 1;
      return;
    }
  }
}

}  // namespace

const char* weekday_name(int weekday) {
  if (weekday < 0 || weekday > 6) weekday = 0;
  return kWeekdayNames[(weekday + 6) % 7];
}

const char* calendar_result() { return result_buffer; }

void calendar_set_key_bar(CalendarKeyBar hook) { key_bar_hook = hook; }

int calendar(int top, int left, int bottom, int right, uint32_t normal_attr,
             uint32_t selected_attr, uint32_t frame_attr, const char* frame,
             const char* const* labels, int selected, char* date) {
  Calendar c{};
  c.top = top;
  c.left = left;
  c.bottom = bottom;
  c.right = right;
  c.frame_attr = frame_attr;
  c.double_frame = frame && std::memcmp(frame, kDoubleFrame, 8) == 0;
  c.labels = labels ? labels : kDayLabels;
  c.grid.normal_attr = normal_attr;
  c.grid.selected_attr = selected_attr;
  c.grid.first_visible = -1;
  if (!set_date(c, date)) set_today(c);
  if (selected >= 0 && selected < month_length(c.month, c.year)) c.day = selected + 1;
  if (key_bar_hook) key_bar_hook(6);

  int result = -1;
  for (;;) {
    draw(c);
    uint16_t key = key_read();
    CalendarGrid& g = c.grid;
    if (key == kKeyEnter) {
      date_text(c, result_buffer);
      if (date) std::memcpy(date, result_buffer, 11);
      result = 1;
      break;
    }
    if (key == kKeyEsc) break;
    switch (key) {
      case kKeyLeft:
        if (g.selected > 0) {
          --c.day;
        } else {
          previous_month(c);
          c.day = month_length(c.month, c.year);
        }
        break;
      case kKeyRight:
        if (g.selected < g.last) {
          ++c.day;
        } else {
          next_month(c);
          c.day = 1;
        }
        break;
      case kKeyUp:
        if (g.selected - g.columns >= 0) c.day -= g.columns;
        break;
      case kKeyDown:
        if (g.selected + g.columns <= g.last) c.day += g.columns;
        break;
      case kKeyHome: c.day = 1; break;
      case kKeyEnd: c.day = g.count; break;
      case kKeyPgUp:
        if (g.cells < g.count) {
          c.day -= g.cells;
          if (c.day < 1) c.day = 1;
          g.first_visible = static_cast<int16_t>(g.first_visible - g.cells < 0 ? 0 : g.first_visible - g.cells);
        }
        break;
      case kKeyPgDn:
        if (g.cells < g.count) {
          c.day += g.cells;
          if (c.day > g.count) c.day = g.count;
          if (g.first_visible + g.cells <= g.last) g.first_visible = static_cast<int16_t>(g.first_visible + g.cells);
        }
        break;
      // Years stay four-digit: a shorter one would read back as another century.
      case kKeyF1: if (c.year < 9999) ++c.year; break;
      case kKeyF2: if (c.year > 1000) --c.year; break;
      case kKeyF3: next_month(c); clamp_day(c); break;
      case kKeyF4: previous_month(c); clamp_day(c); break;
      case kKeyF5: set_today(c); break;
      case kKeyF7: input_date(c); break;
      default:
        if (key > 0 && key < 256) jump_to_label(c, key);
        break;
    }
  }
  if (key_bar_hook) key_bar_hook(-1);
  return result;
}

int date_field_enter(int field, char* text, int flag) {
  if (flag && !date_now_mode) return 0;
  char today[11];
  date_today(today);
  int day = std::atoi(today);
  uint32_t attr = colour(kColourCalendar);
  int previous = win_select(-1);
  int index = win_open({.top = 6, .left = 35, .bottom = 11, .right = 70, .attribute = attr,
                        .frame = kDoubleFrame, .frame_attr = attr, .shadow = true});
  if (index < 0) return 0;
  int accepted = calendar(6, 35, 11, 70, attr, colour(kColourCalendarSecond), attr, kDoubleFrame,
                          kDayLabels, day - 1, today);
  win_close(index);
  win_select(previous);
  if (accepted != 1 || !text) return 0;
  int d = 0, m = 0, y = 0;
  if (std::sscanf(calendar_result(), "%d/%d/%d", &d, &m, &y) != 3) return 0;
  char stored[16];
  std::snprintf(stored, sizeof stored, "%04d%02d%02d", y % 10000, m % 100, d % 100);
  Field* f = field_get(field);
  if (!f) {
    std::memcpy(text, calendar_result(), 11);
    return 0;
  }
  char picture[kEditCapacity];
  field_working_picture(f, false, picture);
  const char* shown = date_to_text(stored, picture);
  size_t n = strnlen(shown, static_cast<size_t>(f->length));
  std::memcpy(text, shown, n);
  return 0;
}

}  // namespace kovu
