// How the scripts' work is broken off once the unload or the exit asked
// for the stop (core/runtime/script_stop.h): a script state made here
// refuses to grow its memory inside a protected call on a thread the stop
// applies to (a huge string being built ends with "not enough memory"),
// and its count hook raises an error every few Lua instructions there (a
// loop without end). Everything else is Lua's standard allocator and panic
// handler.
#pragma once
#include "script/lua_api.h"

namespace crvn::script {

// A fresh state with that allocator and Lua's panic message; null when
// there is no memory.
lua_State* NewScriptState();

// Installs the stop's count hook on L (again: a script may have replaced
// it with debug.sethook). Every call into a state does it first.
void InstallStopCheck(lua_State* L);

// Marks, for its lifetime, a protected call into a state on this thread:
// only there may an allocation be refused (an error outside one would end
// the process through the panic handler).
class ProtectedCallScope {
 public:
  ProtectedCallScope();
  ~ProtectedCallScope();
  ProtectedCallScope(const ProtectedCallScope&) = delete;
  ProtectedCallScope& operator=(const ProtectedCallScope&) = delete;
};

}  // namespace crvn::script
