// Tables with memos for the memo tests. See memo_tables.h.
#include "support/memo_tables.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/memo_kind.h"
#include "engine/memo_text.h"
#include "engine/table.h"
#include "support/fpt_files.h"
#include "support/temp_dir.h"

namespace kovu::testing {

namespace {

std::string script(const char* name) {
  return std::string(KOVU_SOURCE_DIR) + "/tests/interop/" + name;
}

std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

}  // namespace

std::string hex_text(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool write_dbt4_table(const std::string& path, int count) {
  std::string out;
  return run_command("/usr/bin/perl '" + script("xbase_dbt4_write.pl") + "' '" + path + "' " +
                         std::to_string(count) + " 2>&1",
                     &out) == 0;
}

std::vector<std::string> xbase_memos(const std::string& table) {
  std::string out;
  int status = run_command("/usr/bin/perl '" + script("xbase_memo_dump.pl") + "' '" + table + "'", &out);
  EXPECT_EQ(status, 0) << out;
  return lines_of(out);
}

std::vector<std::string> independent_memos(const std::string& table) {
  std::vector<uint8_t> head = read_file(table);
  if (!head.empty() && head[0] == 0x8B) return xbase_memos(table);
  return dbfread_memos(table);
}

std::vector<std::string> engine_memos(int area) {
  std::vector<std::string> rows;
  WorkArea* wa = table_area(area);
  if (!wa) return rows;
  const int32_t count = table_record_count(area);
  for (int32_t r = 1; r <= count; ++r) {
    if (table_go(area, r) != 0) {
      rows.push_back("<unreadable record>");
      continue;
    }
    wa = table_area(area);
    std::vector<unsigned char> record(wa->record, wa->record + wa->record_length);
    std::string row;
    bool first = true;
    for (int f = 0; f < wa->field_count; ++f) {
      if (wa->fields[f].type != 'M' || !memo_field(area, f)) continue;
      if (!first) row += "|";
      first = false;
      MemoText text;
      if (memo_text_read(area, f, record.data(), 64u << 20, &text) != kMemoRead) row += "<error>";
      else row += hex_text(text.bytes);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kovu::testing
