// Starting other programs with an argument vector (posix_spawnp), never
// through a shell, their standard streams on /dev/null.
#pragma once

#include <string>
#include <vector>

namespace dl::platform {

// Starts argv[0] (looked up in PATH) with argv and does not wait; the child
// is reaped in the background. False when it could not be started.
bool spawn_detached(const std::vector<std::string>& argv);

// Starts argv and waits up to timeout_ms for it to end; a child still
// running then is killed. Returns its exit status, or -1 when it could not
// be started, was killed or died by a signal.
int run_and_wait(const std::vector<std::string>& argv, int timeout_ms);

}  // namespace dl::platform
