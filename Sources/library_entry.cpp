// Load and unload of libCRVN2.so: the ELF constructor and destructor run the
// library's start-up and shut-down once per process (at dlopen and dlclose,
// or at program start and exit when the host links the library). Tests link
// the core directly and call those routines themselves.
#include <cstdlib>

#include "core/startup.h"
#include "forms/load_entry.h"

namespace {

void crvn2_on_exit() { crvn::shutdown(); }

// Inside the entry the loader's lock is held: the windows are created as
// models only and nothing waits for the UI thread.
__attribute__((constructor)) void crvn2_on_load() {
  {
    crvn::forms::LoadEntryScope in_entry;
    crvn::startup();
  }
  // A host that dlopens the library and exits without dlclose has the
  // library's static objects destroyed by exit() before the ELF destructor
  // runs, so an unload from there would stop threads and disconnect with
  // objects that are gone. Exit handlers run in the reverse order of their
  // registration: this one runs before the destruction of every object made
  // so far. Within dlclose the destructor runs first and this handler then
  // finds the unload done.
  std::atexit(crvn2_on_exit);
}

__attribute__((destructor)) void crvn2_on_unload() {
  crvn::forms::LoadEntryScope in_entry;
  crvn::shutdown();
}

}  // namespace
