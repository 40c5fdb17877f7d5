// Fuzz target for memo blocks: the input becomes both the DBT and the FPT file of a
// small table whose records point at blocks 1, 2 and a block far past any file, and
// every memo is read with buffers of several sizes, read whole (as a DBT and as an FPT)
// with a cap, and measured as the in-place rule measures it. Nothing may crash, read or
// write outside a buffer, hand back more than the cap, or leave a memo file open.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/field_access.h"
#include "engine/memo_blocks.h"
#include "engine/memo_file.h"
#include "engine/memo_kind.h"
#include "engine/memo_text.h"
#include "engine/table.h"
#include "support/fuzz_fixture.h"

using namespace kovu;

namespace {

std::string dir;

void make_fixture() {
  dir = fuzzing::fixture_directory("kovu-memo-fuzz-");
  FieldSpec fields[] = {fuzzing::field("NAME", 'C', 4), fuzzing::field("NOTES", 'M', 10)};
  int area = table_create(dir + "/fix.dbf", 2, fields, true);
  if (area < 0) std::abort();
  for (const char* block : {"         1", "         2", "    900000", "          "}) {
    std::memset(table_area(area)->record, ' ', table_area(area)->record_length);
    std::memcpy(table_area(area)->record + 5, block, 10);
    if (table_write_record(area, 0) != 0) std::abort();
  }
  table_close(area);
}

void write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (dir.empty()) make_fixture();
  write(dir + "/fix.dbt", data, size);
  write(dir + "/fix.fpt", data, size);
  int area = table_open(dir + "/fix.dbf");
  if (area < 0) std::abort();
  FieldRef notes = make_field_ref(area, 1);
  for (int size_of_buffer : {1, 7, 8, 9, 50, 4096}) {
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size_of_buffer)));
    for (int32_t r = 1; r <= 4; ++r) {
      int n = memo_read(notes, r, buffer, size_of_buffer);
      if (n >= size_of_buffer || (n >= 0 && buffer[n] != '\0')) std::abort();
    }
    std::free(buffer);
  }
  unsigned char view[kFptViewBytes];
  for (int32_t r = 1; r <= 4; ++r) {
    table_go(area, r);
    if (memo_read_fpt(notes, view) > kFptViewBytes) std::abort();
  }
  for (unsigned char version : {0x83, 0x8B, 0xF5}) {
    table_area(area)->header[0] = version;
    MemoSource source;
    if (memo_source_open(area, &source) == kMemoRead) {
      for (uint32_t block : {1u, 2u, 3u, 900000u, 0xFFFFFFFFu}) {
        uint64_t bytes = 0;
        memo_extent(source.fd, source.kind, source.block_size, block, &bytes);
      }
      memo_source_close(&source);
    }
    for (int32_t r = 1; r <= 4; ++r) {
      table_go(area, r);
      MemoText text;
      if (memo_text_read(area, 1, table_area(area)->record, 300, &text) == kMemoRead &&
          (text.bytes.size() > 300 || text.cut != (text.full_length > text.bytes.size())))
        std::abort();
    }
  }
  table_area(area)->header[0] = 0x83;
  if (table_close(area) != 0) std::abort();
  return 0;
}
