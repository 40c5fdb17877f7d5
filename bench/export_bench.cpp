// Saving 1,000,000 records (ID N9, NAME C40, CITY C30, AMOUNT N12.2, DUE D) to a text
// file and to a new table, each next to `cp` of the table file in the same run (best of
// three each). Targets: the text export within 3 x cp, the table export within 2 x cp.
// Also a table export of a table whose every record has a memo text, for the record.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include "engine/memo_blocks.h"
#include "engine/memo_create.h"
#include "engine/memo_kind.h"
#include "engine/table.h"
#include "engine/table_append_block.h"
#include "export/record_walk.h"
#include "export/table_export.h"
#include "export/text_export.h"
#include "platform/file_io.h"
#include "support/customer_table.h"

using namespace kovu;

namespace {

constexpr int kRecords = 1000000;
constexpr int kMemoRecords = 100000;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename F>
double best_of_three(F run) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    double s = seconds_since(start);
    if (s < best) best = s;
  }
  return best;
}

FieldSpec spec(const char* name, char type, int length) {
  FieldSpec f{};
  std::memcpy(f.name, name, std::strlen(name));
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  return f;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kovu-export-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string table = dir + "/customers.dbf";
  bench::make_customer_table(table, {kRecords, 0, "TALLINN", "KAZAN"});

  const std::string copy = dir + "/copy.dbf";
  double cp = best_of_three([&] {
    std::string command = "cp '" + table + "' '" + copy + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  });

  int area = table_open(table);
  if (area < 0) return 1;
  RecordChoice choice;
  choice.end = kRecords;
  std::vector<int> fields;
  for (int i = 0; i < table_area(area)->field_count; ++i) fields.push_back(i);

  TextExport text;
  text.path = dir + "/customers.txt";
  text.delimiter = "|";
  text.date_format = "MMM/DD/YY";
  text.fields = fields;
  double text_seconds = best_of_three([&] {
    file_delete(text.path);
    int32_t written = 0;
    if (export_text(area, choice, text, nullptr, &written) != kExportDone || written != kRecords) std::abort();
  });

  TableExport target;
  target.path = dir + "/saved.dbf";
  target.mode = kTargetOverwrite;
  target.fields = fields;
  double table_seconds = best_of_three([&] {
    TableExportOutcome outcome;
    if (export_table(area, choice, target, nullptr, &outcome) != kExportDone || outcome.written != kRecords)
      std::abort();
  });
  table_close(area);

  // A table of 100,000 records, each with a memo text of about 200 bytes.
  const std::string memo_table = dir + "/memos.dbf";
  FieldSpec memo_fields[2] = {spec("NAME", 'C', 20), spec("NOTE", 'M', 10)};
  int m = table_create_with_memo(memo_table, 2, memo_fields, true);
  {
    const std::string note(200, 'n');
    std::vector<std::string_view> notes(kMemoRecords, note);
    std::vector<uint32_t> blocks;
    bool read_only = false;
    int fd = file_open_shared(memo_path(m), kOpenExisting, &read_only);
    if (fd < 0 || memo_append_texts(fd, memo_kind(m), memo_table, notes, &blocks) != 0) std::abort();
    file_close(fd);
    const int length = table_area(m)->record_length;
    std::vector<unsigned char> records(static_cast<size_t>(kMemoRecords) * length, ' ');
    for (int r = 0; r < kMemoRecords; ++r)
      memo_field_store(m, 1, blocks[static_cast<size_t>(r)], records.data() + static_cast<size_t>(r) * length);
    table_append_records(m, records.data(), kMemoRecords);
  }
  RecordChoice memo_choice;
  memo_choice.end = kMemoRecords;
  TableExport memo_target;
  memo_target.path = dir + "/memos_saved.dbf";
  memo_target.mode = kTargetOverwrite;
  memo_target.fields = {0, 1};
  double memo_seconds = best_of_three([&] {
    TableExportOutcome outcome;
    if (export_table(m, memo_choice, memo_target, nullptr, &outcome) != kExportDone) std::abort();
  });
  table_close(m);

  std::printf("cp of the table file (%d records): %.3f s\n", kRecords, cp);
  std::printf("text export: %.3f s = %.2f x cp (target at most 3)\n", text_seconds, text_seconds / cp);
  std::printf("table export: %.3f s = %.2f x cp (target at most 2)\n", table_seconds, table_seconds / cp);
  std::printf("table export with a memo per record (%d records): %.3f s\n", kMemoRecords, memo_seconds);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
