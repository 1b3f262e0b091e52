// Script-callable functions over the board's I/O, parameter and status
// commands.
#include <bitset>
#include <vector>

#include "crvn2/commands.h"
#include "script/script_args.h"
#include "script/script_function_list.h"

namespace crvn::script {
namespace {

constexpr NumberCommand kSetOutputAll{
    &_CRVN_SetOutputAll, "Num\xE9ro d'entr\xE9" "e invalide", "Erreur lors de l'appel CRVN_SetOutputAll",
    "CRVN_SetOutputAll Script Error"};
constexpr NumberCommand kSetOverrideValue{&_CRVN_SetOverrideValue, "Override value invalide",
                                          "Erreur traitement CRVN_SetOverrideValue",
                                          "CRVN_SetOverrideValue Script Error"};
constexpr NumberCommand kErrorReset{&_CRVN_ErrorReset, "Error to reset invalide", "Erreur traitement CRVN_ErrorReset",
                                    "CRVN_ErrorReset Script Error"};
constexpr PlainCommand kFlushLocalBuf{&_CRVN_FlushLocalBuf, "Erreur traitement CRVN_FlushLocalBuf",
                                      "CRVN_FlushLocalBuf Script Error"};

// Items of the status query that a script can read back, bits 0 to 12.
constexpr int kScriptStatusItems = 13;
constexpr int kMaskBits = 32;

// The status item an argument selects, or -1 when it selects no single one.
int selected_item(int32_t arg) {
  const uint32_t v = static_cast<uint32_t>(arg);
  if (v == 0 || (v & (v - 1)) != 0) return -1;
  int item = 0;
  while ((v >> item) != 1u) ++item;
  return item < kScriptStatusItems ? item : -1;
}

// One value per argument, in argument order; std::nullopt where an argument
// selects no single item or the query failed.
struct StatusAnswer {
  bool ok = false;
  int32_t values[kMaskBits] = {};
  uint32_t mask = 0;

  bool has(int item) const { return ok && item >= 0; }
  // Values come back packed in bit order, one per set bit of the mask.
  int32_t value(int item) const {
    const uint32_t below = mask & ((1u << item) - 1u);
    return values[std::bitset<kMaskBits>(below).count()];
  }
};

StatusAnswer query_status(const std::vector<int32_t>& args) {
  StatusAnswer a;
  for (int32_t arg : args) a.mask |= static_cast<uint32_t>(arg);
  DepthScope depth;
  a.ok = _CRVN_GetBoardStatus(static_cast<int32_t>(a.mask), a.values) == 1;
  return a;
}

int32_t get_output_all(int32_t, int32_t* bits) { return _CRVN_GetOutputAll(bits); }

}  // namespace

int LuaSetOutputAll(lua_State* L) { return RunNumberCommand(L, kSetOutputAll); }
int LuaSetOverrideValue(lua_State* L) { return RunNumberCommand(L, kSetOverrideValue); }
int LuaErrorReset(lua_State* L) { return RunNumberCommand(L, kErrorReset); }
int LuaFlushLocalBuf(lua_State* L) { return RunPlainCommand(L, kFlushLocalBuf); }

int LuaGetOutputAll(lua_State* L) {
  int32_t bits = 0;
  int32_t r;
  {
    DepthScope depth;
    r = get_output_all(0, &bits);
  }
  // The outputs as a bit pattern: all 32 set reads 0xFFFFFFFF.
  return r == 1 ? PushInt(L, static_cast<uint32_t>(bits)) : PushNils(L, 1);
}

int LuaGetInput(lua_State* L) { return RunQuery(L, &_CRVN_GetInput, true); }
int LuaGetAnalog(lua_State* L) { return RunQuery(L, &_CRVN_GetAnalog, true); }

// A number that is no parameter number (outside 0 to 65535) is refused as
// the exports refuse it: nothing is sent, the write does nothing and the
// read gives nil, as a failed board call does.
int LuaWriteParameter(lua_State* L) {
  int32_t number = 0, value = 0;
  const char* error = nullptr;
  if (ArgCount(L) <= 1) {
    error = "Erreur arguments CRVN_WriteParameter(NoParam, Value)";
  } else if (!ArgNumber(L, 1, &number)) {
    error = "Numero de param\xE8tre invalide";
  } else if (!ArgNumber(L, 2, &value)) {
    error = "Valeru param\xE8tre invalide";
  }
  if (error) {
    ScriptErrorBox(error, kScriptMessage);
    return 0;
  }
  if (!ArgParameterNumber(L, 1, &number)) return 0;
  DepthScope depth;
  _CRVN_WriteParameter(number, value, 1, 1000);
  return 0;
}

int LuaReadParameter(lua_State* L) {
  if (ArgCount(L) == 0) {
    ScriptErrorBox("Erreur arguments CRVN_ReadParameter(NoParam, Value)", kScriptMessage);
    return 0;
  }
  int32_t number = 0;
  if (!ArgNumber(L, 1, &number)) {
    ScriptErrorBox("Numero de param\xE8tre invalide CRVN_ReadParameter", kScriptMessage);
    return 0;
  }
  if (!ArgParameterNumber(L, 1, &number)) return PushNils(L, 1);
  return RunQuery(L, &_CRVN_ReadParameter, true);
}

int LuaGetBoardStatus(lua_State* L) {
  const int n = ArgCount(L);
  if (n == 0) {
    ScriptErrorBox("Erreur arguments CRVN_GetBoardStatus(STATUS_BIT...)", kScriptMessage);
    return 0;
  }
  std::vector<int32_t> args(static_cast<size_t>(n));
  bool all_numbers = true;
  for (int i = 0; i < n; ++i) all_numbers = ArgNumber(L, i + 1, &args[static_cast<size_t>(i)]) && all_numbers;
  if (!all_numbers) {
    ScriptErrorBox("Parametre CRVN_GetBoardStatus invalide", kScriptMessage);
    return 0;
  }
  const StatusAnswer answer = query_status(args);
  if (!lua_checkstack(L, n)) return 0;
  for (int32_t arg : args) {
    const int item = selected_item(arg);
    if (answer.has(item)) {
      lua_pushnumber(L, answer.value(item));
    } else {
      lua_pushnil(L);
    }
  }
  return n;
}

}  // namespace crvn::script
