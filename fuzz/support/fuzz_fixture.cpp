// Shared fixture helpers of the fuzz targets. See fuzz_fixture.h.
#include "support/fuzz_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace kovu::fuzzing {

namespace {

std::string directory;

void remove_directory() {
  if (directory.empty()) return;
  engine_shutdown();
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        std::remove((directory + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(directory.c_str());
}

}  // namespace

FieldSpec field(const char* name, char type, int length, int decimals) {
  FieldSpec f{};
  std::strncpy(f.name, name, sizeof f.name - 1);
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  return f;
}

std::string fixture_directory(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  directory = pattern;
  std::atexit(remove_directory);
  return directory;
}

}  // namespace kovu::fuzzing
