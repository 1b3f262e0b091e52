// The library's start-up and unload. The ELF constructor of libCRVN2.so
// runs startup() and its destructor shutdown(); tests call them directly,
// also several times in one process (startup, shutdown, startup...).
//
// startup(): creates or opens the board mutex "CRVN2Mutex"; the first time
// (and the first time after a shutdown) it also starts the timer's zero
// point, resets the simulated board, the pipes, the command packet, the
// trace (off), the look-ahead state and the axis offsets, reads
// "CRVN2Debug.ini" from the host folder, applies the trace mode, creates the
// status monitor and starts its polling thread, and runs the script load
// step. A second call before shutdown() only opens the board mutex again.
//
// shutdown(): breaks off the scripts' work on every other thread, ends the
// dialogs still open as cancelled, stops both script-timer threads and the
// cutting steps' workers (and waits for other threads' hook calls to end),
// disconnects a
// connected board (its waits for the board mutex bounded by the budget's
// length), stops the monitor thread (the waits share one budget of
// 50 polls of 5 ms), closes the pipes of a connection the disconnection
// left for want of the mutex once no thread of the library runs, destroys the library's windows on the UI thread (which
// then ends, within a budget of its own) and closes the trace file.
// When a thread outlived the budget, the windows are left as they are,
// since that thread may still be writing into them; every thread's own
// state lives as long as the thread. The script states are never closed.
#pragma once
#include <cstdint>

namespace crvn {

// 1 on success. Never throws.
int32_t startup();
// 1. Nothing happens when startup() has not run. Never throws.
int32_t shutdown();
// The process exits without an unload (exit() or a return from main while
// the library is still loaded): breaks off the scripts' work on every other
// thread, ends the dialogs still open as cancelled,
// stops the script timers and the cutting steps, disconnects a
// connected board, stops the monitor thread (within the unload's budget)
// and closes the trace file; the windows and the UI thread's objects are
// left to the exit, which ends them, and the UI thread runs nothing more;
// so are the script states (never closed at the exit).
// Never throws.
int32_t shutdown_for_exit();

// True between a startup() and the next shutdown().
bool started();

// Whether the last shutdown() had to leave a thread running.
bool last_shutdown_left_threads();

}  // namespace crvn
