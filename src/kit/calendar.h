// The pop-up month calendar and the enhanced date input built on it.
//
// The calendar shows the days of one month as a grid of labels inside a framed
// rectangle, the selected date and its weekday on the top frame line, and lets the
// user move by day, week, month and year, jump to today, type a date (F7) or jump by
// the first character of a label. It draws straight onto the screen cells of the
// rectangle; the caller opens and closes the window under it.
#pragma once

#include <cstdint>

namespace kovu {

// "01" ... "31" and an empty text that ends the list.
extern const char* const kDayLabels[32];
// Indexed by weekday number: 0 Sunday, 1 Monday ... 6 Saturday.
const char* weekday_name(int weekday);

// Returns 1 when the user accepted a day (the date, "DD/MM/CCYY", is then in `date`
// and in calendar_result()), -1 on Esc (`date` untouched). `date` holds the starting
// month and year and has room for 11 bytes; `selected` is the starting day's index.
int calendar(int top, int left, int bottom, int right, uint32_t normal_attr,
             uint32_t selected_attr, uint32_t frame_attr, const char* frame,
             const char* const* labels, int selected, char* date);
// The shared buffer holding the date the calendar accepted last.
const char* calendar_result();

// The on_enter function of record date fields. With the flag set it does nothing
// unless date_now_mode is on; otherwise it runs the calendar on today's date and, when
// a day is accepted, writes that date into the edit text through the field's picture.
// With field -1 (the calendar as a look-up tool) the text gets "DD/MM/CCYY" and needs
// room for 11 bytes.
int date_field_enter(int field, char* text, int flag);

// The main screen's function-key bar: called with 6 when the calendar comes up (its
// row of labels) and with -1 when it goes (the row shown before comes back). Installed
// by the program; without it the bar is left alone.
using CalendarKeyBar = void (*)(int row);
void calendar_set_key_bar(CalendarKeyBar hook);

}  // namespace kovu
