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
// start, or as soon as give_up (asked every few ms while it waits) says so:
// the application is then still made, for the next caller.
QApplication* own_application(bool (*give_up)() = nullptr);
// Starts making it when it is neither made nor being made, and returns at
// once; made then runs on the application's thread: right after the
// application is made, or queued there when it exists already. False when
// the thread cannot start.
bool start_own_application(void (*made)(QCoreApplication* app));
// The application when it was made, else null.
QCoreApplication* own_application_if_made();
// The application once made, waiting while it is being made; null when it
// was never started, or when give_up says so (as for own_application).
QApplication* own_application_if_started(bool (*give_up)() = nullptr);
// Qt loads its image plugins through the system loader the first time a
// window's style loads a picture: loaded here once for the process, on the
// application's thread with nothing of the library below it (while the
// application is made, or before a host's GUI thread makes the first
// loop), so that a window being built while an unload holds the loader
// never waits for it with the library's code on its stack.
void load_image_plugins();
// At unload, from the unloading thread: runs last_work on the
// application's thread, then what the windows' end left queued there, and
// drops Qt's cached pixmaps, waiting at most 2 s; the thread idles until
// the next load or the exit.
void settle_own_application(const std::function<void()>& last_work);
// On its thread, at process exit: the thread runs nothing of Qt any more
// (the library's exit handler parks it).
void own_application_parked();
// At process exit, from the library's exit handler: an application being
// made is waited for (at most 2 s), then its thread parks (at most 2 s
// more), unless it is parked already.
void park_own_application_for_exit();

}  // namespace crvn::forms::qt
