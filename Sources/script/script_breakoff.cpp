// The script states' allocator, panic handler and stop check.
#include "script/script_breakoff.h"

#include <cstdio>
#include <cstdlib>

#include "core/runtime/script_stop.h"

namespace crvn::script {
namespace {

// How many Lua instructions run between two looks at the stop.
constexpr int kStopCheckInstructions = 1000;

thread_local int t_protected_depth = 0;

bool refuse_growth() { return t_protected_depth > 0 && script_stop::applies_here(); }

// Lua's standard allocator (realloc and free), except that a block does not
// grow once the stop applies (Lua never asks a shrink to fail).
void* script_alloc(void*, void* block, size_t old_size, size_t new_size) {
  if (new_size == 0) {
    std::free(block);
    return nullptr;
  }
  if (new_size > old_size && refuse_growth()) return nullptr;
  return std::realloc(block, new_size);
}

// Lua's standard panic handler: the message, then Lua ends the process.
int script_panic(lua_State* L) {
  const char* text = lua_tostring(L, -1);
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", text ? text : "?");
  return 0;
}

void stop_check(lua_State* L, lua_Debug*) {
  if (script_stop::applies_here()) luaL_error(L, "script stopped: the library is unloading");
}

}  // namespace

lua_State* NewScriptState() {
  lua_State* L = lua_newstate(script_alloc, nullptr);
  if (L == nullptr) return nullptr;
  lua_atpanic(L, script_panic);
  InstallStopCheck(L);
  return L;
}

void InstallStopCheck(lua_State* L) { lua_sethook(L, stop_check, LUA_MASKCOUNT, kStopCheckInstructions); }

ProtectedCallScope::ProtectedCallScope() { ++t_protected_depth; }
ProtectedCallScope::~ProtectedCallScope() { --t_protected_depth; }

}  // namespace crvn::script
