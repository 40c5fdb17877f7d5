// What the record command tests share: tables of known records, keys typed as text,
// the screen as one text, and the records read back from the file itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "commands/filter_command.h"
#include "commands/search_command.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/visible_positions.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"

namespace kovu::testing {

inline uint16_t Fk(int n) { return function_key(n, 0); }
inline uint16_t Sk(int n) { return function_key(n, 1); }
inline uint16_t Ck(int n) { return function_key(n, 2); }
inline uint16_t Ak(int n) { return function_key(n, 3); }

// Types the characters of a text.
inline void type(const std::string& text) {
  for (unsigned char c : text) headless_push_key(c);
}
// A fresh input line blanked by the first Space, then the text and Enter.
inline void enter_text(const std::string& text) {
  headless_push_key(kKeySpace);
  type(text);
  headless_push_key(kKeyEnter);
}
inline void enter_number(long n) { enter_text(std::to_string(n)); }
// Picks a field of the numbered table (NUM, NAME, CITY) in the field list, by name in
// either case or by number.
inline void choose_field(const std::string& name) {
  int downs = (name == "name" || name == "NAME" || name == "2")   ? 1
              : (name == "city" || name == "CITY" || name == "3") ? 2
                                                                  : 0;
  for (int i = 0; i < downs; ++i) keys({kKeyDown});
  keys({kKeyEnter});
}

inline std::string whole_screen() {
  std::string s;
  for (int r = 0; r < 25; ++r) s += row_text(r) + "\n";
  return s;
}
inline bool screen_has(const std::string& text) {
  return whole_screen().find(text) != std::string::npos;
}
// The status counter "record/count" of the title line: {record, count}.
inline std::pair<int, int> counter() {
  std::string row = row_text(0);
  size_t slash = row.rfind('/');
  if (slash == std::string::npos) return {-1, -1};
  size_t start = slash;
  while (start > 0 && row[start - 1] >= '0' && row[start - 1] <= '9') --start;
  return {std::atoi(row.c_str() + start), std::atoi(row.c_str() + slash + 1)};
}
inline int counter_record() { return counter().first; }

// NUM N(6) holding the record number, NAME C(12) "rec<n>", CITY C(10) from `cities`.
inline TableSpec numbered(int records, std::vector<std::string> cities = {},
                          std::vector<int> deleted = {}) {
  TableSpec spec;
  spec.fields = {field("NUM", 'N', 6), field("NAME", 'C', 12), field("CITY", 'C', 10)};
  spec.records = records;
  spec.value = [cities](int r, int f) -> std::string {
    char text[32];
    if (f == 0) std::snprintf(text, sizeof text, "%6d", r + 1);
    else if (f == 1) std::snprintf(text, sizeof text, "rec%d", r + 1);
    else return static_cast<size_t>(r) < cities.size() ? cities[static_cast<size_t>(r)] : "";
    return text;
  };
  spec.deleted = [deleted](int r) {
    for (int d : deleted)
      if (d == r + 1) return true;
    return false;
  };
  return spec;
}

// The records as stored: each the delete flag and the field bytes.
inline std::vector<std::string> stored_records(const std::string& path) {
  std::vector<uint8_t> bytes = read_file(path);
  std::vector<std::string> records;
  if (bytes.size() < 12) return records;
  size_t header = bytes[8] | (bytes[9] << 8);
  size_t length = bytes[10] | (bytes[11] << 8);
  uint32_t count = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
  for (uint32_t i = 0; i < count && header + (i + 1) * length <= bytes.size(); ++i)
    records.emplace_back(reinterpret_cast<const char*>(bytes.data()) + header + i * length, length);
  return records;
}
// The NUM field of every stored record, with '*' for a deleted one: "1 2* 3".
inline std::string stored_numbers(const std::string& path) {
  std::string out;
  for (const std::string& r : stored_records(path)) {
    if (!out.empty()) out += ' ';
    out += std::to_string(std::atoi(r.substr(1, 6).c_str()));
    if (r[0] == '*') out += '*';
  }
  return out;
}

// A test over one table in a temporary directory; the commands' run-long state is
// reset before each.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    search_text.clear();
    filter_expression.clear();
    filter_off();
  }
  std::string table(const TableSpec& spec, const std::string& name = "t.dbf") {
    std::string path = dir.file(name);
    EXPECT_EQ(make_table(path, spec), 0);
    return path;
  }
  TempDir dir;
};

}  // namespace kovu::testing
