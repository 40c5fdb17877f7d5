// "Save structure as": the current table's structure written as a description text
// that "/S" reads back, or as a structure table with one record per field.
//
// Text lines: an empty line, "  =  <full path> Structure ;", an empty line, then per
// field "  %3d. %-11s  %c   %-4d %-2d;" (N and F) or "  %3d. %-11s  %c   %-4d   ;".
// Structure table: FIELD_NAME C 11, FIELD_TYPE C 1, FIELD_LEN N 3, FIELD_DEC N 3
// ("  0" but for N and F), COMMENT C 60 (the field's number). A character field too
// long for FIELD_LEN is written as other programs' structure tables write it: the
// length modulo 256 in FIELD_LEN and the length divided by 256 in FIELD_DEC.
// Neither form is ever written over the table whose structure it holds.
#pragma once

#include <string>

#include "engine/work_area.h"
#include "session/command_call.h"

namespace kovu {

enum StructureTextMode { kTextNew = 0, kTextAppend = 1, kTextOverwrite = 2 };

// The description text of an open table.
std::string structure_text(int area);
// The description text of a list of fields with the given table path.
std::string structure_text_for(const std::string& path, const FieldDesc* fields, int count);
// Writes it to a new file, appends it or overwrites the file. 0, or -1.
int write_structure_text(int area, const std::string& path, int mode);
// Creates the structure table (replacing a file of that name) and fills it. 0, or -1;
// the current area is the same afterwards.
int write_structure_table(int area, const std::string& path);
// The default file name offered for a table: its name with ".STR", or for a structure
// table with ".DBF" and its first character replaced by "~".
std::string structure_default_name(const std::string& table_path, bool base);
// Asks the structure file's name, offering the default; "" on Esc.
std::string ask_structure_file_name(const std::string& default_name);
// The command (Shift-F2) on the current table.
void save_structure_as();
void run_save_structure(CommandCall&);

}  // namespace kovu
