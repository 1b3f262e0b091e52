// Board round trips against an in-process emulated board: the status query
// _CRVN_GetBoardStatus through the whole command layer against the raw
// _MPUSBWrite + _MPUSBRead of the same bytes on the same pipes, and a
// simulated board call with the trace off against an empty function call.
// Prints the ratios measured in this one run.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/board_link.h"
#include "core/command_packet.h"
#include "core/simulation_state.h"
#include "core/timer.h"
#include "core/trace.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One raw round trip of the status query: the bytes the library sends and
// the reply it reads, with nothing around them.
bool raw_round_trip() {
  static const uint8_t packet[6] = {5, 70, 1, 0, 0, 0};
  uint8_t reply[64];
  uint32_t n = 0;
  const crvn::BoardPipes& p = crvn::board_pipes();
  if (_MPUSBWrite(p.write.load(), packet, sizeof packet, &n, 1000) != 1) return false;
  return _MPUSBRead(p.read.load(), reply, 6, &n, 1000) == 1 && n == 6;
}

bool library_round_trip() {
  int32_t status = 0;
  return _CRVN_GetBoardStatus(1, &status) == 1;
}

__attribute__((noinline)) int32_t empty_call(int32_t a, int32_t b) {
  asm volatile("" ::: "memory");
  return a + b > 0 ? 1 : 1;
}

}  // namespace

int main() {
  crvn::testing::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  crvn::global_timer().Init(false);
  crvn::trace::g_sink = nullptr;
  crvn::testing::EmulatedBoards boards;
  emu::BoardModel model;
  boards.add("bench", &model);
  if (_CRVN_Connect(0) != 1) {
    std::fprintf(stderr, "cannot connect to the emulated board\n");
    return 1;
  }

  // Alternate rounds of both kinds so drifts of the machine hit both alike.
  constexpr int kRounds = 10, kPerRound = 300;
  double lib_s = 0, raw_s = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto t = Clock::now();
    for (int i = 0; i < kPerRound; ++i)
      if (!library_round_trip()) return 1;
    lib_s += seconds_since(t);
    t = Clock::now();
    for (int i = 0; i < kPerRound; ++i)
      if (!raw_round_trip()) return 1;
    raw_s += seconds_since(t);
  }
  const double total = double(kRounds) * kPerRound;
  std::printf("status round trips: library %.0f/s, raw write+read %.0f/s\n", total / lib_s, total / raw_s);
  std::printf("library time / raw time: %.3f (the library adds %.1f%%)\n", lib_s / raw_s,
              (lib_s / raw_s - 1.0) * 100.0);
  _CRVN_Disconnect();

  // A simulated call with the trace off against an empty function.
  _CRVN_SetSimulationMode(1);
  int32_t (*volatile sim_call)(int32_t, int32_t) = &_CRVN_SetOutput;
  int32_t (*volatile bare_call)(int32_t, int32_t) = &empty_call;
  constexpr int kCalls = 2000000;
  int32_t sink = 0;
  auto t = Clock::now();
  for (int i = 0; i < kCalls; ++i) sink += sim_call(1, i & 1);
  const double sim_s = seconds_since(t);
  t = Clock::now();
  for (int i = 0; i < kCalls; ++i) sink += bare_call(1, i & 1);
  const double bare_s = seconds_since(t);
  std::printf("simulated _CRVN_SetOutput, trace off: %.1f ns/call; empty function: %.1f ns/call; ratio %.2f\n",
              sim_s / kCalls * 1e9, bare_s / kCalls * 1e9, sim_s / bare_s);
  return sink == 3 * kCalls ? 2 : 0;
}
