// The filter list and its builds. See filter_list.h.
#include "session/filter_list.h"

#include "engine/expr.h"
#include "engine/record_filter.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "session/session.h"

namespace kovu {

int32_t filter_count = -1;
std::vector<int32_t> filter_list;

namespace {

std::string applied_expression;  // the expression of the list in force

void error_box(const char* text) {
  message_box(10, 15, 15, 60, colour(kColourError), " ERROR ", text);
}

}  // namespace

void filter_off() { filter_count = -1; }

int filter_list_build(const std::string& expression, const Progress* progress) {
  int area = current_area;
  table_select(area);
  unsigned char* form = nullptr;
  if (expr_compile(expression.c_str(), &form) < 0) {
    error_box("Error in filter expression");
    return -1;
  }
  std::vector<int32_t> passed;
  int rc = filter_build(area, form, &passed, progress);
  expr_free(form);
  if (rc == kFilterNotLogical) {
    filter_off();
    error_box("Type mismatch or not expression");
    return -1;
  }
  if (rc == kFilterStopped) return -1;  // the user stopped it: the filter stays as it was
  if (rc != kFilterBuilt) {
    filter_off();
    error_box("The table cannot be read");
    return -1;
  }
  filter_list.assign(1, 0);
  filter_list.insert(filter_list.end(), passed.begin(), passed.end());
  filter_count = static_cast<int32_t>(passed.size());
  applied_expression = expression;
  return 0;
}

int filter_rebuild() {
  int area = current_area;
  if (!table_area(area)) return -1;
  if (filter_count < 0) return 1;
  int32_t recno = table_recno(area);
  int rc = filter_list_build(applied_expression, nullptr);
  if (recno > 0) table_go(area, recno);
  return rc;
}

}  // namespace kovu
