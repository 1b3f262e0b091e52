// The folder of the running program (the host executable, not this
// library): where the library finds its INI files and scripts and writes its
// trace file.
#pragma once
#include <string>

namespace crvn::platform {

// Absolute folder of the host executable, with a trailing '/'. Reads
// /proc/self/exe once; tests may override it.
std::string host_folder();
// Tests: point host_folder() at folder (empty restores the real one).
void set_host_folder_for_tests(const std::string& folder);
// host_folder() + name.
std::string host_path(const std::string& name);

}  // namespace crvn::platform
