// Stand-in for libFuzzer when the compiler has none: replays every file of
// the seed corpus folder given on the command line, then a fixed number of
// deterministic mutations of each seed (bit flips, cuts, random splices).
// Under the sanitizer build this catches the same memory faults a short
// fuzzing run would on these inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

std::vector<std::vector<uint8_t>> read_corpus(const char* dir) {
  std::vector<std::vector<uint8_t>> seeds;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      seeds.push_back(read_file(std::string(dir) + "/" + e->d_name));
    }
    closedir(d);
  }
  seeds.emplace_back();  // the empty input always runs
  return seeds;
}

uint32_t next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

void run(const std::vector<uint8_t>& input) {
  // Copy into an exact-size heap block so AddressSanitizer sees overruns.
  uint8_t* p = static_cast<uint8_t*>(std::malloc(input.size() ? input.size() : 1));
  for (size_t i = 0; i < input.size(); ++i) p[i] = input[i];
  LLVMFuzzerTestOneInput(p, input.size());
  std::free(p);
}

}  // namespace

int main(int argc, char** argv) {
  const int kMutationsPerSeed = 2000;
  auto seeds = read_corpus(argc > 1 ? argv[1] : ".");
  uint32_t state = 0x9E3779B9u;
  size_t runs = 0;
  for (const auto& seed : seeds) {
    run(seed);
    ++runs;
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      std::vector<uint8_t> in = seed;
      int edits = 1 + next(state) % 4;
      for (int e = 0; e < edits; ++e) {
        switch (next(state) % 4) {
          case 0:
            if (!in.empty()) in[next(state) % in.size()] ^= uint8_t(1u << (next(state) % 8));
            break;
          case 1:
            if (!in.empty()) in.resize(next(state) % in.size());
            break;
          case 2:
            in.insert(in.begin() + (in.empty() ? 0 : next(state) % in.size()), uint8_t(next(state)));
            break;
          default:
            if (!in.empty()) in[next(state) % in.size()] = uint8_t(next(state));
            break;
        }
      }
      run(in);
      ++runs;
    }
  }
  std::printf("replayed %zu inputs\n", runs);
  return 0;
}
