// One bit per record number, for the scans that read the records in blocks and then
// take the marked ones in another order (key order): a million records fit in 125 KB.
#pragma once

#include <cstdint>
#include <vector>

namespace kovu {

struct RecordMarks {
  std::vector<uint64_t> bits;
  int32_t records = 0;  // record numbers 1..records have a bit

  void reset(int32_t count) {
    records = count > 0 ? count : 0;
    bits.assign(static_cast<size_t>(records) / 64 + 1, 0);
  }
  void set(int32_t recno) {
    bits[static_cast<size_t>(recno) >> 6] |= uint64_t{1} << (recno & 63);
  }
  bool has(int32_t recno) const {
    return recno >= 1 && recno <= records &&
           (bits[static_cast<size_t>(recno) >> 6] >> (recno & 63) & 1) != 0;
  }
  bool covers(int32_t recno) const { return recno >= 1 && recno <= records; }
  bool any() const {
    for (uint64_t word : bits)
      if (word != 0) return true;
    return false;
  }
};

}  // namespace kovu
