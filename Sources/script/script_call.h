// The one way the library calls into a script state: a global fetched
// without metamethods, its arguments pushed, a protected call, the first
// result read into plain values, and the stack put back at the height it
// had, whatever happened. Loading a script file goes through the same
// protected call.
#pragma once
#include <initializer_list>
#include <string>

#include "script/lua_api.h"

namespace crvn::script {

// An argument handed to a script function: a number or a boolean.
struct ScriptArg {
  enum Kind { kNumber, kBoolean } kind;
  double value;
  static ScriptArg Number(double v) { return {kNumber, v}; }
  static ScriptArg Boolean(bool b) { return {kBoolean, b ? 1.0 : 0.0}; }
};

// The first result of a call, read before the stack is restored.
struct ScriptResult {
  bool present = false;    // the function returned at least one value
  bool is_number = false;  // a number, or a text that converts to one
  double number = 0.0;
  std::string text;        // its text form (numbers too); empty when it has none
};

enum class CallStatus {
  kNotAFunction,  // the global is not a function: nothing was called
  kFailed,        // the call raised an error: see the error text
  kOk,
};

// What a call does when the global is not a function.
enum class IfNotAFunction {
  kSkip,  // nothing is called: kNotAFunction
  kCall,  // called all the same, so it fails as a protected call of that
          // value does ("attempt to call a nil value"): kFailed
};

// Calls the global called name of L with args in protected mode, keeping
// nresults results (0 or 1; the first is copied to *result when result is
// not null). On kFailed *error holds the script's error text. Never raises
// a Lua error; L's stack height is unchanged on return. The caller makes
// sure no other thread uses L meanwhile.
CallStatus CallScriptGlobal(lua_State* L, const char* name, std::initializer_list<ScriptArg> args,
                            int nresults, ScriptResult* result, std::string* error,
                            IfNotAFunction if_not_a_function = IfNotAFunction::kSkip);

// True when the global called name of L is a function (read without
// metamethods); the stack is unchanged.
bool GlobalIsFunction(lua_State* L, const char* name);

// Loads the file at path into L and runs the chunk in protected mode (all
// results kept, then dropped). Only a regular file (of at most 16 MiB) is
// loaded, opened without waiting: a FIFO or a device at the name fails at
// once. False with *error holding the open, load or run error text. The
// stack height is unchanged.
bool RunScriptFile(lua_State* L, const std::string& path, std::string* error);

// The text form of the value at idx: a string or number as text (cut at an
// embedded zero byte, as the system's C texts are), anything else empty.
// Converts a number in place, like lua_tostring.
std::string ValueText(lua_State* L, int idx);

}  // namespace crvn::script
