// The test-side NTX reader. See ntx_check.h.
#include "support/ntx_check.h"

#include <cstring>
#include <set>

#include "support/temp_dir.h"

namespace kovu::testing {

namespace {

uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

struct Walker {
  const std::vector<uint8_t>& file;
  NtxReport& r;
  std::set<uint32_t> seen;

  bool fail(const std::string& why) {
    if (r.problem.empty()) r.problem = why;
    return false;
  }

  // Walks the page; keys must lie in [low, high] (empty string: unbounded).
  bool walk(uint32_t offset, const std::string* low, const std::string* high, int depth,
            bool is_root) {
    if (depth > 64) return fail("too deep");
    if (offset == 0 || offset % 1024 || offset + 1024 > file.size())
      return fail("page offset " + std::to_string(offset) + " outside the file");
    if (!seen.insert(offset).second) return fail("page reached twice");
    ++r.tree_pages;
    if (depth > r.depth) r.depth = depth;
    size_t base = offset;
    int n = static_cast<int>(u16(file, base));
    if (n > r.max_keys) return fail("count beyond the page");
    if (!is_root && n == 0) return fail("empty page below the root");
    if (is_root) r.root_keys = n;
    int item = r.key_size + 8;
    std::set<uint32_t> slots;
    for (int i = 0; i <= r.max_keys; ++i) {
      uint32_t s = u16(file, base + 2 + 2 * i);
      if (s < static_cast<uint32_t>(2 + 2 * (r.max_keys + 1)) || s + item > 1024)
        return fail("slot outside the page");
      if (!slots.insert(s).second) return fail("two slots share an item");
    }
    auto item_at = [&](int i) { return base + u16(file, base + 2 + 2 * i); };
    bool leaf = u32(file, item_at(0)) == 0;
    std::string previous = low ? *low : std::string();
    bool have_previous = low != nullptr;
    for (int i = 0; i <= n; ++i) {
      size_t it = item_at(i);
      uint32_t child = u32(file, it);
      std::string key;
      if (i < n) key.assign(reinterpret_cast<const char*>(&file[it + 8]), r.key_size);
      if (!leaf) {
        if (child == 0) return fail("interior page with a missing child");
        const std::string* lo = have_previous ? &previous : nullptr;
        const std::string* hi = i < n ? &key : high;
        std::string lo_copy = lo ? *lo : std::string();
        if (!walk(child, lo ? &lo_copy : nullptr, hi, depth + 1, false)) return false;
      } else if (child != 0 && i < n) {
        return fail("leaf with a child pointer");
      }
      if (i == n) break;
      if (have_previous && key < previous) return fail("keys out of order");
      if (high && key > *high) return fail("key above its separator");
      r.entries.push_back({key, static_cast<int32_t>(u32(file, it + 4))});
      previous = key;
      have_previous = true;
    }
    return true;
  }
};

}  // namespace

NtxReport ntx_check_file(const std::string& path) {
  NtxReport r;
  std::vector<uint8_t> file = read_file(path);
  if (file.size() < 2048 || file.size() % 1024) {
    r.problem = "file length " + std::to_string(file.size());
    return r;
  }
  r.signature = static_cast<uint16_t>(u16(file, 0));
  r.version = static_cast<uint16_t>(u16(file, 2));
  r.root = u32(file, 4);
  r.key_size = static_cast<int>(u16(file, 14));
  r.decimals = static_cast<int>(u16(file, 16));
  r.max_keys = static_cast<int>(u16(file, 18));
  r.half = static_cast<int>(u16(file, 20));
  if ((r.signature != 6 && r.signature != 0x106) || u16(file, 12) != static_cast<uint32_t>(r.key_size + 8) ||
      r.half != (1020 / (r.key_size + 10) - 1) / 2 || r.max_keys != 2 * r.half) {
    r.problem = "header";
    return r;
  }
  Walker w{file, r, {}};
  if (!w.walk(r.root, nullptr, nullptr, 1, true)) return r;
  uint32_t f = u32(file, 8);
  std::set<uint32_t> free_seen;
  while (f != 0) {
    if (f % 1024 || f + 1024 > file.size()) {
      r.problem = "free page outside the file";
      return r;
    }
    if (w.seen.count(f)) {
      r.problem = "free page in the tree";
      return r;
    }
    if (!free_seen.insert(f).second) {
      r.problem = "free list runs in a circle";
      return r;
    }
    r.free_list.push_back(f);
    f = u32(file, f);
  }
  r.free_pages = static_cast<int>(free_seen.size());
  if (static_cast<size_t>(r.tree_pages + r.free_pages) != file.size() / 1024 - 1) {
    r.problem = "pages neither in the tree nor free: " +
                std::to_string(file.size() / 1024 - 1 - r.tree_pages - r.free_pages);
    return r;
  }
  r.valid = true;
  return r;
}

}  // namespace kovu::testing
