// The real hooks behind the board commands' hook seam: each asks the hook
// rule for the script lock, calls the main script's global of that name
// protected, shows a failed call's error text, and hands a number result
// back as the 32-bit value that replaces the command's own.
#include <cmath>
#include <string>

#include "core/runtime/hooks.h"
#include "script/script_call.h"
#include "script/script_host.h"
#include "script/script_number.h"
#include "script/script_state.h"

namespace crvn::script {
namespace {

using hooks::HookResult;

// One hook call under the lock that BeginHookCall granted. A recorded hook
// is called whatever its global holds now: one the script removed fails
// with the error box of any failed call.
HookResult call_hook(const char* name, std::initializer_list<ScriptArg> args, int nresults,
                     const char* caption, IfNotAFunction if_not_a_function) {
  // Released once on every path, after the failure box.
  struct Release {
    ~Release() { EndHookCall(); }
  } release;
  ScriptResult result;
  std::string error;
  const CallStatus status =
      CallScriptGlobal(MainScriptState(), name, args, nresults, &result, &error, if_not_a_function);
  if (status == CallStatus::kFailed) ShowScriptBox(error, caption);
  if (status == CallStatus::kNotAFunction) return HookResult::no_hook();
  // NaN and the infinities are no value: the command keeps its own, as with
  // a result that is not a number.
  if (status == CallStatus::kOk && result.is_number && std::isfinite(result.number)) {
    // Rounded and wrapped once here, so the command's own conversion sees
    // an integral value in range.
    return HookResult::ran(static_cast<double>(ScriptNumberToInt32(result.number)));
  }
  return HookResult::ran();
}

// A hook looked up at each call (Connect, DisConnect, SlowStopAllAndClear).
HookResult looked_up_hook(const char* name) {
  if (MainScriptLoaded.load() == 0) return HookResult::no_hook();
  if (!BeginHookCall()) return HookResult::busy();
  return call_hook(name, {}, 0, "Error", IfNotAFunction::kSkip);
}

// A hook recorded at load (GetInput, SetOutputAll, WriteParameter).
HookResult recorded_hook(const std::atomic<int32_t>& recorded, const char* name,
                         std::initializer_list<ScriptArg> args, const char* caption) {
  if (MainScriptLoaded.load() == 0 || recorded.load() == 0) return HookResult::no_hook();
  if (!BeginHookCall()) return HookResult::busy();
  return call_hook(name, args, 1, caption, IfNotAFunction::kCall);
}

class ScriptHookHost final : public hooks::HookHost {
 public:
  HookResult connect() override { return guarded([] { return looked_up_hook("Connect"); }); }
  HookResult disconnect() override { return guarded([] { return looked_up_hook("DisConnect"); }); }
  HookResult slow_stop_all_and_clear() override {
    return guarded([] { return looked_up_hook("SlowStopAllAndClear"); });
  }
  HookResult get_input(int32_t input, int32_t state) override {
    return guarded([&] {
      return recorded_hook(HasGetInputHook, "GetInput", {ScriptArg::Number(input), ScriptArg::Number(state)},
                           "Error");
    });
  }
  HookResult set_output_all(uint32_t bits, bool buffered) override {
    return guarded([&] {
      return recorded_hook(HasSetOutputAllHook, "SetOutputAll",
                           {ScriptArg::Number(bits), ScriptArg::Boolean(buffered)},
                           buffered ? "Erreur appel script SetOutputAllBuf" : "Erreur appel script SetOutputAll");
    });
  }
  HookResult write_parameter(int32_t number, int32_t value) override {
    return guarded([&] {
      return recorded_hook(HasWriteParameterHook, "WriteParameter",
                           {ScriptArg::Number(number), ScriptArg::Number(value)}, "Error");
    });
  }

 private:
  // A host method never throws: an exception (out of memory) counts as a
  // hook that did not run.
  template <typename F>
  static HookResult guarded(F f) {
    try {
      return f();
    } catch (...) {
      return HookResult::no_hook();
    }
  }
};

ScriptHookHost g_hook_host;

}  // namespace

void InstallScriptHooks() { hooks::set_hook_host(&g_hook_host); }

}  // namespace crvn::script
