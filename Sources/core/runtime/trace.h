// The trace: one 8-bit text line per board call, stamped "%6d " with the
// milliseconds since load, written to "CRVN2DebugFile.txt" in the host
// folder (with the script-activity tags) and to the second status monitor's
// memo (without them). With the trace off a call costs one pointer test.
//
// Texts are 8-bit: write Latin-1 characters as escapes ("N\xB0" "%d" for
// "N°%d"; split the literal after the escape so the next character is not
// read as a hex digit).
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "crvn2/export.h"

namespace crvn::trace {

using Sink = int (*)(const char* line);

// The installed sink: null while the trace is off.
extern std::atomic<Sink> g_sink;

// True while the trace is on. One relaxed pointer load.
inline bool on() { return g_sink.load(std::memory_order_relaxed) != nullptr; }

// The sink: writes line, then the tags, then '\n' to the trace file when it
// is open, in one system call (nothing is buffered in the process), and
// hands line to the memo. Returns 1.
int WriteTraceLine(const char* line);

// Builds one line in a per-call 1024-byte buffer (longer text is cut) and
// hands it to the sink whole. The constructor writes the stamp "%6d ".
class Line {
 public:
  Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  // Appends printf-formatted text.
  Line& add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  Line& vadd(const char* fmt, va_list ap);
  // Hands the line to the sink (once; later calls do nothing).
  void emit();
  const char* text() const { return buf_; }

 private:
  char buf_[1024];
  size_t len_ = 0;
  bool emitted_ = false;
};

// Stamp plus one formatted text, emitted at once when the trace is on:
//   trace::line("GetInput N\xB0" "%d = %d", n, state);
void line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Resets the trace to its load state (sink off). The trace file stays open
// until close_file().
void reset();
// Closes the trace file (at unload).
void close_file();

// The memo of the second status monitor. While a hook is installed, every
// line (without tags) is handed to it, in file order, under the trace's lock,
// from whatever thread traced: the hook must only queue the line for the
// window's thread (never wait for that thread, never trace, never change
// the hook). nullptr: no memo; once set_memo_hook returns, the old hook is
// no longer running.
using MemoHook = void (*)(const char* line);
void set_memo_hook(MemoHook hook);

}  // namespace crvn::trace

// Traces one formatted line when the trace is on; with it off, costs one
// pointer test and evaluates no argument:
//   CRVN_TRACE("SetOutput %d to %d", n, state);
#define CRVN_TRACE(...)                                         \
  do {                                                          \
    if (::crvn::trace::on()) ::crvn::trace::line(__VA_ARGS__);  \
  } while (0)

// The trace switch: 1 installs the sink, 2 (re)creates the trace file and
// installs the sink, anything else removes the sink. Returns 1.
CRVN2_API int32_t _CRVN_SetVerboseMode(int32_t mode);
