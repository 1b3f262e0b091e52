// Windows the library's unload could not end: the host's GUI thread did not
// come back within the windows' wait (busy in the host's own work, or
// waiting for the very thread that unloads). The library may be unmapped by
// the time that thread runs events again, while its windows' widgets (code
// of this module, which stays mapped) still hold the library's models.
// From then on no event reaches those widgets, and they are hidden as soon
// as the GUI thread is back: nothing of them calls into the library again.
#pragma once

namespace crvn::forms::qt {

// On the host's GUI thread, when its loop is attached: hooks the delivery
// of the application's events (once per process; a look at one flag per
// event while no window is orphaned).
void install_orphan_hook();
// From the unloading thread: every window of the library that exists now is
// orphaned (no event reaches it from now on) and hidden on the GUI thread
// when it runs events again.
void orphan_windows();

}  // namespace crvn::forms::qt
