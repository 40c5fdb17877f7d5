// The memo viewer: the on_enter function of the memo inputs of the record form (in
// the record view and on a browse row), which shows the memo's whole text in a
// scrolling window and lets it be edited and saved.
//
// The form tells the viewer which fields its memo inputs show, in the order it adds
// them (the low byte of the memo action parameter is a place in that list), and which
// record they belong to. The text is read from the record as the form holds it, so
// that nothing typed into the form's other inputs is lost.
//
// Viewing: rows 10 to 22, columns 20 to 70, titled " Memo field record N %ld ", lines
// broken at CR LF and LF CR (memo_lines.h), a scroll bar, "+" for the whole screen and
// back. A text longer than kMemoViewCap is shown up to the cap, after a box that says
// so, and cannot be edited here (saving the part would lose the rest).
//
// Editing: F3 in the viewer, or Ctrl-PgDn on a memo input (also for an empty memo),
// opens the text editor (kit/text_editor.h) over the same place; F2 stores the text at
// once (engine/memo_save.h: in the memo file's own form, under its locks, and the
// record pointed at it), whether or not the form is saved afterwards. Refused with a
// box when the table or its memo file is read-only or the memo file is missing.
//
// A missing memo file is reported once, "DBT file not found" or "FPT file not found";
// the viewer then stays silent for that memo file for the rest of the run (another
// table's memos still show).
#pragma once

#include <cstdint>

namespace kovu {

// The on_enter function of memo inputs; `parameter` is the memo action parameter.
// Writes the memo marker for what the memo holds afterwards into `text`.
int memo_view(int field, char* text, int parameter);

// The form's memo inputs.
void memo_view_forget();
// Adds a memo field (a FieldRef) and returns its place in the list.
int memo_view_add(int32_t field_ref);
// The record the form edits: its number for the title, and whether it is stored yet
// (a new record's memo is written and named only in the record buffer).
void memo_view_set_record(int32_t recno, bool stored);
int memo_view_count();
int32_t memo_view_field(int ordinal);
int32_t memo_view_record();

// Forgets which memo files were reported missing (a new run, in tests).
void memo_view_reset();

}  // namespace kovu
