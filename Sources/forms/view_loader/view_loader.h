// The view module's loader module (libCRVN2_viewloader.so beside the
// library): a small object without Qt that the library maps at its load
// and keeps, and that loads the view module (and with it Qt) on a thread of
// its own the first time a window is to be shown. The system loader is
// held by an unload for as long as it runs: a thread of the library's that
// called it then would wait for the unload, and the unload for it, and it
// would come back into an unmapped library. This loader's thread waits
// with none of the library's code on its stack, and the thread that asked
// stops waiting once the unload has begun.
#pragma once

extern "C" {

// Entry points of the view module the loader looks up, in this order:
// crvn2_views_open, _settle, _cancel, _exit.
enum { kViewLoaderEntries = 4, kViewLoaderExitEntry = 3 };

// Starts loading the module at path (once per process; a later call with
// another path is ignored) and returns at once.
void crvn2_viewloader_start(const char* path);
// Waits at most wait_ms for the load: 0 while it runs, 1 once the module is
// loaded (entries[] then holds its entry points, null where it lacks one),
// -1 when it could not be loaded (error then names why).
int crvn2_viewloader_result(int wait_ms, void** entries, const char** error);

// Inside the library's load, where the calling thread holds the system
// loader already: loads the module at path on this thread (unless it is
// loaded), then as crvn2_viewloader_result.
int crvn2_viewloader_load_here(const char* path, void** entries, const char** error);
// On the thread that loads the library, at its load: when that thread is the
// main one and the process exits (an exit() there, or the return from
// main), library_exit runs first of all, before any handler of the exit's
// list, then the view module's exit entry (when the module is loaded). Null
// (the library's unload) forgets library_exit.
void crvn2_viewloader_guard_exit(void (*library_exit)());

using Crvn2ViewLoaderStart = void (*)(const char*);
using Crvn2ViewLoaderResult = int (*)(int, void**, const char**);
using Crvn2ViewLoaderLoadHere = int (*)(const char*, void**, const char**);
using Crvn2ViewLoaderGuardExit = void (*)(void (*)());
}
