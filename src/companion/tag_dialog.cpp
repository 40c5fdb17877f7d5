// The tag dialog and its checks. See tag_dialog.h.
//
// The form edits copies of the row, so that Esc (which the form reader stores like any
// other leaving key) cannot change the row. A refused alias sounds the bell and keeps
// the cursor in its input; a refused expression does the same after a box that says
// what the index cannot take in it, as the expression checker reports its own errors.
// Since a form can also be ended from any input (Ctrl-W, F2) without passing the
// others, the whole row is checked again before it is stored, and a refused row brings
// the form back with a bell.
#include "companion/tag_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "companion/result_box.h"
#include "engine/cdx.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/picture.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

// The copies the form edits: blank-padded texts of their inputs' lengths.
struct DialogState {
  int row = 0;
  int area = -1;
  int window = -1;
  const TagRows* rows = nullptr;
  std::vector<char> alias, expression, filter;
};
DialogState* active = nullptr;

std::string text_of(const std::vector<char>& buffer) { return std::string(buffer.begin(), buffer.end()); }

std::vector<char> buffer_of(const std::string& text, int length) {
  std::vector<char> out(static_cast<size_t>(length), ' ');
  std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
  return out;
}

// The input length of a key or FOR text: 49, or the whole of a longer one read from
// an index file.
int expression_length(const std::string& text) {
  int n = static_cast<int>(text.size());
  return std::min(std::max(n, kExpressionLength), kEditCapacity - 1);
}

int refuse() {
  display_bell();
  return 1;
}

void show_refusal(const std::string& what) {
  result_box(colour(kColourError), " Error ", with_failure_reason(what));
  if (active) win_select(active->window);
}

int leave_alias(int) {
  if (!active) return refuse();
  if (tag_alias_check(text_of(active->alias), *active->rows, active->row) != kTagOk) return refuse();
  // Written in place: the input edits this very buffer.
  std::vector<char> stored = buffer_of(tag_text_normal(text_of(active->alias)), kAliasLength);
  std::copy(stored.begin(), stored.end(), active->alias.begin());
  return 0;
}

int leave_key(int) {
  if (!active) return refuse();
  failure_clear();
  int check = tag_key_check(active->area, tag_text_normal(text_of(active->expression)));
  if (check == kExpressionOk) return 0;
  if (check == kExpressionRefused) show_refusal("This key expression cannot be used");
  return refuse();
}

int leave_filter(int) {
  if (!active) return refuse();
  failure_clear();
  if (tag_filter_check(active->area, tag_text_normal(text_of(active->filter))) == kExpressionOk)
    return 0;
  show_refusal("This FOR condition cannot be used");
  return refuse();
}

}  // namespace

int tag_key_check(int area, const std::string& expression) {
  if (expression.empty()) return kExpressionEmpty;
  return cdx_check_key_expression(area, expression) == 0 ? kExpressionOk : kExpressionRefused;
}

int tag_filter_check(int area, const std::string& filter) {
  if (filter.empty()) return kExpressionOk;
  return cdx_check_for_expression(area, filter) == 0 ? kExpressionOk : kExpressionRefused;
}

int tag_dialog(uint32_t attribute, TagRows& rows, int* current, int area, bool* row_added) {
  if (row_added) *row_added = false;
  const int row = *current;
  if (row < 1 || row > rows.count()) return 0;
  const bool empty_row = row == rows.count();
  if (empty_row && rows.count() - 1 >= kMostTags) {
    char text[64];
    std::snprintf(text, sizeof text, "No more than %d tags!", kMostTags);
    message_box(10, 15, 15, 60, colour(kColourError), " Error ", text);
    return 0;
  }
  const TagRow given = empty_row ? TagRow{} : rows.row(row);

  DialogState d;
  d.row = row;
  d.area = area;
  d.rows = &rows;
  d.alias = buffer_of(given.alias, kAliasLength);
  d.expression = buffer_of(given.expression, expression_length(given.expression));
  d.filter = buffer_of(given.filter, expression_length(given.filter));

  char title[32];
  std::snprintf(title, sizeof title, " Tag number %d ", row);
  d.window = win_open({.top = 10, .left = 10, .bottom = 16, .right = 60, .attribute = attribute,
                       .frame = kDoubleFrame, .frame_attr = attribute, .title = title,
                       .title_attr = attribute, .keep_cursor = true, .shadow = true});
  win_write(2, 5, "     Alias :");
  win_write(3, 5, "Expression :");
  win_write(4, 5, "    Filter :");

  bool accepted = false;
  std::string alias, expression, filter;
  for (;;) {
    win_select(d.window);
    form_field_attr(colour(kColourDialogInput));
    field_add_text(2, 18, d.alias.data());
    field_size(kAliasLength, kAliasLength);
    field_on_leave(leave_alias);
    field_add_text(3, 18, d.expression.data());
    field_size(static_cast<int>(d.expression.size()), kExpressionWidth);
    field_on_leave(leave_key);
    field_add_text(4, 18, d.filter.data());
    field_size(static_cast<int>(d.filter.size()), kExpressionWidth);
    field_on_leave(leave_filter);
    active = &d;
    int key = form_read();
    active = nullptr;
    if (key == kKeyEsc || key == kKeyCtrlQ || key == 0) break;
    alias = tag_text_normal(text_of(d.alias));
    expression = tag_text_normal(text_of(d.expression));
    filter = tag_text_normal(text_of(d.filter));
    failure_clear();
    if (tag_alias_check(alias, rows, row) == kTagOk &&
        tag_key_check(area, expression) == kExpressionOk &&
        tag_filter_check(area, filter) == kExpressionOk) {
      accepted = true;
      break;
    }
    display_bell();
  }
  win_close(d.window);
  if (!accepted) return 0;

  TagRow stored = given;
  stored.alias = alias;
  stored.expression = expression;
  stored.filter = filter;
  if (empty_row) {
    rows.row(row) = stored;
    rows.rows.push_back(TagRow{});
    *current = rows.count();
    if (row_added) *row_added = true;
  } else {
    rows.row(row) = stored;
  }
  return 1;
}

}  // namespace kovu
