// The structure description text: statements separated by ";" that name the fields of
// a table to create and, optionally, its path. The reader works on a buffer in memory
// and never touches a file, so the same code serves "/S" and the fuzz target.
//
// Lexical rules: carriage returns, line feeds, tabs and NUL bytes count as blanks, and
// every run of blanks inside a statement as one blank; blanks and empty statements
// before a statement are skipped; a statement longer than 1,022 characters is cut
// there and the rest of it, up to the next ";", skipped; the last statement needs no
// ";".
// A path statement begins with "=" (and a blank after it, skipped); of its path only
// the directory and the name are used, the extension is always .DBF; the last one
// counts. Any other statement is a field statement: [row number] name type [width
// [decimals]], where a first word holding "." is a row number, a first word that does
// not begin with a letter or digit makes the statement ignored, and so does an unknown
// type, a width outside 1..999 for N and F or outside 1..998 for C (the field dialog's
// limit), a name the table could not hold, or a name already given.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/work_area.h"

namespace kovu {

constexpr int kMaxStatementLength = 1022;

struct StructureDescription {
  std::vector<FieldDesc> fields;  // accepted field statements, in text order
  std::string path;               // directory and name of the last path statement, "" none
};

// Reads a whole description. Never fails: what cannot be used is skipped.
StructureDescription structure_parse(const char* text, size_t length);

// The table a description creates: the path statement's directory and name with the
// extension .DBF, else the description file's own directory and name with .DBF.
std::string description_output_path(const StructureDescription& description,
                                     const std::string& description_file);

// The "/S" job: reads the description file, asks on the console before replacing an
// existing table (the answer read from `answers`), creates the table and prints the
// result line. Returns the created table's path, "" when none was made.
std::string create_from_description_file(const std::string& description_file,
                                         std::FILE* answers);
// The "/S" job on the description file named by `table_path`, answered from standard
// input.
std::string create_from_description(int kind);

}  // namespace kovu
