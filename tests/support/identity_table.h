// Tables whose every record spells out its own identity in every field, so that a test
// can tell from a record's bytes alone which record it is and whether any field of it
// was damaged: ID N(7), NAME C(12), AMOUNT N(10,2), BORN D, OK L, all derived from the id.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kovu::testing {

constexpr int kIdentityRecordLength = 39;

// The record of `id` exactly as stored, delete flag first.
std::string identity_record(int id, bool deleted);
// Creates the table at `path` with records 1..count, record i marked for deletion when
// deleted(i); the stored count and the end mark are written as the engine writes them.
void make_identity_table(const std::string& path, int count,
                         const std::function<bool(int)>& deleted);

struct TableImage {
  int header_length = 0;
  int64_t stored_count = -1;
  int64_t file_length = 0;
  bool ends_with_mark = false;
  std::vector<std::string> records;  // from the file length, the remainder dropped
};
// Reads a table file as raw bytes, without the engine.
TableImage read_table_image(const std::string& path);

}  // namespace kovu::testing
