// The scripts' child processes: os.execute and io.popen of Lua's standard
// libraries, replaced in a state by versions whose child runs /bin/sh in a
// process group of its own and whose waits wake on the unload's stop, which
// then ends the whole group and reaps it. What a script sees stays Lua
// 5.1's: os.execute returns the wait status as system() does (a shell that
// cannot run counts as exit status 127; no argument: 1, a shell is there),
// io.popen a standard file handle (read, write, lines, close), whose close
// waits for the child.
#pragma once
#include "script/lua_api.h"

namespace crvn::script {

// Replaces os.execute and io.popen in L (after its libraries are open).
void InstallChildProcessFunctions(lua_State* L);

// The unload's stop: every io.popen child still running is ended (its
// readers see the end of the pipe; its close reaps it).
void EndChildProcesses();

// Blocks SIGPIPE on the calling thread (a script thread of the library):
// a write into a pipe whose child the stop ended fails with EPIPE instead
// of ending the host.
void BlockBrokenPipeSignal();

}  // namespace crvn::script
