// Writing the benchmarks' customer table. See customer_table.h.
#include "support/customer_table.h"

#include <cstdio>
#include <vector>

#include "engine/table.h"
#include "platform/file_io.h"

namespace kovu::bench {

void make_customer_table(const std::string& path, const CustomerTableShape& shape) {
  FieldSpec fields[5] = {{"ID", 'N', 9, 0, 0},
                         {"NAME", 'C', 40, 0, 0},
                         {"CITY", 'C', 30, 0, 0},
                         {"AMOUNT", 'N', 12, 2, 0},
                         {"DUE", 'D', 8, 0, 0}};
  int area = table_create(path, 5, fields, false);
  int length = table_area(area)->record_length;
  int fd = table_area(area)->handle;
  int64_t at = table_area(area)->header_length;
  std::vector<char> block;
  char record[256];
  for (int id = 1; id <= shape.records; ++id) {
    bool deleted = shape.deleted_every > 0 && id % shape.deleted_every == 0;
    std::snprintf(record, sizeof record, "%c%9d%-40s%-30s%12.2f%04d%02d%02d", deleted ? '*' : ' ',
                  id, ("customer number " + std::to_string(id)).c_str(),
                  id % 3 ? shape.city : shape.every_third_city, id * 0.37, 1990 + id % 30,
                  1 + id % 12, 1 + id % 28);
    block.insert(block.end(), record, record + length);
    if (block.size() > (1 << 22) || id == shape.records) {
      if (id == shape.records) block.push_back(0x1A);
      file_write_at(fd, at, block.data(), block.size());
      at += static_cast<int64_t>(block.size());
      block.clear();
    }
  }
  table_close(area);
}

}  // namespace kovu::bench
