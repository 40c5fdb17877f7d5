// Index Info (Ctrl-F): the open indexes of the main screen's table, each with its file
// name as opened and its key expression, then its compound indexes, each file with its
// tags' keys, in a panel that stays until Esc.
//
// Three rows per index (name, expression, an empty row) under one empty row; an index
// set aside as damaged says so after its expression. The panel grows down from row 3,
// its shadow stopping short of the key bar; when more indexes are open than fit, Up,
// Down, PgUp, PgDn, Home and End move through them, and an arrow on the right frame
// tells that more lie above or below. A name too long for its row is shown as "/.../"
// and its last component, like the title line does.
#include "commands/index_info.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "commands/index_command.h"
#include "commands/panel_key.h"
#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/ntx_format.h"
#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/file_names.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/view_state.h"

namespace kovu {

namespace {

constexpr int kTop = 3, kLeft = 8, kRight = 68;
constexpr int kFewestRows = 3;  // text rows the panel keeps on the smallest main screen
constexpr int kTextColumn = 1;
constexpr int kTextWidth = kRight - kLeft - 1 - 2 * kTextColumn;

std::string fitted_name(const std::string& prefix, const std::string& name) {
  std::string line = prefix + name;
  if (static_cast<int>(line.size()) <= kTextWidth) return line;
  line = prefix + "/.../" + last_component(name);
  if (static_cast<int>(line.size()) > kTextWidth) line.resize(kTextWidth);
  return line;
}

std::vector<std::string> info_lines(int area) {
  std::vector<std::string> lines;
  for (int handle : open_indexes(area)) {
    IndexHandle* ix = ntx_handle(handle);
    if (!ix) continue;
    std::string expression = text_trim_right(
        std::string_view(hdr_expression(ix), strnlen(hdr_expression(ix), kNtxMaxExpression)));
    lines.push_back(fitted_name("Name of Index File: ", ix->name));
    // An index set aside is still open, but orders nothing until it is rebuilt.
    lines.push_back("Expression: " + expression +
                    (ntx_damage(handle) != kNtxSound ? "  (damaged: rebuild it with F6)" : ""));
    lines.push_back("");
  }
  // Compound indexes: the file, then each tag with its key, condition and flags; the
  // tag in charge of the order is marked as Table Info marks it.
  WorkArea* wa = table_area(area);
  for (int file : cdx_files_of(area)) {
    CdxFile* f = cdx_file(file);
    if (!f || !f->name) continue;
    lines.push_back(fitted_name("Name of Index File: ", f->name));
    const int count = cdx_tag_count(file);
    for (int t = 0; t < count; ++t) {
      const int tag = cdx_tag(file, t);
      const CdxTagSpec spec = cdx_tag_spec(tag);
      const bool in_charge = wa && wa->order == order_of_cdx_tag(tag);
      lines.push_back("Tag " + spec.name + (in_charge ? "*" : "") + ": " + spec.expression +
                      (spec.filter.empty() ? "" : "  FOR " + spec.filter) +
                      (spec.unique ? "  UNIQUE" : "") + (spec.descending ? "  DESCENDING" : ""));
    }
    lines.push_back("");
  }
  return lines;
}

// The panel's last row: the row above the key bar is left for its shadow.
int last_panel_row() {
  const ScreenGeometry& g = screen_geometry;
  int bar = g.top + g.rows + 4;
  int last = bar - 2;
  if (last < kTop + kFewestRows + 2) last = kTop + kFewestRows + 2;
  return last;
}

void draw_lines(const std::vector<std::string>& lines, int first, int shown, int bottom,
                uint32_t attr) {
  win_clear(0);
  for (int r = 0; r < shown && first + r < static_cast<int>(lines.size()); ++r) {
    const std::string& text = lines[static_cast<size_t>(first + r)];
    int n = static_cast<int>(text.size()) < kTextWidth ? static_cast<int>(text.size()) : kTextWidth;
    win_write_n(1 + r, kTextColumn, text.c_str(), n);
  }
  // The right frame: an arrow where lines are hidden beyond the panel's first or last
  // text row, the frame's own line elsewhere.
  bool above = first > 0;
  bool below = first + shown < static_cast<int>(lines.size());
  scr_put(kTop + 2, kRight, above ? "\030" : "\272", 1, above ? 15 : attr, 0);
  scr_put(bottom - 1, kRight, below ? "\031" : "\272", 1, below ? 15 : attr, 0);
}

}  // namespace

void index_info() {
  std::vector<std::string> lines = info_lines(current_area);
  if (lines.empty()) {
    message_box(10, 15, 15, 60, colour(kColourInformation), "", "No index opened");
    return;
  }
  const int wanted_bottom = kTop + 1 + 1 + static_cast<int>(lines.size());
  const int bottom = wanted_bottom < last_panel_row() ? wanted_bottom : last_panel_row();
  const uint32_t attr = colour(kColourTableInfo);
  int window = win_open({.top = kTop, .left = kLeft, .bottom = bottom, .right = kRight,
                         .attribute = attr, .frame = kDoubleFrame,
                         .frame_attr = attr, .title = " Index File Info ",
                         .title_attr = attr, .shadow = true});
  if (window < 0) return;
  const int shown = bottom - kTop - 2;  // text rows below the empty first one
  // The rows that can start a page are those of an index's first line.
  const int last_first = static_cast<int>(lines.size()) > shown
                             ? (static_cast<int>(lines.size()) - shown + 2) / 3 * 3
                             : 0;
  int first = 0;
  draw_lines(lines, first, shown, bottom, attr);
  for (;;) {
    int key = panel_key();
    if (key == kKeyEsc) break;
    int page = shown / 3 * 3 > 0 ? shown / 3 * 3 : 3;
    int next = first;
    switch (key) {
      case kKeyDown: next = first + 3; break;
      case kKeyUp: next = first - 3; break;
      case kKeyPgDn: next = first + page; break;
      case kKeyPgUp: next = first - page; break;
      case kKeyHome: next = 0; break;
      case kKeyEnd: next = last_first; break;
      default: break;
    }
    if (next > last_first) next = last_first;
    if (next < 0) next = 0;
    if (next != first) {
      first = next;
      draw_lines(lines, first, shown, bottom, attr);
    }
  }
  win_close(window);
}

void run_index_info(CommandCall&) { index_info(); }

}  // namespace kovu
