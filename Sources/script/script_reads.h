// Reads of Lua's io library that wake on the unload's stop: io.read,
// io.lines and a file's read and lines wait, before reading from a pipe, a
// FIFO, a terminal or a socket whose stream holds nothing yet, until it
// has something to read or the stop applies to the thread, which then
// ends the call with an error. Reads of regular files, and everything the
// functions return, are Lua's own.
#pragma once
#include "script/lua_api.h"

namespace crvn::script {

// Wraps the read functions of L's io library (after its libraries are open).
void InstallStoppableReads(lua_State* L);

}  // namespace crvn::script
