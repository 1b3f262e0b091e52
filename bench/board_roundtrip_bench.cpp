// Board round trips against an in-process emulated board: the status query
// _CRVN_GetBoardStatus through the whole command layer against the raw
// _MPUSBWrite + _MPUSBRead of the same bytes on the same pipes, and a
// simulated board call with the trace off against an empty function call.
// Both sides alternate in many short blocks, so that a drift of the machine
// hits both alike; each block gives one ratio, and the run prints their
// median with the spread between the first and the third quartile.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// Median and quartiles of the block ratios, and the 95 % interval of the
// median (the order statistics n/2 -+ 1.96 sqrt(n)/2): how far the median
// of another run of the same build may lie.
struct Spread {
  double median, low, high, median_low, median_high;
};

Spread spread_of(std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(ratios.size());
  auto rank = [&](double r) { return ratios[static_cast<size_t>(std::clamp(r, 0.0, n - 1))]; };
  const double half_width = 1.96 * std::sqrt(n) / 2;
  return {rank(n / 2), rank(n / 4), rank(3 * n / 4), rank(n / 2 - half_width), rank(n / 2 + half_width)};
}

// Runs blocks of per_block calls of a then of b (the order swapped every
// block) and returns the ratio a/b of each block; false when a call failed.
template <typename A, typename B>
bool alternate(int blocks, int per_block, A a, B b, std::vector<double>* ratios, double* a_s, double* b_s) {
  for (int k = 0; k < blocks; ++k) {
    double ta = 0, tb = 0;
    for (int side = 0; side < 2; ++side) {
      const bool first_a = (k % 2 == 0) == (side == 0);
      const auto t = Clock::now();
      for (int i = 0; i < per_block; ++i)
        if (!(first_a ? a() : b())) return false;
      (first_a ? ta : tb) = seconds_since(t);
    }
    ratios->push_back(ta / tb);
    *a_s += ta;
    *b_s += tb;
  }
  return true;
}

void print_spread(const char* what, const Spread& s) {
  std::printf("%s: median %.3f (95%% interval %.3f .. %.3f; blocks' quartiles %.3f .. %.3f)\n", what, s.median,
              s.median_low, s.median_high, s.low, s.high);
}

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

  constexpr int kBlocks = 1000, kPerBlock = 25;
  std::vector<double> ratios;
  double lib_s = 0, raw_s = 0;
  if (!alternate(kBlocks, kPerBlock, library_round_trip, raw_round_trip, &ratios, &lib_s, &raw_s)) return 1;
  const double total = double(kBlocks) * kPerBlock;
  std::printf("status round trips: library %.0f/s, raw write+read %.0f/s\n", total / lib_s, total / raw_s);
  print_spread("library time / raw time, per block", spread_of(ratios));
  _CRVN_Disconnect();

  // A simulated call with the trace off against an empty function.
  _CRVN_SetSimulationMode(1);
  int32_t (*volatile sim_call)(int32_t, int32_t) = &_CRVN_SetOutput;
  int32_t (*volatile bare_call)(int32_t, int32_t) = &empty_call;
  int32_t sink = 0;
  int i = 0;
  auto sim = [&] { return (sink += sim_call(1, ++i & 1)) != 0; };
  auto bare = [&] { return (sink += bare_call(1, ++i & 1)) != 0; };
  constexpr int kCallBlocks = 400, kCallsPerBlock = 5000;
  std::vector<double> call_ratios;
  double sim_s = 0, bare_s = 0;
  alternate(kCallBlocks, kCallsPerBlock, sim, bare, &call_ratios, &sim_s, &bare_s);
  const double calls = double(kCallBlocks) * kCallsPerBlock;
  std::printf("simulated _CRVN_SetOutput, trace off: %.1f ns/call; empty function: %.1f ns/call\n",
              sim_s / calls * 1e9, bare_s / calls * 1e9);
  print_spread("simulated call / empty call, per block", spread_of(call_ratios));
  return sink == 3 ? 2 : 0;
}
