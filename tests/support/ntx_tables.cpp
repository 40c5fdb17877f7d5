// Helpers for index tests. See ntx_tables.h.
#include "support/ntx_tables.h"

#include <algorithm>
#include <cstring>

#include "engine/ntx.h"

namespace kovu::testing {

int make_table(const std::string& path, std::initializer_list<FieldSpec> fields) {
  std::vector<FieldSpec> list(fields);
  return table_create(path, static_cast<int>(list.size()), list.data(), false);
}

int put_record(int area, const std::vector<std::string>& values, int32_t recno) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  std::memset(wa->record, ' ', wa->record_length);
  for (size_t i = 0; i < values.size() && i < static_cast<size_t>(wa->field_count); ++i) {
    const FieldDesc& f = wa->fields[i];
    std::string v = values[i].substr(0, f.length);
    unsigned char* at = wa->record + f.offset;
    if (f.type == 'N' || f.type == 'F')
      std::memcpy(at + (f.length - v.size()), v.data(), v.size());
    else
      std::memcpy(at, v.data(), v.size());
  }
  return table_write_record(area, recno);
}

std::vector<NtxEntryCopy> engine_entries(int handle) {
  std::vector<NtxEntryCopy> out;
  if (ntx_top(handle) != 0) return out;
  int size = ntx_key_size(handle);
  for (int guard = 0; guard < 10000000; ++guard) {
    NtxEntry e;
    if (!ntx_entry(handle, &e)) break;
    out.push_back({std::string(reinterpret_cast<const char*>(e.key), size), e.recno});
    if (ntx_skip(handle, 1) != 1) break;
  }
  return out;
}

}  // namespace kovu::testing

#include <sys/stat.h>
namespace kovu::testing {
bool file_exists_for_test(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}
}  // namespace kovu::testing
