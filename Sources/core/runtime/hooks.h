// The hook seam: the one way the board commands reach the main script's
// host hooks (Connect, DisConnect, GetInput, SetOutputAll, WriteParameter,
// SlowStopAllAndClear). Until the script host installs its own HookHost the
// default one answers "no hook" to every call, so the commands behave as
// with no script at all.
//
// The command calls the hook at its place in the command's steps and never
// while it owns the board mutex. The host does everything else: decides
// whether the hook may run now (script loaded, hook defined, the script lock
// obtained), calls it protected, shows a failed call's error text in a
// message box with the caption of the table below, restores the script
// stack and releases the script lock. A host method never throws.
//
//   hook                  caption on failure
//   Connect, DisConnect,  "Error"
//   GetInput,
//   WriteParameter,
//   SlowStopAllAndClear
//   SetOutputAll          "Erreur appel script SetOutputAll" (buffered false)
//                         "Erreur appel script SetOutputAllBuf" (buffered true)
#pragma once
#include <cstdint>
#include <optional>

namespace crvn::hooks {

enum class HookOutcome : uint8_t {
  kNoHook,  // no script, or the script does not define the hook: nothing ran
  kBusy,    // the hook is defined but may not run now (the script lock was
            // not granted): nothing ran; WriteParameter traces "LUA BUSY"
  kRan,     // the hook was called (also when the call failed and a box was shown)
};

struct HookResult {
  HookOutcome outcome = HookOutcome::kNoHook;
  // The hook's first result when it ran and returned a Lua number.
  std::optional<double> number;

  static HookResult no_hook() { return {}; }
  static HookResult busy() { return {HookOutcome::kBusy, std::nullopt}; }
  static HookResult ran(std::optional<double> n = std::nullopt) { return {HookOutcome::kRan, n}; }

  // The value that replaces the command's own: the number rounded to the
  // nearest integer (a half to the even neighbour) and kept to its low 32
  // bits, as the board's 32-bit fields take it. Empty when nothing ran, the
  // hook returned no number, or the number is not finite or beyond 2^63.
  std::optional<uint32_t> replacement() const;
};

class HookHost {
 public:
  virtual ~HookHost() = default;

  // After a successful real connection; no argument, no result.
  virtual HookResult connect() { return HookResult::no_hook(); }
  // At disconnection, before the pipes are closed; no argument, no result.
  virtual HookResult disconnect() { return HookResult::no_hook(); }
  // After an input was read (outside the board mutex): the 1-based input
  // number and the state read; a number result replaces the state.
  virtual HookResult get_input(int32_t input, int32_t state) {
    (void)input, (void)state;
    return HookResult::no_hook();
  }
  // Before the outputs are written: the 32 bits and whether the write goes
  // to the motion buffer (the Lua boolean); a number result replaces the bits.
  virtual HookResult set_output_all(uint32_t bits, bool buffered) {
    (void)bits, (void)buffered;
    return HookResult::no_hook();
  }
  // Before a parameter is written (also in simulation mode): the parameter
  // number and the value; a number result replaces the value.
  virtual HookResult write_parameter(int32_t number, int32_t value) {
    (void)number, (void)value;
    return HookResult::no_hook();
  }
  // After the slow stop of all axes was written; no argument, no result.
  virtual HookResult slow_stop_all_and_clear() { return HookResult::no_hook(); }
};

// The host in use: the default "no hook" host unless one was installed.
HookHost& hook_host();
// Installs host (nullptr restores the default). The caller keeps ownership
// and keeps it alive until it is replaced. Safe against concurrent callers
// of hook_host() (the pointer is atomic); the script host installs it once
// at start-up.
void set_hook_host(HookHost* host);

}  // namespace crvn::hooks
