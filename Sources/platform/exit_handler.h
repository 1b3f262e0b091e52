// The library's handler for a process that exits while the library is
// still loaded. exit() runs its handlers in the reverse order of their
// registration and destroys every static object (the library's, Qt's) among
// them, while the library's threads still run; the handler must therefore
// come before the destructors of whatever those threads use. Qt registers
// its objects' destructors as it first uses them, on the UI thread, long
// after the library was loaded: the UI thread moves the handler back to the
// front of the list after its work (refresh_exit_handler), so at exit it
// runs before anything registered up to then.
#pragma once

namespace crvn::platform {

// Registers fn to run once at process exit (replacing an earlier one).
void install_exit_handler(void (*fn)());
// Moves the handler to the front of the exit's list, cheaply; nothing
// happens when none is installed.
void refresh_exit_handler();
// The exit is under way and nothing of its list ran yet (called from the
// exiting thread's own end, which exit() runs first): the handler runs now,
// once; its entry in the list then does nothing.
void run_exit_handler_now();
// At unload: the handler is taken off the list without running.
void remove_exit_handler();

}  // namespace crvn::platform
