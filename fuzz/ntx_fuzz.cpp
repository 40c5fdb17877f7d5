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

using namespace kovu;

namespace {

int area = -1;
std::string fixture_dir;

FieldSpec spec(const char* name, char type, int length, int decimals = 0) {
  FieldSpec f{};
  std::memcpy(f.name, name, std::strlen(name));
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  return f;
}

void remove_fixture() {
  if (fixture_dir.empty()) return;
  engine_shutdown();
  std::remove((fixture_dir + "/fix.dbf").c_str());
  std::remove((fixture_dir + "/in.ntx").c_str());
  rmdir(fixture_dir.c_str());
}

void make_fixture() {
  char templ[] = "/tmp/kovu_ntx_fuzz_XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  fixture_dir = templ;
  FieldSpec fields[] = {spec("NAME", 'C', 10), spec("WIDE", 'C', 100), spec("AMT", 'N', 8, 2)};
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
  std::atexit(remove_fixture);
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
