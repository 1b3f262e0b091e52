// A host thread calls _CRVN_GetBoardStatus with the status word selected
// and the trace on, in a loop against an in-process emulated board, once
// with the second status monitor open (its view too when views can be
// shown, e.g. QT_QPA_PLATFORM=offscreen) and once without any monitor, in
// alternating blocks. Prints the median ratio of calls per second (open /
// none) and how much work waits for the UI thread at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/monitor_thread.h"
#include "core/timer.h"
#include "core/trace.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"
#include "forms/forms_ui.h"
#include "forms/monitors/status_monitor2.h"
#include "forms/ui_thread.h"
#include "forms/view_module.h"

namespace {

using Clock = std::chrono::steady_clock;

// Calls per second of n traced status queries.
double calls_per_second(int n) {
  int32_t values[2] = {};
  const auto t = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (_CRVN_GetBoardStatus(0x3, values) != 1) {
      std::fprintf(stderr, "status query failed\n");
      std::exit(1);
    }
  }
  return n / std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main() {
  crvn::testing::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  crvn::global_timer().Init(false);
  crvn::testing::EmulatedBoards boards;
  emu::BoardModel model;
  boards.add("bench", &model);
  if (_CRVN_Connect(0) != 1) {
    std::fprintf(stderr, "cannot connect to the emulated board\n");
    return 1;
  }
  crvn::forms::FormsUi port;  // the status word's mirror reaches the monitor
  crvn::platform::set_ui(&port);
  _CRVN_SetVerboseMode(1);
  crvn::MonitorKind.store(2);
  std::printf("monitor view: %s\n", crvn::forms::views_possible() ? "yes" : "no (model only)");

  constexpr int kPairs = 9, kPerBlock = 2000;
  std::unique_ptr<crvn::forms::TStatusMonitor1> monitor;
  std::vector<double> ratios;
  size_t queued_at_end = 0;
  calls_per_second(200);  // warm-up
  for (int p = 0; p < kPairs; ++p) {
    crvn::forms::ui_thread().invoke([&] {
      monitor = std::make_unique<crvn::forms::TStatusMonitor1>();
      monitor->Show();
    });
    const double open = calls_per_second(kPerBlock);
    if (p == kPairs - 1) queued_at_end = crvn::forms::ui_thread().queued();
    crvn::forms::ui_thread().invoke([&] { monitor.reset(); });
    const double none = calls_per_second(kPerBlock);
    ratios.push_back(open / none);
    std::printf("block %d: monitor open %.0f calls/s, no monitor %.0f calls/s\n", p + 1, open, none);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("calls per second, monitor open / no monitor (median of %d): %.3f\n", kPairs, ratios[kPairs / 2]);
  std::printf("work waiting for the UI thread at the end of the last open block: %zu\n", queued_at_end);
  _CRVN_SetVerboseMode(0);
  _CRVN_Disconnect();
  crvn::forms::ui_thread().stop(nullptr, 50, 5);
  crvn::platform::set_ui(nullptr);
  return 0;
}
