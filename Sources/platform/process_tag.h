// This process's id as text of a fixed width, for the names of temporary
// files beside the file they replace.
#pragma once

#include <string>

namespace crvn::platform {

// Zero-padded to ten digits: a name built from it has the same length in
// every process, so nothing that handles the name takes a different path
// because of the process id (fuzzing runs see the same code on every run).
std::string process_tag();

}  // namespace crvn::platform
