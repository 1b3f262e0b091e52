// I/O exports: digital outputs and inputs, analog channels and user memory.
// The input read and the output write call their script hooks; the output
// write mirrors the bits it sent on the status monitor.
#include "core/commands/command_skeleton.h"
#include "core/runtime/hooks.h"
#include "platform/ui_port.h"
#include "crvn2/commands.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;

namespace {

// No request fields and a 4-byte reply.
constexpr Row kGetOutputAll{44, {}, {4}, "GetOutputAll = 0x%X"};
// A 1-byte input number with a 1-byte reply.
constexpr Row kGetInput{45, {1}, {1}, "GetInput N\xB0" "%d = %d"};
constexpr Row kGetInputAll{46, {}, {4}, "GetInputAll = 0x%X"};
// The board's analog query carries no channel: the argument is traced only.
constexpr Row kGetAnalog{47, {}, {2}, "GetAnalog N\xB0" "%d = %d"};
constexpr Row kSetOutputAll{48, {4}, {}, "SetOutputAll %8X"};
constexpr Row kSetOutput{49, {1, 1}, {}, "SetOutput %d to %d"};
constexpr Row kSetAnalog{50, {1, 2}, {}, "SetAnalog N\xB0" "%d to %d"};
constexpr Row kWriteUserMem{58, {1, 4}, {}, "WriteUserMem N\xB0" "%d to %d"};
constexpr Row kReadUserMem{59, {1}, {4}, "ReadUserMem N\xB0" "%d to %d"};

// Lets query_command write its unsigned value into the caller's int32_t; the bits are stored as
// they are.
uint32_t* as_u32(int32_t* p) { return reinterpret_cast<uint32_t*>(p); }

}  // namespace

CRVN2_API int32_t _CRVN_GetOutputAll(int32_t* bits) {
  return cmd::guarded([&] {
    return cmd::query_command(kGetOutputAll, {}, as_u32(bits), {}, [](uint32_t* out) {
      // In simulation the simulated outputs are returned, but only if the caller gave somewhere to
      // store them.
      if (out) *out = simulated().outputs;
    });
  });
}

CRVN2_API int32_t _CRVN_GetInput(int32_t input, int32_t* state) {
  return cmd::guarded([&] {
    // In simulation *state is not touched and the input hook does not run.
    if (simulating()) return 1;
    const int32_t r = cmd::query_command(kGetInput, {u32(input)}, as_u32(state), {u32(input)}, cmd::leave_unchanged);
    if (r != 1) return r;
    // After the board mutex is released and the line is traced.
    if (auto v = hooks::hook_host().get_input(input, *state).replacement()) *state = static_cast<int32_t>(*v);
    return 1;
  });
}

CRVN2_API int32_t _CRVN_GetInputAll(int32_t* bits) {
  return cmd::guarded(
      [&] { return cmd::query_command(kGetInputAll, {}, as_u32(bits), {}, cmd::leave_unchanged); });
}

CRVN2_API int32_t _CRVN_GetAnalog(int32_t channel, int32_t* value) {
  // The request layout is empty, so the channel goes only into the trace arguments.
  return cmd::guarded(
      [&] { return cmd::query_command(kGetAnalog, {}, as_u32(value), {u32(channel)}, cmd::leave_unchanged); });
}

CRVN2_API int32_t _CRVN_ReadUserMem(int32_t number, int32_t* value) {
  return cmd::guarded([&] {
    return cmd::query_command(kReadUserMem, {u32(number)}, as_u32(value), {u32(number)}, cmd::leave_unchanged);
  });
}

CRVN2_API int32_t _CRVN_SetOutputAll(int32_t bits) {
  return cmd::guarded([&] {
    uint32_t b = u32(bits);
    // The trace shows the caller's bits; a replacement from the hook is not traced.
    cmd::trace(kSetOutputAll.trace, {b});
    if (simulating()) {
      // In simulation the bits are only stored, with no hook and no monitor update.
      simulated().outputs = b;
      return 1;
    }
    if (!connected()) return 0;
    if (auto v = hooks::hook_host().set_output_all(b, false).replacement()) b = *v;
    int32_t r;
    {
      cmd::Session s;
      if (!s) return s.status();
      r = s.send(kSetOutputAll, {b});
    }
    // The monitor shows the bits actually sent, after a hook replacement, even when the send
    // failed.
    platform::ui().show_monitor_outputs(b);
    return r;
  });
}

CRVN2_API int32_t _CRVN_SetOutput(int32_t output, int32_t state) {
  return cmd::guarded([&] {
    return cmd::send_command(kSetOutput, {u32(output), u32(state)}, {u32(output), u32(state)},
                             [&] { simulate_set_output(output, state); });
  });
}

CRVN2_API int32_t _CRVN_SetAnalog(int32_t output, int32_t value) {
  // Analog and user-memory writes have no simulation callback.
  return cmd::guarded([&] { return cmd::send_command(kSetAnalog, {u32(output), u32(value)}); });
}

CRVN2_API int32_t _CRVN_WriteUserMem(int32_t number, int32_t value) {
  return cmd::guarded([&] { return cmd::send_command(kWriteUserMem, {u32(number), u32(value)}); });
}
