// What every script-callable function uses to read its arguments into plain
// values and to hand results back, without ever raising a Lua error: the
// readers only test and convert, the pushers only push numbers and nils
// within the stack room Lua guarantees (or that they checked).
#pragma once
#include <cstdint>
#include <string>

#include "core/runtime/script_activity.h"
#include "script/lua_api.h"

namespace crvn::script {

// Number of values passed.
inline int ArgCount(lua_State* L) { return lua_gettop(L); }

// Argument i as a 32-bit integer when it is a number or a text that
// converts to one (rounded, halves to even; see ScriptNumberToInt32).
bool ArgNumber(lua_State* L, int i, int32_t* out);
// Argument i as a board parameter number: true when it is a number (or a
// text that converts to one) that rounds into 0 to 65535. A number outside
// that field, NaN or an infinity is none: it would otherwise wrap into the
// field (4294967296 would be parameter 0). ArgNumber tells apart an
// argument that is no number at all.
bool ArgParameterNumber(lua_State* L, int i, int32_t* out);
// Argument i when it is a Lua boolean (true or false only).
bool ArgBoolean(lua_State* L, int i, bool* out);
// 1 when argument i is true, 0 for false or any other value.
int32_t ArgFlag(lua_State* L, int i);
// Argument i as text when it is a text or a number, else empty.
std::string ArgText(lua_State* L, int i);
bool ArgIsText(lua_State* L, int i);

// Pushers; each returns the number of results pushed.
int PushInt(lua_State* L, int64_t v);
int PushDouble(lua_State* L, double v);
int PushNils(lua_State* L, int n);

// Counts one script function busy in the board functions or a box for its
// lifetime (" (INLUA=%d) " in the trace; the hook rule reads it).
class DepthScope {
 public:
  DepthScope() { ScriptCallDepth.fetch_add(1); }
  ~DepthScope() { ScriptCallDepth.fetch_sub(1); }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

// An OK box with the function's message and caption.
void ScriptErrorBox(const char* text, const char* caption);

// The caption shared by argument-count errors and several functions.
constexpr const char* kScriptMessage = "Script Message";

}  // namespace crvn::script

namespace crvn::script {

// A board function taking one number: the box when the argument is not a
// number, the board call under depth, and the failure box when it does not
// return 1 (failed null: the result is not checked).
struct NumberCommand {
  int32_t (*call)(int32_t);
  const char* bad_argument;
  const char* failed;
  const char* caption;
};
int RunNumberCommand(lua_State* L, const NumberCommand& c);

// A board function without argument, likewise.
struct PlainCommand {
  int32_t (*call)();
  const char* failed;
  const char* caption;
};
int RunPlainCommand(lua_State* L, const PlainCommand& c);

// A query of one value: nil when an argument is not a number or the call
// fails. Without argument when input is false.
int RunQuery(lua_State* L, int32_t (*call)(int32_t, int32_t*), bool takes_number);

}  // namespace crvn::script
