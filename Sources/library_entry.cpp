// Load and unload of libCRVN2.so: the ELF constructor and destructor run the
// library's start-up and shut-down once per process. Tests link the core
// directly and call those routines themselves.

namespace {

__attribute__((constructor)) void crvn2_on_load() {}

__attribute__((destructor)) void crvn2_on_unload() {}

}  // namespace
