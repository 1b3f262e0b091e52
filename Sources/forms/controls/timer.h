// A timer component: while enabled with an interval above 0 it fires
// OnTimer every Interval ms on the UI thread, in the library clock's time
// (virtual time in tests). Changing the interval or enabling it again
// starts a new period from now.
#pragma once
#include <cstdint>
#include <string>

#include "forms/controls/control.h"

namespace crvn::forms {

class Timer : public Control {
 public:
  // Enabled, 1000 ms, as a new timer component is.
  explicit Timer(std::string name, int interval_ms = 1000, bool enabled = true);
  ~Timer() override;

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  void SetEnabled(bool e) override;

  NotifyEvent OnTimer;

  // Called by the UI thread when the period is over.
  void tick();

 private:
  void reschedule();
  int interval_;
  int64_t id_ = 0;  // the UI thread's timer entry (0: none)
};

}  // namespace crvn::forms
