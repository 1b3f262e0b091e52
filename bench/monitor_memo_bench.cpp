// The second status monitor's cost for a busy host. A host thread calls
// _CRVN_GetBoardStatus with the status word selected and the trace on
// (Verbose=1, one trace line a call), against an in-process emulated board:
// - a storm: calls as fast as they go, with the monitor open (its memo
//   receiving every line; its view too when views can be shown, offscreen
//   unless a platform is named) and without it, in pairs of blocks that
//   alternate which side runs first; the ratio of calls per second and the
//   UI thread's processor time per 1,000 lines;
// - a paced load of about 10,000 calls a second with the monitor open: the
//   share of a core the UI thread uses.
// Every figure is a median with its 95 % interval, beside its goal.
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/runtime/monitor_thread.h"
#include "core/runtime/timer.h"
#include "core/runtime/trace.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"
#include "forms/runtime/forms_ui.h"
#include "forms/monitors/status_monitor2.h"
#include "forms/runtime/ui_thread.h"
#include "forms/runtime/view_module.h"

namespace {

using bench::Clock;
using crvn::forms::ui_thread;

bool status_query() {
  int32_t values[2] = {};
  return _CRVN_GetBoardStatus(0x3, values) == 1;
}

// Processor time of the UI thread, read from any thread.
class UiThreadClock {
 public:
  UiThreadClock() {
    ui_thread().invoke([this] { pthread_getcpuclockid(pthread_self(), &id_); });
  }
  double seconds() const {
    timespec ts{};
    clock_gettime(id_, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
  }

 private:
  clockid_t id_ = CLOCK_THREAD_CPUTIME_ID;
};

// The second monitor, opened and closed on the UI thread.
struct Monitor {
  std::unique_ptr<crvn::forms::TStatusMonitor1> window;
  void open() {
    ui_thread().invoke([this] {
      window = std::make_unique<crvn::forms::TStatusMonitor1>();
      window->Show();
    });
  }
  void close() {
    ui_thread().invoke([this] { window.reset(); });
  }
};

// Runs n calls; false when one failed. *cpu_s is the UI thread's processor
// time from the start until it has shown everything the calls handed it.
bool run_block(int n, const UiThreadClock& ui, double* seconds, double* cpu_s) {
  const double cpu0 = ui.seconds();
  const auto t = Clock::now();
  for (int i = 0; i < n; ++i)
    if (!status_query()) return false;
  *seconds = bench::seconds_since(t);
  ui_thread().invoke([] {});  // everything queued before it is done
  *cpu_s = ui.seconds() - cpu0;
  return true;
}

// n calls spread evenly at `rate` calls a second.
bool run_paced(int n, double rate, const UiThreadClock& ui, double* seconds, double* cpu_s) {
  const double cpu0 = ui.seconds();
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(i / rate)));
    if (!status_query()) return false;
  }
  ui_thread().invoke([] {});
  *seconds = bench::seconds_since(start);
  *cpu_s = ui.seconds() - cpu0;
  return true;
}

}  // namespace

int main() {
  crvn::testing::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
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
  const UiThreadClock ui;
  Monitor monitor;

  constexpr int kPairs = 30, kPerBlock = 3000;
  std::vector<double> ratios, cpu_per_1000;
  for (int i = 0; i < 500; ++i) status_query();  // warm-up
  for (int p = 0; p < kPairs; ++p) {
    double open_s = 0, none_s = 0, open_cpu = 0, none_cpu = 0;
    for (int side = 0; side < 2; ++side) {
      const bool with_monitor = (side == 0) == (p % 2 == 0);
      if (with_monitor) monitor.open();
      if (!run_block(kPerBlock, ui, with_monitor ? &open_s : &none_s, with_monitor ? &open_cpu : &none_cpu)) {
        std::fprintf(stderr, "status query failed\n");
        return 1;
      }
      if (with_monitor) monitor.close();
    }
    ratios.push_back(none_s / open_s);  // calls per second, open over none
    cpu_per_1000.push_back(open_cpu / kPerBlock * 1000 * 1e3);
  }
  std::printf("storm of traced status queries, %d pairs of %d calls alternating which side runs first\n", kPairs,
              kPerBlock);
  bench::print_figure("  calls per second, monitor open / no monitor", bench::spread_of(ratios), "", "close to 1");
  bench::print_figure("  UI thread processor time per 1,000 lines", bench::spread_of(cpu_per_1000), " ms", "-");

  constexpr int kPacedRuns = 10, kPacedCalls = 5000;
  constexpr double kRate = 10000;
  std::vector<double> share, rate;
  monitor.open();
  for (int r = 0; r < kPacedRuns; ++r) {
    double s = 0, cpu = 0;
    if (!run_paced(kPacedCalls, kRate, ui, &s, &cpu)) return 1;
    share.push_back(cpu / s * 100);
    rate.push_back(kPacedCalls / s);
  }
  monitor.close();
  std::printf("paced traced status queries with the monitor open, %d runs of %d calls\n", kPacedRuns, kPacedCalls);
  bench::print_figure("  calls per second", bench::spread_of(rate), "", "about 10000");
  bench::print_figure("  UI thread share of a core", bench::spread_of(share), " %", "<= 20 %");

  _CRVN_SetVerboseMode(0);
  _CRVN_Disconnect();
  ui_thread().stop(nullptr, 50, 5);
  crvn::platform::set_ui(nullptr);
  return 0;
}
