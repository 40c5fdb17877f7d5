// A multi-line text editor in a framed window, for memo texts: lines of bytes in the
// table's code page (shown and typed as the table's text is; any byte but the line
// break kept as it is), edited in insert mode.
//
// Keys: the cursor keys; Home and End to the ends of the line; Ctrl-Home and Ctrl-End
// to the ends of the text; PgUp and PgDn by a window's height; Enter splits the line at
// the cursor; Backspace deletes before the cursor and at the start of a line joins it
// to the one above; Del deletes at the cursor and at the end of a line joins the next
// one; Ins switches between inserting and typing over; any character from 32 up is
// typed. F2 and Ctrl-W end the editing to save it. Esc, Ctrl-Q and the close box end it
// without saving: when the text was changed they first ask whether to save, throw the
// changes away, or go on editing.
//
// Invariants: the cursor's line exists (there is always at least one line) and its
// column lies within 0 .. the line's length; the window shows the cursor.
#pragma once

#include <string>
#include <vector>

namespace kovu {

enum TextEditResult { kTextEditCancelled = 0, kTextEditSave = 1 };

// Edits `lines` in a window over the rectangle, titled `title`. kTextEditSave with the
// edited lines in *lines, or kTextEditCancelled with *lines as it was. `changed` (when
// given) tells whether the saved lines differ from the ones given.
int edit_text_lines(const char* title, int top, int left, int bottom, int right,
                    std::vector<std::string>* lines, bool* changed = nullptr);

}  // namespace kovu
