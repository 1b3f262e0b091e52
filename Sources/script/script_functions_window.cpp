// Script-callable functions for boxes, the library's windows, the status
// text and the values of the cutting sequence.
#include <cmath>
#include <optional>
#include <string>

#include "core/runtime/timer.h"
#include "core/runtime/trace.h"
#include "crvn2/events.h"
#include "platform/ui_port.h"
#include "script/cutting_events_state.h"
#include "script/script_args.h"
#include "script/script_function_list.h"
#include "script/script_host.h"
#include "script/script_number.h"
#include "script/script_state.h"

namespace crvn::script {
namespace {

constexpr int kCuttingValueCount = 13;

// The thirteen values of a confirmed cutting dialog, in the order the
// scripts receive them. An edit whose text does not convert gives nil.
struct CuttingValues {
  std::optional<double> v[kCuttingValueCount];
};

std::optional<double> flag(bool b) { return b ? 1.0 : 0.0; }

CuttingValues cutting_values(const platform::CuttingDialogControls& c) {
  CuttingValues out;
  out.v[0] = LenientStrToFloat(c.pierce);
  out.v[1] = LenientStrToFloat(c.pierce_time);
  out.v[2] = LenientStrToFloat(c.cut_height);
  out.v[3] = LenientStrToFloat(c.cut_speed);
  out.v[4] = flag(c.single_probing);
  out.v[5] = flag(c.thc_active);
  out.v[6] = c.thc_active ? LenientStrToFloat(c.arc_voltage) : std::optional<double>(0.0);
  out.v[7] = flag(c.torch_return_check);
  out.v[8] = flag(c.test_run);
  // The current (or pierce speed) is cut toward zero to an integer.
  if (std::optional<double> cur = LenientStrToFloat(c.current)) out.v[9] = std::trunc(*cur);
  out.v[10] = flag(c.option1);
  out.v[11] = flag(c.option2);
  out.v[12] = LenientStrToFloat(c.option3);
  return out;
}

// Opens a cutting dialog on the UI thread; nothing when it was not confirmed.
std::optional<CuttingValues> run_cutting_dialog(platform::CuttingDialogKind kind) {
  platform::CuttingDialogControls controls;
  UiRequestScope scope;
  if (platform::ui().run_cutting_dialog(kind, &controls) != platform::kIdOk) return std::nullopt;
  return cutting_values(controls);
}

int push_cutting_values(lua_State* L, const std::optional<CuttingValues>& values) {
  if (!values) return PushNils(L, kCuttingValueCount);
  for (const std::optional<double>& v : values->v) {
    if (v) {
      lua_pushnumber(L, *v);
    } else {
      lua_pushnil(L);
    }
  }
  return kCuttingValueCount;
}

void show_message(const std::string& text) {
  DepthScope depth;
  ShowScriptBox(text, kScriptMessage);
}

bool ask_confirmation(const std::string& text) {
  DepthScope depth;
  UiRequestScope scope;
  return platform::ui().message_box(text, "Confirmation", platform::kMbYesNo | platform::kMbIconQuestion) ==
         platform::kIdYes;
}

void set_status(const std::string& text) {
  SetScriptStatusText(text);
  const std::string kept = ScriptStatusText();
  platform::ui().add_status_memo_line(kept);
  DepthScope depth;
  CRVN_TRACE("%s", kept.c_str());
}

void open_parameter_card(int32_t show_export, int32_t show_import) {
  UiRequestScope scope;
  platform::ui().open_parameter_card(show_export, show_import, 1, std::string());
}

}  // namespace

int LuaMessageBox(lua_State* L) {
  const std::string text = ArgText(L, 1);
  show_message(text);
  return 0;
}

int LuaGetConfirmation(lua_State* L) {
  const std::string text = ArgIsText(L, 1) ? ArgText(L, 1) : std::string("Demande de confirmation");
  return PushInt(L, ask_confirmation(text) ? 1 : 0);
}

int LuaSetStatus(lua_State* L) {
  if (ArgCount(L) != 1) {
    ScriptErrorBox("Erreur arguments SetStatus(Message)", kScriptMessage);
    return 0;
  }
  const std::string text = ArgText(L, 1);
  set_status(text);
  return 0;
}

int LuaPlasmaSettingDlg(lua_State* L) {
  return push_cutting_values(L, run_cutting_dialog(platform::CuttingDialogKind::kPlasma));
}

int LuaOxySettingDlg(lua_State* L) {
  return push_cutting_values(L, run_cutting_dialog(platform::CuttingDialogKind::kOxyFuel));
}

int LuaCrvnParameters(lua_State*) {
  open_parameter_card(0, 0);
  return 0;
}

int LuaCrvnDialogParameters(lua_State*) {
  open_parameter_card(1, 1);
  return 0;
}

int LuaShowTHCStatus(lua_State*) {
  UiRequestScope scope;
  platform::ui().show_thc_status();
  return 0;
}

int LuaHideTHCStatus(lua_State*) {
  platform::ui().hide_thc_status();
  return 0;
}

int LuaEventProcessing(lua_State* L) { return PushInt(L, _CRVN_EventProcessing()); }

int LuaGetZParams(lua_State* L) {
  // NaN and the infinities are no index (the integer conversion would make
  // them 0), nor is a value beyond the range that wraps.
  const double raw = ArgCount(L) >= 1 && lua_isnumber(L, 1) ? lua_tonumber(L, 1) : NAN;
  if (!std::isfinite(raw) || std::fabs(raw) > kTorchDownParamCount) return PushNils(L, 1);
  const int32_t index = ScriptNumberToInt32(raw);
  if (index < 0 || index >= kTorchDownParamCount) return PushNils(L, 1);
  return PushInt(L, TorchDownParams[index].load());
}

int LuaSetCuttingSpeed(lua_State* L) {
  int32_t speed = 0;
  if (!ArgNumber(L, 1, &speed)) {
    ScriptErrorBox("Vitesse invalide", "LUA_SetCuttingSpeed Script Error");
    return 0;
  }
  CuttingSpeed.store(speed);
  return 0;
}

int LuaGetTickCount(lua_State* L) { return PushInt(L, global_timer().ElapsedMs()); }

}  // namespace crvn::script
