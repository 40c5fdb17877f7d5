// Small helpers for index tests: tables made from field lists, records appended from
// field texts, and an index's entries read through the engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/table.h"
#include "support/ntx_check.h"
#include "support/table_files.h"

namespace kovu::testing {

// Creates (replacing) and opens a table; the area, or -1.
int make_table(const std::string& path, std::initializer_list<FieldSpec> fields);
// Sets the current record's fields from texts (each left-aligned, blank-padded, or
// right-aligned for numeric fields) and appends it (recno 0) or rewrites recno.
int put_record(int area, const std::vector<std::string>& values, int32_t recno = 0);
// The index's entries in order, walked with ntx_top and ntx_skip.
std::vector<NtxEntryCopy> engine_entries(int handle);

}  // namespace kovu::testing

namespace kovu::testing {
bool file_exists_for_test(const std::string& path);
}
