// Load and unload of libCRVN2.so: the ELF constructor and destructor run the
// library's start-up and shut-down once per process (at dlopen and dlclose,
// or at program start and exit when the host links the library). Tests link
// the core directly and call those routines themselves.
#include "core/runtime/startup.h"
#include "forms/runtime/load_entry.h"
#include "platform/exit_handler.h"

namespace {

// Only the process exit calls this: dlclose takes it off the list first.
void crvn2_on_exit() { crvn::shutdown_for_exit(); }

// Inside the entry the loader's lock is held: the windows are created as
// models only and nothing waits for the UI thread.
__attribute__((constructor)) void crvn2_on_load() {
  {
    crvn::forms::LoadEntryScope in_entry;
    crvn::startup();
  }
  // A host that exits without dlclose has the library's static objects (and
  // Qt's) destroyed by exit() before the ELF destructor runs: the exit
  // handler runs before those destructors and tells the exit apart from an
  // unload.
  crvn::platform::install_exit_handler(crvn2_on_exit);
}

__attribute__((destructor)) void crvn2_on_unload() {
  crvn::platform::remove_exit_handler();  // a no-op once the exit ran it
  crvn::forms::LoadEntryScope in_entry;
  crvn::shutdown();
}

}  // namespace
