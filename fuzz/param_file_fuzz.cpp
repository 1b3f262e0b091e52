// Fuzz target of the parameter file reader: the bytes are written to a file
// that the profile INI layer reads as an import does, and every value of the
// parameter section goes through the value parser, whose results must print
// back to a text it reads as the same value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/param_card/param_file.h"
#include "forms/support/profile_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms;
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/param_file_fuzz." + std::to_string(::getpid()) + ".prm";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const ProfileIni ini(path);
  for (const std::string& key : ini.ReadSection(kParamFileSection)) {
    const auto value = ParseParamFileValue(ini.ReadString(kParamFileSection, key, ""));
    if (value && ParseParamFileValue(std::to_string(*value)) != value) std::abort();
  }
  (void)ParseParamFileValue(std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
  return 0;
}
