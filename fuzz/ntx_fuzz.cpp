// Fuzz target for NTX index files: any bytes as an index of a fixture table (fields
// NAME C10, WIDE C100, AMT N8.2), opened and, when the header is accepted, walked
// forward and back, sought, and changed by a few adds and removes. Every call must
// return; damaged pages must give error codes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/ntx.h"
#include "engine/table.h"
#include "support/fuzz_fixture.h"

using namespace kovu;

namespace {

int area = -1;
std::string fixture_dir;

void make_fixture() {
  fixture_dir = fuzzing::fixture_directory("kovu-ntx-fuzz-");
  FieldSpec fields[] = {fuzzing::field("NAME", 'C', 10), fuzzing::field("WIDE", 'C', 100), fuzzing::field("AMT", 'N', 8, 2)};
  area = table_create(fixture_dir + "/fix.dbf", 3, fields, true);
  if (area < 0) std::abort();
  WorkArea* wa = table_area(area);
  for (int i = 0; i < 5; ++i) {
    std::memset(wa->record, ' ', wa->record_length);
    std::memcpy(wa->record + 1, "NAME", 4);
    wa->record[5] = static_cast<unsigned char>('0' + i);
    table_write_record(area, 0);
  }
  table_unlock(area, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (area < 0) make_fixture();
  std::string path = fixture_dir + "/in.ntx";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  table_select(area);
  int h = ntx_open(path);
  if (h < 0) return 0;
  int key_size = ntx_key_size(h);
  ntx_top(h);
  for (int i = 0; i < 3000; ++i)
    if (ntx_skip(h, 1) != 1) break;
  ntx_bottom(h);
  for (int i = 0; i < 300; ++i)
    if (ntx_skip(h, -7) != -7) break;
  unsigned char key[kNtxMaxKeySize];
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < key_size; ++i)
      key[i] = static_cast<unsigned char>(size ? data[(i * 31 + round * 7) % size] : 'A');
    ntx_seek(h, key, key_size);
    ntx_seek(h, key, 1 + round % key_size);
    ntx_find_entry(h, key, key_size, round + 1);
    ntx_add_key(h, key, 100 + round);
    ntx_remove_key(h, key, 100 + round);
    if (round == 2) ntx_remove_key(h, key, 1);
  }
  ntx_flush(h);
  ntx_close(h);
  return 0;
}
