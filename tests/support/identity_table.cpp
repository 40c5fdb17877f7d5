// Identity tables for tests. See identity_table.h.
#include "support/identity_table.h"

#include <cstdio>

#include "engine/table.h"
#include "support/temp_dir.h"

namespace kovu::testing {

std::string identity_record(int id, bool deleted) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%7d%-12.12s%10.2f%04d%02d%02d%c", deleted ? '*' : ' ', id,
                ("name" + std::to_string(id * 7919 % 1000003)).c_str(), id * 1.25,
                1900 + id % 120, 1 + id % 12, 1 + id % 28, id % 2 ? 'T' : 'F');
  return std::string(text, kIdentityRecordLength);
}

void make_identity_table(const std::string& path, int count,
                         const std::function<bool(int)>& deleted) {
  FieldSpec fields[5] = {{"ID", 'N', 7, 0, 0},
                         {"NAME", 'C', 12, 0, 0},
                         {"AMOUNT", 'N', 10, 2, 0},
                         {"BORN", 'D', 8, 0, 0},
                         {"OK", 'L', 1, 0, 0}};
  int area = table_create(path, 5, fields, false);
  if (area < 0) return;
  int header_length = table_area(area)->header_length;
  table_close(area);
  std::vector<uint8_t> bytes = read_file(path);
  bytes.resize(static_cast<size_t>(header_length));
  bytes.reserve(bytes.size() + static_cast<size_t>(count) * kIdentityRecordLength + 1);
  for (int id = 1; id <= count; ++id) {
    std::string r = identity_record(id, deleted(id));
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  bytes.push_back(0x1A);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(count >> (8 * i));
  write_file(path, bytes);
}

TableImage read_table_image(const std::string& path) {
  TableImage image;
  std::vector<uint8_t> bytes = read_file(path);
  image.file_length = static_cast<int64_t>(bytes.size());
  if (bytes.size() < 12) return image;
  image.header_length = bytes[8] | (bytes[9] << 8);
  image.stored_count = static_cast<int64_t>(bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) |
                                            (static_cast<uint32_t>(bytes[7]) << 24));
  image.ends_with_mark = bytes.back() == 0x1A;
  for (size_t at = static_cast<size_t>(image.header_length);
       at + kIdentityRecordLength <= bytes.size(); at += kIdentityRecordLength)
    image.records.emplace_back(reinterpret_cast<const char*>(bytes.data() + at),
                               kIdentityRecordLength);
  return image;
}

}  // namespace kovu::testing
