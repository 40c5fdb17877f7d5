// Replays a fuzz target's seed files and a fixed number of byte-level mutations of
// them (flips, cuts, splices, random bytes), for builds without libFuzzer. The run is
// deterministic: the same seeds give the same inputs.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> read_seeds(const char* path) {
  std::vector<std::vector<uint8_t>> seeds;
  DIR* dir = opendir(path);
  if (!dir) return seeds;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string(path) + "/" + e->d_name, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  closedir(dir);
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    auto more = read_seeds(argv[i]);
    seeds.insert(seeds.end(), more.begin(), more.end());
  }
  if (seeds.empty()) seeds.push_back({});
  std::mt19937 random(20261220);
  int runs = 0;
  for (const auto& seed : seeds) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ++runs;
  }
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> input = seeds[random() % seeds.size()];
    int edits = 1 + random() % 8;
    for (int e = 0; e < edits; ++e) {
      switch (random() % 4) {
        case 0:
          if (!input.empty()) input[random() % input.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1:
          if (!input.empty()) input.resize(random() % input.size());
          break;
        case 2:
          if (!input.empty()) input[random() % input.size()] = static_cast<uint8_t>(random());
          break;
        default:
          input.insert(input.begin() + (input.empty() ? 0 : random() % input.size()),
                       static_cast<uint8_t>(random()));
          break;
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::printf("%d inputs run\n", runs);
  return 0;
}
