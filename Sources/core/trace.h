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
// is open, and hands line to the memo. Returns 1.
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

}  // namespace crvn::trace

// The trace switch: 1 installs the sink, 2 (re)creates the trace file and
// installs the sink, anything else removes the sink. Returns 1.
CRVN2_API int32_t _CRVN_SetVerboseMode(int32_t mode);
