// Timer components on the UI thread's timer queue.
#include "forms/controls/timer.h"

#include "forms/runtime/ui_thread.h"

namespace crvn::forms {

// A Timer holds at most one UI-thread timer entry in id_. The constructor, SetInterval and
// SetEnabled all go through reschedule, which cancels any current entry and starts a fresh full
// period only when the timer is enabled with a positive interval. The entry calls tick, which
// fires OnTimer with the timer itself as sender. The destructor cancels whatever entry is left.
Timer::Timer(std::string name, int interval_ms, bool enabled)
    : Control(ControlKind::Timer, std::move(name)), interval_(interval_ms) {
  init_visible(false);
  Control::SetEnabled(enabled);
  reschedule();
}

Timer::~Timer() {
  if (id_ != 0) ui_thread().cancel_timer(id_);
}

void Timer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  reschedule();
}

void Timer::SetEnabled(bool e) {
  if (e == Enabled()) return;
  Control::SetEnabled(e);
  reschedule();
}

void Timer::reschedule() {
  if (id_ != 0) {
    ui_thread().cancel_timer(id_);
    id_ = 0;
  }
  // An interval of 0 or below leaves id_ at 0, so SetInterval(0) simply stops the timer.
  if (Enabled() && interval_ > 0) id_ = ui_thread().start_timer(interval_, [this] { tick(); });
}

void Timer::tick() { fire(OnTimer, static_cast<Control&>(*this)); }

}  // namespace crvn::forms
