// Load and unload of libCRVN2.so: the ELF constructor and destructor run the
// library's start-up and shut-down once per process (at dlopen and dlclose,
// or at program start and exit when the host links the library). Tests link
// the core directly and call those routines themselves.
#include "core/startup.h"

namespace {

__attribute__((constructor)) void crvn2_on_load() { crvn::startup(); }

__attribute__((destructor)) void crvn2_on_unload() { crvn::shutdown(); }

}  // namespace
