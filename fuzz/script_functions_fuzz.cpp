// Calls one script-callable function, chosen by the first byte, with up to
// twelve arguments decoded from the rest: nil, booleans, numbers of any bit
// pattern (NaN, infinities, huge values), texts (numeric or not) and
// tables. Board calls answer from the simulation. A function must never
// raise a Lua error, whatever it receives.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "crvn2/commands.h"
#include "platform/host_folder.h"
#include "platform/ui_port.h"
#include "script/lua_api.h"
#include "script/script_functions.h"
#include "script/script_host.h"
#include "script/script_state.h"

namespace {

// Boxes and windows answer at once and keep nothing.
class QuietUi : public crvn::platform::UiPort {
 public:
  int32_t message_box(const std::string&, const std::string&, uint32_t) override { return crvn::platform::kIdOk; }
  void beep() override {}
};

lua_State* state() {
  static lua_State* L = [] {
    static QuietUi ui;
    crvn::platform::set_ui(&ui);
    // An empty host folder: no script is loaded, the states still exist.
    const std::string dir = (std::filesystem::temp_directory_path() / "crvn2-fuzz-no-scripts").string();
    std::filesystem::create_directories(dir);
    crvn::platform::set_host_folder_for_tests(dir);
    _CRVN_SetSimulationMode(1);
    crvn::script::ScriptStartup(200);
    return crvn::script::MainScriptState();
  }();
  return L;
}

size_t function_count() {
  size_t n = 0;
  while (crvn::script::kScriptFunctions[n].name) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lua_State* L = state();
  const luaL_Reg& fn = crvn::script::kScriptFunctions[data[0] % function_count()];
  // Windows of the UI thread are not fuzzed here: the quiet port has none.
  const int top = lua_gettop(L);
  lua_pushcfunction(L, fn.func);
  size_t pos = 1;
  int nargs = 0;
  while (pos < size && nargs < 12) {
    const uint8_t kind = data[pos++] % 5;
    switch (kind) {
      case 0:
        lua_pushnil(L);
        break;
      case 1:
        lua_pushboolean(L, pos < size && (data[pos++] & 1));
        break;
      case 2: {
        double d = 0;
        const size_t n = std::min(sizeof d, size - pos);
        std::memcpy(&d, data + pos, n);
        pos += n;
        lua_pushnumber(L, d);
        break;
      }
      case 3: {
        size_t len = 0;
        if (pos < size) {
          len = data[pos] % 64;
          ++pos;
          len = std::min(len, size - pos);
        }
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), len);
        pos += len;
        break;
      }
      default:
        lua_newtable(L);
        break;
    }
    ++nargs;
  }
  if (lua_pcall(L, nargs, LUA_MULTRET, 0) != 0) {
    std::fprintf(stderr, "%s raised: %s\n", fn.name, lua_tostring(L, -1));
    std::abort();
  }
  lua_settop(L, top);
  return 0;
}
