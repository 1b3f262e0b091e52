// The table of every script-callable function, registered under these names
// as globals of both script states.
#pragma once
#include "script/lua_api.h"

namespace crvn::script {

// Ends with a {nullptr, nullptr} row.
extern const luaL_Reg kScriptFunctions[];

}  // namespace crvn::script
