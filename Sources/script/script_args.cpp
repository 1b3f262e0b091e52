// Argument readers and result pushers of the script-callable functions.
#include "script/script_args.h"

#include "core/commands/parameter_number.h"
#include "script/script_call.h"
#include "script/script_number.h"
#include "script/script_state.h"

namespace crvn::script {

bool ArgNumber(lua_State* L, int i, int32_t* out) {
  // lua_isnumber also accepts a text that converts, so the text "12" reads as 12; the top check
  // keeps an index past the passed arguments from being read.
  if (i > lua_gettop(L) || !lua_isnumber(L, i)) return false;
  *out = ScriptNumberToInt32(lua_tonumber(L, i));
  return true;
}

bool ArgParameterNumber(lua_State* L, int i, int32_t* out) {
  if (i > lua_gettop(L) || !lua_isnumber(L, i)) return false;
  const std::optional<double> n = ScriptNumberRounded(lua_tonumber(L, i));
  // The range is tested on the rounded double before the cast, so -1 or 70000 fail here rather
  // than being cast into an int32_t.
  if (!n || !(*n >= 0 && *n <= static_cast<double>(cmd::kMaxParameterNumber))) return false;
  *out = static_cast<int32_t>(*n);
  return true;
}

bool ArgBoolean(lua_State* L, int i, bool* out) {
  // Only a real boolean passes: nil, a missing argument, 0 or the text "false" all return false
  // and leave *out untouched.
  if (lua_type(L, i) != LUA_TBOOLEAN) return false;
  *out = lua_toboolean(L, i) != 0;
  return true;
}

int32_t ArgFlag(lua_State* L, int i) {
  bool b = false;
  return ArgBoolean(L, i, &b) && b ? 1 : 0;
}

bool ArgIsText(lua_State* L, int i) { return i <= lua_gettop(L) && lua_isstring(L, i); }

std::string ArgText(lua_State* L, int i) { return ArgIsText(L, i) ? ValueText(L, i) : std::string(); }

int PushInt(lua_State* L, int64_t v) {
  lua_pushnumber(L, static_cast<lua_Number>(v));
  return 1;
}

int PushDouble(lua_State* L, double v) {
  lua_pushnumber(L, v);
  return 1;
}

int PushNils(lua_State* L, int n) {
  // When the stack cannot grow by n, nothing is pushed and 0 results are returned, which a Lua
  // caller still reads as nil.
  if (n <= 0 || !lua_checkstack(L, n)) return 0;
  for (int i = 0; i < n; ++i) lua_pushnil(L);
  return n;
}

void ScriptErrorBox(const char* text, const char* caption) { ShowScriptBox(text, caption); }

}  // namespace crvn::script

namespace crvn::script {
namespace {

void run_checked(int32_t (*call)(int32_t), int32_t value, const char* failed, const char* caption) {
  DepthScope depth;
  if (call(value) != 1 && failed) ScriptErrorBox(failed, caption);
}

void run_checked(int32_t (*call)(), const char* failed, const char* caption) {
  DepthScope depth;
  if (call() != 1 && failed) ScriptErrorBox(failed, caption);
}

}  // namespace

int RunNumberCommand(lua_State* L, const NumberCommand& c) {
  int32_t value = 0;
  if (!ArgNumber(L, 1, &value)) {
    ScriptErrorBox(c.bad_argument, c.caption);
    return 0;
  }
  run_checked(c.call, value, c.failed, c.caption);
  return 0;
}

int RunPlainCommand(lua_State*, const PlainCommand& c) {
  run_checked(c.call, c.failed, c.caption);
  return 0;
}

int RunQuery(lua_State* L, int32_t (*call)(int32_t, int32_t*), bool takes_number) {
  int32_t arg = 0;
  // A bad argument gives nil quietly, with no box, unlike RunNumberCommand; without takes_number
  // the call gets arg 0.
  if (takes_number && !ArgNumber(L, 1, &arg)) return PushNils(L, 1);
  int32_t value = 0;
  int32_t r;
  {
    DepthScope depth;
    r = call(arg, &value);
  }
  if (r != 1) return PushNils(L, 1);
  return PushInt(L, value);
}

}  // namespace crvn::script
