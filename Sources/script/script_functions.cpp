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
    // Board functions
    {"CRVN_SetOutputAll", guarded<LuaSetOutputAll>},
    {"CRVN_GetOutputAll", guarded<LuaGetOutputAll>},
    {"CRVN_SetOutput", guarded<LuaSetOutput>},
    {"CRVN_GetInput", guarded<LuaGetInput>},
    {"CRVN_GetAnalog", guarded<LuaGetAnalog>},
    {"CRVN_SetAnalog", guarded<LuaSetAnalog>},
    {"CRVN_WaitBuf", guarded<LuaWaitBuf>},
    {"CRVN_WaitInputStateBuf", guarded<LuaWaitInputStateBuf>},
    {"CRVN_MoveProfileAbsBuf", guarded<LuaMoveProfileAbsBuf>},
    {"CRVN_MoveSpeedAbsLocalBuf", guarded<LuaMoveSpeedAbsLocalBuf>},
    {"CRVN_WriteParameter", guarded<LuaWriteParameter>},
    {"CRVN_ReadParameter", guarded<LuaReadParameter>},
    {"CRVN_GetBoardStatus", guarded<LuaGetBoardStatus>},
    {"CRVN_Probe", guarded<LuaProbe>},
    {"CRVN_Unfreeze", guarded<LuaUnfreeze>},
    {"CRVN_FreezeBuf", guarded<LuaFreezeBuf>},
    {"CRVN_FlushLocalBuf", guarded<LuaFlushLocalBuf>},
    {"CRVN_SetTHCTarget", guarded<LuaSetTHCTarget>},
    {"CRVN_SetTHCState", guarded<LuaSetTHCState>},
    {"CRVN_SetOverrideStateBuf", guarded<LuaSetOverrideStateBuf>},
    {"CRVN_SetOverrideValue", guarded<LuaSetOverrideValue>},
    {"CRVN_ErrorReset", guarded<LuaErrorReset>},
    {"CRVN_SlowStopAllAndClear", guarded<LuaSlowStopAllAndClear>},
    {"CRVN_LockBoard", guarded<LuaLockBoard>},
    {"CRVN_LockAxis", guarded<LuaLockAxis>},
    {"CRVN_SetOffset", guarded<LuaSetOffset>},
    {"CRVN_ResetOffset", guarded<LuaResetOffset>},
    // Windows, messages, status and sequence values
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
