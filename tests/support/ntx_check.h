// An NTX reader for tests that shares no code with the engine: it walks an index file
// from its bytes, checks every structural rule and returns the entries in order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kovu::testing {

struct NtxEntryCopy {
  std::string key;
  int32_t recno;
  bool operator==(const NtxEntryCopy&) const = default;
};

struct NtxReport {
  bool valid = false;
  std::string problem;             // the first rule broken, empty when valid
  std::vector<NtxEntryCopy> entries;
  int key_size = 0, max_keys = 0, half = 0, decimals = 0;
  uint16_t signature = 0, version = 0;
  uint32_t root = 0;
  int depth = 0;                   // levels from the root to the deepest leaf
  int free_pages = 0;
  int tree_pages = 0;
  int root_keys = 0;
  std::vector<uint32_t> free_list;
};

// Checks: header fields; every page's count and slot table; keys ascending through
// the walk; each child's keys inside its separators; non-root pages not empty; no
// page reached twice; the free list's pages outside the tree and free of cycles; every
// page of the file either in the tree or on the free list.
NtxReport ntx_check_file(const std::string& path);

}  // namespace kovu::testing
