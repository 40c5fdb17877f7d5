// The function-key bar: seven rows of labels (plain, record form, Ctrl, Alt, Shift,
// dialog, calendar) and the about line. The labels are global and changed for a while
// by the loop and by commands; the bar shows only the key numbers when the main screen
// is narrower than the screen.
//
// Each key takes a tenth of the bar ((W + 1) / 10 columns): its number, then its label
// right after it. On 80 columns that is 8 columns a key, F10's label ending in the
// last column; a wider bar spreads the keys out on the same step.
#include <cstdio>
#include <cstring>

#include "app/main_screen.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "session/help_panel.h"
#include "session/session.h"

namespace kovu {

namespace {
constexpr const char* B = "      ";
}

char key_bar_labels[7][10][7] = {
    {"Info  ", "Fields", "Edit  ", "Browse", "GoTo  ", "Index ", "Find  ", "Delete", "Pack  ",
     "Quit  "},
    {"      ", "Save  ", "      ", "      ", "      ", "Chrcod", "      ", "      ", "      ",
     "      "},
    {"Create", "OShell", "SumFld", "Append", "      ", "CodePg", "FldFnd", "Zap   ", "FldRpl",
     "IndOn "},
    {"Bas2Fl", "Open  ", "Calc  ", "Calend", "SaveAs", "IndFox", "DltRec", "DltAll", "RecAll",
     "DlRev"},
    {"Help  ", "Str2Fl", "EdStrc", "InsRec", "InBuff", "FmBuff", "Find..", "ZapAll", "SchRpl",
     "Fltr "},
    {"      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ",
     "      "},
    {"Year+ ", "Year- ", "Month+", "Month-", "Now   ", "      ", "Inpdat", "      ", "      ",
     "     "},
};
int key_bar_row = 0;

void set_key_label(int row, int key, const char* text) {
  if (row < 0 || row > 6 || key < 1 || key > 10) return;
  std::snprintf(key_bar_labels[row][key - 1], 7, "%s", text ? text : B);
}

int key_number_column(int key) {
  if (key <= 1) return 0;
  return ((screen_geometry.width + 1) / 10) * (key - 1) - 1;
}

int key_label_column(int key) {
  if (key <= 1) return 1;
  return key_number_column(key) + (key < 10 ? 2 : 3);  // after " k"
}

void draw_key_bar(int row) {
  int previous = win_select(bar_window);
  if (previous == bar_window) previous = main_window;
  key_bar_row = row;
  if (row == 10) {
    draw_help_line(0, 0, 0, 5);
    win_select(main_window);
    return;
  }
  if (row < 0 || row > 6) row = 0;
  if (row == 0 && current_area >= 0 && table_area(current_area)) {
    WorkArea* wa = table_area(current_area);
    bool deleted = wa->recno > 0 && (wa->record[0] & 0x7F) == '*';
    set_key_label(0, 8, deleted ? "Undel " : "Delete");
  }
  const bool full = full_width();
  win_write_attr(0, 0, "1", 1, colour(kColourKeyNumbers));
  if (full)
    win_write_attr(0, key_label_column(1), key_bar_labels[row][0], 6, colour(kColourKeyBar));
  for (int k = 2; k <= 10; ++k) {
    char number[4];
    int n = std::snprintf(number, sizeof number, " %d", k);
    win_write_attr(0, key_number_column(k), number, n, colour(kColourKeyNumbers));
    if (full) {
      const char* label = key_bar_labels[row][k - 1];
      win_write_attr(0, key_label_column(k), label, static_cast<int>(std::strlen(label)),
                     colour(kColourKeyBar));
    }
  }
  win_select(main_window);
}

}  // namespace kovu
