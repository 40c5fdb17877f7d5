// Tables with memos for the memo tests: dBASE IV tables written by Perl's XBase, every
// memo as XBase reads it, every memo as this program's whole-text reader gives it, and
// the kind of reader that reads a table's memo file exactly.
#pragma once

#include <string>
#include <vector>

namespace kovu::testing {

// Writes a dBASE IV table (0x8B) of NAME C(20), NOTES M with `count` records through
// XBase (xbase_dbt4_write.pl). True when it could.
bool write_dbt4_table(const std::string& path, int count);
// One line per record in file order: the memo texts in hex, "|"-separated, as XBase
// reads them.
std::vector<std::string> xbase_memos(const std::string& table);
// The same lines as the independent reader that is exact for the table's kind reads
// them: python3-dbfread for dBASE III and FoxPro memos, XBase for dBASE IV ones (whose
// length python3-dbfread takes without its header).
std::vector<std::string> independent_memos(const std::string& table);
// The same lines from this program's whole-text reader, for an open area.
std::vector<std::string> engine_memos(int area);
std::string hex_text(const std::string& bytes);

}  // namespace kovu::testing
