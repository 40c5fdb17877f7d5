// Fuzz target for opening tables: the input is written to a temporary file, opened,
// a few records read, and the table closed. Whatever the bytes, nothing may crash and
// nothing may stay open: no area, no descriptor.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "engine/table.h"

namespace {

int descriptor_count() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;
}

// One file per process, removed after every input so that nothing is left behind
// however the fuzzer ends.
const std::string& input_path() {
  static const std::string path = "/tmp/kovu-fuzz-" + std::to_string(getpid()) + ".dbf";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = input_path();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  int before = descriptor_count();
  int area = kovu::table_open(path);
  if (area >= 0) {
    int32_t count = kovu::table_record_count(area);
    for (int32_t n : {0, 1, 2, count, count + 1}) kovu::table_go(area, n);
    if (kovu::table_close(area) != 0) std::abort();
  }
  if (kovu::engine().newest_area != -1 || descriptor_count() != before) std::abort();
  unlink(path.c_str());
  return 0;
}
