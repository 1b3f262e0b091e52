// The Lua 5.1 C API and LuaBitOp's opener, declared with C linkage. Every
// file of the script host includes Lua through here.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
// After lua.h: it declares luaopen_bit(lua_State*).
#include <lua-bitop.h>
}
