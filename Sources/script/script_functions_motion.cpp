// Script-callable functions over the buffered motion, the immediate stops,
// the probe, the torch-height control and the axis lock and offsets.
#include "core/axis_mask.h"
#include "script/script_args.h"
#include "script/script_function_list.h"

namespace crvn::script {

int LuaLockAxis(lua_State* L) {
  int32_t locked = 0;
  if (!ArgNumber(L, 1, &locked)) {
    ScriptErrorBox("Num\xE9ro d'axe \xE0 v\xE9rouiller invalide", "CRVN_LockAxis Script Error");
    return 0;
  }
  LockAxis(static_cast<uint32_t>(locked));
  return 0;
}

}  // namespace crvn::script
