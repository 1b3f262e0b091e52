// The module's own QApplication, for hosts that run none: made once, on a
// thread of the module's that runs its event loop until the process ends,
// and serves every load of the library as a host's GUI thread would (Qt
// takes the thread that made the first application as its main thread for
// good; one made again on another thread gets no window-system events).
#pragma once
#include <QApplication>
#include <functional>

namespace crvn::forms::qt {

// Makes it the first time (waits until it exists); null when Qt cannot
// start.
QApplication* own_application();
// Starts making it when it is neither made nor being made, and returns at
// once; made then runs on the application's thread: right after the
// application is made, or queued there when it exists already. False when
// the thread cannot start.
bool start_own_application(void (*made)(QCoreApplication* app));
// The application when it was made, else null.
QCoreApplication* own_application_if_made();
// The application once made, waiting while it is being made; null when it
// was never started.
QApplication* own_application_if_started();
// At unload, from the unloading thread: runs last_work on the
// application's thread, then what the windows' end left queued there, and
// drops Qt's cached pixmaps, waiting at most 2 s; the thread idles until
// the next load or the exit.
void settle_own_application(const std::function<void()>& last_work);
// On its thread, at process exit: the thread runs nothing of Qt any more
// (the library's exit handler parks it).
void own_application_parked();

}  // namespace crvn::forms::qt
