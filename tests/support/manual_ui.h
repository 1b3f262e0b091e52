// Window tests run headless in virtual time: ManualUi makes the test's
// thread the library's UI thread with a fake clock for the scope, keeps the
// view module away, and lets the test run the queued work and move time on,
// with every timer firing at the exact virtual time it is due.
//
//   ManualUi ui;
//   TTHCStatusDlg dlg;        // built on the test's thread, the UI thread
//   ui.advance_ms(250);       // timers of 100 ms fire twice
#pragma once
#include <cstdint>

#include "fake_clock.h"
#include "forms/controls/form.h"
#include "forms/runtime/ui_thread.h"
#include "forms/runtime/view_module.h"

namespace crvn::testing {

class ManualUi {
 public:
  ManualUi() {
    forms::DisableViewsForTesting(true);
    forms::ui_thread().enter_manual_mode();
  }
  ~ManualUi() {
    forms::SetModalDriverForTesting(nullptr);
    forms::ui_thread().leave_manual_mode();
    forms::DisableViewsForTesting(false);
  }
  ManualUi(const ManualUi&) = delete;
  ManualUi& operator=(const ManualUi&) = delete;

  FakeClock& clock() { return clock_.get(); }
  // Runs what is queued and what is due now.
  int run_pending() { return forms::ui_thread().run_pending(); }
  // Moves virtual time on by ms, stopping at each timer's due time to run
  // it (and the work queued so far) there.
  void advance_ms(int64_t ms) {
    const int64_t target = clock_->now_ns() + ms * 1000000;
    run_pending();
    for (;;) {
      auto due = forms::ui_thread().next_due_ns();
      if (!due || *due > target) break;
      if (*due > clock_->now_ns()) clock_->set_ns(*due);
      run_pending();
    }
    // Never back: a thread of the code under test that sleeps on the fake
    // clock meanwhile (a poller) moves it on by itself, and a clock set
    // back would put the timers it starts far into the future.
    if (clock_->now_ns() < target) clock_->set_ns(target);
    run_pending();
  }

 private:
  ScopedFakeClock clock_;
};

}  // namespace crvn::testing
