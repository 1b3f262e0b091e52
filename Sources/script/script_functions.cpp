// The one table of script-callable functions, registered under these names
// in both script states. Each entry runs behind a guard so that no C++
// exception ever unwinds through the interpreter.
#include "script/script_functions.h"

#include "script/script_function_list.h"

namespace crvn::script {
namespace {

template <lua_CFunction F>
int guarded(lua_State* L) {
  try {
    return F(L);
  } catch (...) {
    return 0;  // out of memory inside the library: the function returns nothing
  }
}

}  // namespace

const luaL_Reg kScriptFunctions[] = {
    {"CRVN_SetOutputAll", guarded<LuaSetOutputAll>},
    {"CRVN_GetOutputAll", guarded<LuaGetOutputAll>},
    {"CRVN_GetInput", guarded<LuaGetInput>},
    {"CRVN_GetAnalog", guarded<LuaGetAnalog>},
    {"CRVN_WriteParameter", guarded<LuaWriteParameter>},
    {"CRVN_ReadParameter", guarded<LuaReadParameter>},
    {"CRVN_GetBoardStatus", guarded<LuaGetBoardStatus>},
    {"CRVN_FlushLocalBuf", guarded<LuaFlushLocalBuf>},
    {"CRVN_SetOverrideValue", guarded<LuaSetOverrideValue>},
    {"CRVN_ErrorReset", guarded<LuaErrorReset>},
    {"CRVN_LockAxis", guarded<LuaLockAxis>},
    {"MessageBox", guarded<LuaMessageBox>},
    {"GetConfirmation", guarded<LuaGetConfirmation>},
    {"SetStatus", guarded<LuaSetStatus>},
    {"PlasmaSettingDlg", guarded<LuaPlasmaSettingDlg>},
    {"OxySettingDlg", guarded<LuaOxySettingDlg>},
    {"CRVN_Parameters", guarded<LuaCrvnParameters>},
    {"CRVN_DialogParameters", guarded<LuaCrvnDialogParameters>},
    {"ShowTHCStatus", guarded<LuaShowTHCStatus>},
    {"HideTHCStatus", guarded<LuaHideTHCStatus>},
    {"CRVN_EventProcessing", guarded<LuaEventProcessing>},
    {"CRVN_GetZParams", guarded<LuaGetZParams>},
    {"CRVN_SetCuttingSpeed", guarded<LuaSetCuttingSpeed>},
    {"CRVN_GetTickCount", guarded<LuaGetTickCount>},
    {nullptr, nullptr},
};

}  // namespace crvn::script
