// Fuzz target of the parameter file reader: the bytes are the contents of
// an in-memory file that the profile INI layer reads as an import does, and
// every value of the parameter section goes through the value parser, whose
// results must print back to a text it reads as the same value.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forms/param_card/param_file.h"
#include "forms/support/profile_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms;
  static const int fd = ::memfd_create("param_file_fuzz", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const ProfileIni ini("/proc/self/fd/" + std::to_string(fd));
  for (const std::string& key : ini.ReadSection(kParamFileSection)) {
    const auto value = ParseParamFileValue(ini.ReadString(kParamFileSection, key, ""));
    if (value && ParseParamFileValue(std::to_string(*value)) != value) std::abort();
  }
  (void)ParseParamFileValue(std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
  return 0;
}
