// The built-in texts: the program help (kind 3), the calculator help (kind 4, 26
// lines) and the one-line about text (kind 5), written on the key bar while Ctrl, Alt
// and both Shift keys are held with Num Lock and Scroll Lock on; it stays until the
// bar is drawn again. Lines are kept plain, each at most 76 characters (the program
// help's panel) or 69 (the calculator's). The program help describes the keys as the
// key table binds them: a key whose command changes changes its line here too.
#include <cstring>
#include <iterator>

#include "kit/window.h"
#include "session/help_panel.h"

namespace kovu {

namespace {

const char kAboutLine[] = "Kovu Pro 1.93 - DBF table editor for the terminal";

const char* const kProgramHelp[] = {
    "Kovu shows one table at a time: in record view one record per screen, one",
    "field per line; in browse view one record per line, the fields side by side.",
    "The title line names the table; R, F and I there say that it is read-only,",
    "filtered, or ordered by an index. The key bar shows what the function keys",
    "do; holding Ctrl, Alt or Shift shows their rows where the terminal tells.",
    "Where the terminal takes a function key, Alt-1 ... Alt-0 (or Esc, then a",
    "digit) give F1 ... F10, and a click on the key bar gives its key.",
    "",
    "Moving",
    "  Up, Down          record view: the field lines; browse view: the records",
    "  PgUp, PgDn        record view: previous, next record; browse view: a page",
    "  Ctrl-PgUp         the first record        Ctrl-PgDn   the last record",
    "  Home, End         the first or last fields, or the left or right end",
    "  Right, Left       browse view: the next or previous field column",
    "  Tab, Shift-Tab    the same as Right and Left",
    "  Ctrl-Right/Left   browse view: the line moves by one column",
    "  Enter, F4         switches between record view and browse view",
    "  F5                goes to a record by its number",
    "  Ctrl-F5           browse view: brings a field (number or name) to the left",
    "",
    "Editing",
    "  F3                edits the current record; F2 or Enter stores it, Esc",
    "                    leaves it as it was",
    "  Ins, Ctrl-F4      appends a record (browse view: below the last row)",
    "  Shift-F4          inserts a blank record, a copy of the current one or of",
    "                    a record chosen by number, before or after the current",
    "  Shift-F5, I       copies the current record into the record buffer",
    "  Shift-F6, K       places the buffer before, after or over the current one",
    "  Ctrl-E            edits the current record's deletion byte bit by bit;",
    "                    in any input it edits the character under the cursor",
    "  Ctrl-D            the calendar on entering a date field: on or off",
    "",
    "Memos",
    "  In the form a memo field shows its whole text when the cursor reaches it;",
    "  in the viewer + shows it on the whole screen, F3 edits it: F2 stores the",
    "  text at once, Esc asks before throwing changes away. Ctrl-PgDn on a memo",
    "  field opens it even when it is empty.",
    "",
    "Deleting",
    "  Space, F8         marks the current record deleted, or recalls it;",
    "                    in browse view the cursor then moves down",
    "  Del               the same, the cursor staying where it is",
    "  Alt-F7            marks a range of records deleted",
    "  Alt-F8, +         marks every record shown deleted",
    "  Alt-F9, -         recalls every record shown",
    "  Alt-F10, *        reverses the mark of every record shown",
    "  F9                packs the table: the marked records go for good",
    "  Shift-F8          zaps every record; Ctrl-F8 zaps a range of records",
    "  Pack, zap and insertion keep a journal: work stopped half way is finished",
    "  or undone the next time the table opens. Each needs the table to itself",
    "  and says so when another program has it open.",
    "",
    "Searching and replacing",
    "  F7                searches every field for a text (case does not matter)",
    "  Ctrl-F7           searches one field, chosen from the list",
    "  Shift-F7, Ctrl-L  continues from the record after the one found",
    "  Shift-F9          in one field, replaces a value with another",
    "  Ctrl-F9           sets one field to a value in a range of records",
    "  Shift-F10         a filter: only the records passing an expression show,",
    "                    such as  QTY > 10 .AND. NAME = \"A\"",
    "  Ctrl-T            turns the filter off",
    "",
    "Indexes",
    "  F6                builds or rebuilds an NTX index beside the table;",
    "                    a new one asks for its key, such as  UPPER(NAME)",
    "  Ctrl-F10          opens an NTX index or a CDX tag, or closes them",
    "  Ctrl-F            names the open indexes and their keys",
    "  The screen follows the order of the index last opened or built.",
    "",
    "The table",
    "  F1                the table's header facts; F1 there shows this help",
    "  F2                the fields: Space marks which ones the screen shows;",
    "                    in browse view Enter brings one to the left edge",
    "  Shift-F2          saves the structure as a text or as a structure table",
    "  Shift-F3          changes the structure: the records are carried over",
    "  Ctrl-F1           creates a new table by typing its fields",
    "  Alt-F2            opens another table through the table picker",
    "  Alt-F1            saves a range of records to a text file in columns",
    "  Alt-F5            saves a range of records to another table, memos too",
    "  Ctrl-B            shows the deletion byte of each record as a number",
    "  Ctrl-F6           shows the text in code page 1251 instead of 866, or back",
    "  Ctrl-O            shows the terminal's screen until a key is pressed",
    "",
    "Tools",
    "  Alt-F3            the calculator; F2 in it takes a numeric field of the",
    "                    current record, F3 stores the result into one",
    "  Ctrl-F3           the sum of a numeric field over the whole table",
    "  Alt-F4            the calendar",
    "  Ctrl-G            a chart of the numeric fields marked with F2, over a",
    "                    range of records",
    "  Ctrl-F2           a shell; Kovu goes on when it ends",
    "  Alt-F6            the companion for CDX indexes and FPT memo files",
    "  Shift-F1          this help",
    "",
    "Leaving",
    "  F10, Esc, Alt-X   leaves Kovu; nothing is asked, every change is stored",
    "                    the moment it is made",
    "",
    "The table picker",
    "  Kovu started without a table, and Alt-F2, first list the places: the",
    "  current directory, the home directory, the root and the mounted file",
    "  systems. Left and Right choose, Enter takes one, Esc gives up.",
    "  Then the directory's subdirectories (ending in /) and its tables show.",
    "  The arrow keys, PgUp, PgDn, Home and End move; a letter goes to the next",
    "  name starting with it; Enter opens a table or a directory, ../ the one",
    "  above; F1 goes back to the places; Esc gives up. A long name shows",
    "  shortened; its whole name is on the frame below while it is current.",
    "",
    "The header check",
    "  Each table opened is checked: when the record count in its header or its",
    "  record length disagrees with the file, Kovu asks whether to correct it.",
    "  Yes corrects it, No opens the table as it is, Cancel leaves Kovu.",
    "  The record length is corrected only while no other program has the",
    "  table open. Started as  kovu /R [directory or table]  Kovu checks the",
    "  record count of every table there, corrects it and reports each one.",
    "",
    "Errors of the disk",
    "  A disk that is full, write-protected, not ready or failing is named in a",
    "  box of its own, with the place it was met on, before the work that met it",
    "  says what it could not do.",
    "",
    "Other programs",
    "  Kovu shares tables with other xBase programs through the same locks they",
    "  use. A record another program holds is waited for; Esc gives the wait up.",
    "  Work that rewrites a whole table waits for no one: it says the table is",
    "  open in another program and leaves it as it was.",
    "",
    "Starting",
    "  kovu TABLE.DBF   opens a table        kovu       the table picker",
    "  kovu /N [NAME]   creates a table      kovu /S F  one from a description",
    "  kovu /C          the calculator       kovu /B    the other start view",
    "  kovu /R [PATH]   checks headers       kovu /?    the switches",
};

const char* const kCalculatorHelp[] = {
    "The calculator works out arithmetic expressions of real numbers.",
    "Type an expression on the upper line and press Enter: the lower line",
    "shows its value with six decimals, or ERROR IN EXPRESSION!.",
    "",
    "Numbers:    12   3.25   .5   1.5E3   2E-4   (at most three exponent",
    "            digits; a number beyond 1E308 is an error)",
    "Operators:  +  -  *  /  ^ (power)  and brackets ( )",
    "            ^ binds tightest and groups right to left: 2^3^2 = 512;",
    "            * and / bind tighter than + and -: 2+3*4 = 14.",
    "            One minus may stand before a number, a bracket or a",
    "            function: -2^2 = 4, 2*-3 = -6; --2 is an error.",
    "",
    "Functions (angles in radians; the argument always in brackets):",
    "  ABS  ACOS  ASIN  ATAN  COS  SIN  TAN  COSH  SINH  TANH",
    "  EXP  LOG (natural)  LOG10  SQRT  SQR (the square)",
    "  POW10(x) 10 to the whole part of x    TRUNC(x) the whole part of x",
    "  ROUND(x) the nearest whole number, halves upward",
    "  POW10, ROUND and TRUNC take whole parts from -32768 to 32767.",
    "",
    "An expression that starts with an operator continues from the last",
    "result: after 6, typing +1 gives 7.",
    "",
    "F2 - Import: adds the value of a numeric field of the current record",
    "     to the end of the expression.",
    "F3 - Export: stores the last result into a numeric field of the",
    "     current record.          Esc - leave the calculator.",
};

const char* help_line(int kind, int line) {
  if (kind == 3 && line >= 0 && line < static_cast<int>(std::size(kProgramHelp)))
    return kProgramHelp[line];
  if (kind == 4 && line >= 0 && line < static_cast<int>(std::size(kCalculatorHelp)))
    return kCalculatorHelp[line];
  if (kind == 5) return kAboutLine;
  return nullptr;
}

}  // namespace

int help_line_count(int kind) {
  if (kind == 3) return static_cast<int>(std::size(kProgramHelp));
  if (kind == 4) return static_cast<int>(std::size(kCalculatorHelp));
  if (kind == 5) return 1;
  return 0;
}

void draw_help_line(int row, int column, int line, int kind) {
  const char* text = help_line(kind, line);
  if (!text) return;
  win_write_n(row, column, text, static_cast<int>(std::strlen(text)));
}

}  // namespace kovu
