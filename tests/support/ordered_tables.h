// Tables for the tests of moving in index order: records with many equal keys, some
// marked deleted; an index of each kind over them (NTX, unique NTX, CDX tags ascending,
// descending, FOR .NOT. DELETED() and unique); and the order each index must give,
// worked out here by sorting the records, apart from the engine.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/main_screen_driver.h"

namespace kovu::testing {

enum class OrderKind { kNtx, kNtxUnique, kCdx, kCdxDescending, kCdxNotDeleted, kCdxUnique };

struct OrderedCase {
  const char* name;
  OrderKind kind;
  int records;
  int distinct;  // how many different keys the records share
};
inline void PrintTo(const OrderedCase& c, std::ostream* os) { *os << c.name; }

// Record r (from 0): NUM r + 1, K one of `distinct` keys in an order unlike the record
// order, NAME; every seventh record from the fourth on is marked deleted.
TableSpec ordered_table(int records, int distinct);
// The records (numbers from 1) in the order the case's index gives.
std::vector<int32_t> expected_order(const OrderedCase& c);
// The same fields holding, in record order, the records of `order` of a table of
// `records` (their NUM and deleted flags kept): in record order it shows what the index
// order must show.
TableSpec sorted_copy(const std::vector<int32_t>& order, int records, int distinct);

// Creates the case's index over the table (opened and closed here); its path, empty
// when it could not be made.
std::string make_order_index(const std::string& table, const OrderedCase& c);
// Opens the index over the area and puts it in charge, the lock given back. 0 or -1.
int open_order_index(int area, const OrderedCase& c, const std::string& index);

}  // namespace kovu::testing
