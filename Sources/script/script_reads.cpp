// The io library's reads, each behind a wait that looks at the stop.
#include "script/script_reads.h"

#include <poll.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/runtime/script_stop.h"

namespace crvn::script {
namespace {

constexpr const char* kStoppedText = "script stopped: the library is unloading";
// The io library's environment keeps the default input at this index.
constexpr int kDefaultInput = 1;

// True when a read from f may go on: its stream holds bytes already, it is
// no pipe, FIFO, terminal or socket, or its descriptor has something to
// read (or is at its end, or failed). False once the stop applies to this
// thread.
bool may_read(FILE* f) {
  if (f == nullptr) return true;  // Lua's own read reports the closed file
  if (f->_IO_read_ptr < f->_IO_read_end) return true;
  const int fd = ::fileno(f);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return true;
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISSOCK(st.st_mode)) return true;
  return script_stop::wait_fd(fd, POLLIN) != script_stop::WaitResult::kStopped;
}

FILE* file_at(lua_State* L, int idx) {
  void* p = luaL_checkudata(L, idx, LUA_FILEHANDLE);
  return *static_cast<FILE**>(p);
}

// Calls upvalue 1 with the arguments as they are, after the wait.
int call_original(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// file:read(...)
int file_read(lua_State* L) {
  if (!may_read(file_at(L, 1))) return luaL_error(L, kStoppedText);
  return call_original(L);
}

// io.read(...): the default input, kept in the original's environment.
int io_read(lua_State* L) {
  lua_getfenv(L, lua_upvalueindex(1));
  lua_rawgeti(L, -1, kDefaultInput);
  FILE* f = lua_isuserdata(L, -1) ? file_at(L, -1) : nullptr;
  lua_pop(L, 2);
  if (!may_read(f)) return luaL_error(L, kStoppedText);
  return call_original(L);
}

// The iterator that io.lines and file:lines return, behind the wait: upvalue
// 1 is Lua's own iterator, whose first upvalue is the file.
int lines_step(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  FILE* f = nullptr;
  if (lua_getupvalue(L, -1, 1) != nullptr) {
    if (luaL_checkudata(L, -1, LUA_FILEHANDLE) != nullptr) f = file_at(L, -1);
    lua_pop(L, 1);
  }
  if (!may_read(f)) return luaL_error(L, kStoppedText);
  lua_call(L, 0, 1);
  return 1;
}

// io.lines(...) and file:lines(): Lua's iterator, wrapped.
int lines(lua_State* L) {
  call_original(L);
  if (!lua_isfunction(L, 1)) return lua_gettop(L);
  lua_settop(L, 1);
  lua_pushcclosure(L, lines_step, 1);
  return 1;
}

// Replaces table[name] (table on top) by fn with the original as upvalue.
void wrap_field(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getfield(L, -1, name);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name);
}

}  // namespace

void InstallStoppableReads(lua_State* L) {
  lua_getglobal(L, LUA_IOLIBNAME);
  if (lua_istable(L, -1)) {
    wrap_field(L, "read", io_read);
    wrap_field(L, "lines", lines);
  }
  lua_pop(L, 1);
  // The files' methods: the metatable is its own __index.
  luaL_getmetatable(L, LUA_FILEHANDLE);
  if (lua_istable(L, -1)) {
    wrap_field(L, "read", file_read);
    wrap_field(L, "lines", lines);
  }
  lua_pop(L, 1);
}

}  // namespace crvn::script
