// The table the benchmarks share: ID N9, NAME C40, CITY C30, AMOUNT N12.2, DUE D, one
// record per id written straight to the file in large blocks.
#pragma once

#include <string>

namespace kovu::bench {

struct CustomerTableShape {
  int records = 1000000;
  int deleted_every = 0;  // 0: none deleted; n: every n-th record marked
  const char* city = "TALLINN";
  const char* every_third_city = "KAZAN";  // the city of every third record
};

void make_customer_table(const std::string& path, const CustomerTableShape& shape);

}  // namespace kovu::bench
