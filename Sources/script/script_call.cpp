// Protected calls into a script state, with the stack restored on every path.
#include "script/script_call.h"

#include <algorithm>
#include <cstring>

#include "platform/file_read.h"

namespace crvn::script {
namespace {

// Pushes the global called name without running an __index metamethod: a
// script that guards its globals (strict mode) must not make the fetch
// itself raise an error outside a protected call.
void push_global(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
}

// Calls the function below nargs arguments in protected mode. On failure
// *error receives the error text and the error object is popped.
bool protected_call(lua_State* L, int nargs, int nresults, std::string* error) {
  if (lua_pcall(L, nargs, nresults, 0) == 0) return true;
  std::string text = lua_isstring(L, -1) ? ValueText(L, -1) : "(error object is not a string)";
  lua_pop(L, 1);
  if (error) *error = std::move(text);
  return false;
}

// Puts the stack back at the height it had when the guard was made.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

// A script file is read whole before it is loaded; this bounds the copy.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// The script's text, read as every file is (a FIFO or a device at the name
// is refused, never waited on); false with the error text of a file that
// cannot be loaded ("cannot open <path>: <reason>").
bool ReadScriptText(const std::string& path, std::string* text, std::string* error) {
  int err = 0;
  const platform::FileReadState state = platform::ReadRegularFile(path, kMaxScriptBytes, text, &err);
  if (state == platform::FileReadState::kRead) return true;
  const char* what = state == platform::FileReadState::kTooLarge ? "read" : "open";
  const char* reason = state == platform::FileReadState::kNotRegular ? "not a regular file" : std::strerror(err);
  if (error) *error = std::string("cannot ") + what + " " + path + ": " + reason;
  return false;
}

}  // namespace

std::string ValueText(lua_State* L, int idx) {
  if (!lua_isstring(L, idx)) return {};
  size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);
  if (!s) return {};
  return std::string(s, strnlen(s, len));
}

bool GlobalIsFunction(lua_State* L, const char* name) {
  StackGuard guard(L);
  push_global(L, name);
  return lua_isfunction(L, -1);
}

CallStatus CallScriptGlobal(lua_State* L, const char* name, std::initializer_list<ScriptArg> args,
                            int nresults, ScriptResult* result, std::string* error,
                            IfNotAFunction if_not_a_function) {
  StackGuard guard(L);
  if (!lua_checkstack(L, static_cast<int>(args.size()) + 2)) {
    if (error) *error = "stack overflow";
    return CallStatus::kFailed;
  }
  push_global(L, name);
  if (!lua_isfunction(L, -1) && if_not_a_function == IfNotAFunction::kSkip) return CallStatus::kNotAFunction;
  for (const ScriptArg& a : args) {
    if (a.kind == ScriptArg::kBoolean) {
      lua_pushboolean(L, a.value != 0.0);
    } else {
      lua_pushnumber(L, a.value);
    }
  }
  const int base = lua_gettop(L) - static_cast<int>(args.size()) - 1;
  if (!protected_call(L, static_cast<int>(args.size()), nresults, error)) return CallStatus::kFailed;
  if (result && nresults > 0) {
    const int idx = base + 1;
    result->present = lua_type(L, idx) != LUA_TNONE && lua_type(L, idx) != LUA_TNIL;
    result->is_number = lua_isnumber(L, idx) != 0;
    result->number = result->is_number ? lua_tonumber(L, idx) : 0.0;
    result->text = ValueText(L, idx);
  }
  return CallStatus::kOk;
}

bool RunScriptFile(lua_State* L, const std::string& path, std::string* error) {
  StackGuard guard(L);
  std::string text;
  if (!ReadScriptText(path, &text, error)) return false;
  // A first line starting with '#' (a "#!" line) is no Lua: it is read as
  // an empty line, so the line numbers of errors stay those of the file.
  if (!text.empty() && text[0] == '#') text.erase(0, std::min(text.find('\n'), text.size()));
  const std::string chunk_name = "@" + path;
  if (luaL_loadbuffer(L, text.data(), text.size(), chunk_name.c_str()) != 0) {
    if (error) *error = ValueText(L, -1);
    return false;
  }
  return protected_call(L, 0, LUA_MULTRET, error);
}

}  // namespace crvn::script
