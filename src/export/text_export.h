// Records saved to a text file, laid out in columns.
//
// Layout (every line ends with CR LF):
// 1. Only when the filtered records are saved: "  Filter expression: [<expression>]" and
//    an empty line.
// 2. The heading: "  RecNo  ", one cell per saved field, an empty line. A heading cell
//    is the field's name padded with blanks to L + W + 3 characters, L the delimiter's
//    length (0 or 1) and W the larger of the name's length and the field's width (for
//    a date, the length of the date display format).
// 3. One line per record: its number right-aligned in 7 places and two blanks, then a
//    cell per field: the value and the delimiter, padded with blanks to L + W + 3, W the
//    larger of the name's length and the value's length (a number's: the field's
//    width). Values: C, N, F and other types their stored characters; D the date in the
//    display format; L "[yes]" for T, t, Y, y and "[not]" otherwise; M "[memo]".
//
// Writing: the text is gathered in blocks of about a megabyte and written at the end of
// the file; the count of records written is the count of records whose lines reached
// the file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/progress.h"
#include "export/record_walk.h"

namespace kovu {

struct TextLayout {
  std::string delimiter;
  std::string date_format;
  // Dates already shown in the display format, by their stored 8 bytes (a table holds
  // far fewer distinct dates than records): a small cache of slots picked by hash.
  struct DateSlot {
    uint64_t key = 0;
    bool used = false;
    char text[24];
  };
  mutable std::vector<DateSlot> dates;
  struct Column {
    int field;        // 0-based field index
    char type;
    int offset, length;
    std::string name;
    int heading_cell;  // L + W + 3 of the heading
    int name_length;
    int value_at;      // where its value starts in `cells`
  };
  std::vector<Column> columns;
  // A record line after its number: every cell's width is fixed by the layout (a
  // value has the field's width, or that of its date, [yes] or [memo]), so the line is
  // the same blanks, delimiters and line end each time, the values laid over it.
  std::string cells;
};

TextLayout text_layout(int area, const std::vector<int>& fields, const std::string& delimiter,
                       const std::string& date_format);
void append_filter_line(const std::string& expression, std::string* out);
void append_heading(const TextLayout& layout, std::string* out);
void append_record_line(const TextLayout& layout, int32_t recno, const unsigned char* record,
                        std::string* out);

enum ExportResult {
  kExportDone = 0,
  kExportStopped = 1,         // the user stopped it; what was written stays
  kExportWriteFailed = -1,    // a write failed (reason noted)
  kExportOpenFailed = -2,     // the target could not be opened or created
  kExportReadFailed = -3,     // the table could not be read
  kExportIsSource = -5,       // the target is the table the records come from
};

struct TextExport {
  std::string path;
  bool append = false;         // add to the end of an existing file, else start it anew
  std::string delimiter;       // 0 or 1 character
  std::string date_format;
  std::vector<int> fields;     // the saved fields, in table order
  bool filter_line = false;    // the filtered records are saved: the expression first
  std::string filter_expression;
};

// Writes the chosen records; *written is the number of records whose lines reached the
// file.
int export_text(int area, const RecordChoice& choice, const TextExport& target,
                const Progress* progress, int32_t* written);

}  // namespace kovu
