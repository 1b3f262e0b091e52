// Every script-callable function, as registered by the table in
// script_functions.cpp. Each reads its arguments into plain values, runs
// C++ that cannot raise a Lua error, and pushes its results.
#pragma once
#include "script/lua_api.h"

namespace crvn::script {

// Boxes, windows, status text, sequence values (script_functions_window.cpp).
int LuaMessageBox(lua_State* L);
int LuaGetConfirmation(lua_State* L);
int LuaSetStatus(lua_State* L);
int LuaPlasmaSettingDlg(lua_State* L);
int LuaOxySettingDlg(lua_State* L);
int LuaCrvnParameters(lua_State* L);
int LuaCrvnDialogParameters(lua_State* L);
int LuaShowTHCStatus(lua_State* L);
int LuaHideTHCStatus(lua_State* L);
int LuaEventProcessing(lua_State* L);
int LuaGetZParams(lua_State* L);
int LuaSetCuttingSpeed(lua_State* L);
int LuaGetTickCount(lua_State* L);

// I/O, parameters, status (script_functions_io.cpp).
int LuaSetOutputAll(lua_State* L);
int LuaGetOutputAll(lua_State* L);
int LuaGetInput(lua_State* L);
int LuaGetAnalog(lua_State* L);
int LuaWriteParameter(lua_State* L);
int LuaReadParameter(lua_State* L);
int LuaGetBoardStatus(lua_State* L);
int LuaFlushLocalBuf(lua_State* L);
int LuaSetOverrideValue(lua_State* L);
int LuaErrorReset(lua_State* L);

// Motion, stops, probe, torch height, axis lock and offsets
// (script_functions_motion.cpp).
int LuaSetOutput(lua_State* L);
int LuaSetAnalog(lua_State* L);
int LuaWaitBuf(lua_State* L);
int LuaWaitInputStateBuf(lua_State* L);
int LuaMoveProfileAbsBuf(lua_State* L);
int LuaMoveSpeedAbsLocalBuf(lua_State* L);
int LuaProbe(lua_State* L);
int LuaUnfreeze(lua_State* L);
int LuaFreezeBuf(lua_State* L);
int LuaSetTHCTarget(lua_State* L);
int LuaSetTHCState(lua_State* L);
int LuaSetOverrideStateBuf(lua_State* L);
int LuaSlowStopAllAndClear(lua_State* L);
int LuaLockBoard(lua_State* L);
int LuaLockAxis(lua_State* L);
int LuaSetOffset(lua_State* L);
int LuaResetOffset(lua_State* L);

}  // namespace crvn::script
