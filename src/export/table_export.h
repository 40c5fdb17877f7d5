// Records saved to another table: a new one, one that replaces a table of that name,
// or an existing table with the same fields, to which they are appended.
//
// The target's fields are the saved fields (name, type, width, decimals, in table
// order); an existing target must have the same number of fields with the same names
// (ignoring case), types, widths and decimals. Each record is laid field by field into
// the target's record: with all fields saved the deletion flag is copied as it is,
// with the shown fields only it becomes "*" or a blank.
//
// Memo texts travel with their records: a new target with memo fields gets a memo file
// of the source's kind (dBASE III, dBASE IV or FoxPro, with the source's block size)
// and every saved record's text is copied into the target's memo file (an existing
// target's, in its own kind), the record pointed at its copy. A text that cannot be
// read from the source leaves the copy without memo and is counted.
//
// Writing goes through the table layer (table_append_block.h) a block at a time, each
// block's memo texts first; the count written is the number of records stored. The
// target is never the current table. An existing table whose header names a structural
// compound index gets it opened, and every tag takes the new records' keys; one whose
// index cannot be kept right here takes no records. A table this run
// created and to which no record was appended is removed again, with its memo file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/progress.h"
#include "export/record_walk.h"
#include "export/text_export.h"

namespace kovu {

enum TableTargetMode { kTargetNew, kTargetOverwrite, kTargetModify };

// Results beyond those of text_export.h.
enum TableExportResult {
  kExportFieldsDiffer = -4,  // Modify: the existing table's fields are not the same
};

struct TableExport {
  std::string path;
  TableTargetMode mode = kTargetNew;
  std::vector<int> fields;   // the saved fields, in table order
  bool all_fields = true;    // the whole record is saved (deletion flag as it is)
};

struct TableExportOutcome {
  int32_t written = 0;
  int32_t unreadable_memos = 0;   // texts that could not be read from the source
  int32_t first_unreadable = 0;   // the record of the first of them
};

int export_table(int area, const RecordChoice& choice, const TableExport& target,
                 const Progress* progress, TableExportOutcome* outcome);

}  // namespace kovu
