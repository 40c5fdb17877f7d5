// What the program tells the user when a record write, or an index, did not simply
// work: that nothing was written and why, or that the records were written but an index
// could not follow them and is set aside until it is rebuilt (F6). Every text is fitted
// to the standard message box (rows 10-15, columns 15-60) by breaking its lines at
// blanks (kit/text_fit.h), so that no reason is cut.
//
// An index set aside no longer orders the main screen: the remembered place of the
// ordered walk is forgotten and the filter, when on, is built again.
#pragma once

#include <string>

namespace kovu {

// An error box with `text` and, on the lines after it, the reason noted for the failure.
void show_failure(const std::string& text);

// An error box: `done` ("Record written"), that an index was not updated, why, and that
// it must be rebuilt. Every new damage of the area's indexes counts as reported.
void show_index_set_aside(int area, const std::string& done);

// Reports, once each, the indexes of the area set aside since the last report (found
// damaged while the screen read them, or by another command). True when a box was shown.
bool report_new_index_damage(int area);

}  // namespace kovu
