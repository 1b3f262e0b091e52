// The trace switch, the sink and the line builder. Each call formats its
// line in its own buffer; one lock then covers the write of the line, its
// tags and its line end, so lines from several threads never mix.
#include "core/runtime/trace.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/runtime/script_activity.h"
#include "core/runtime/timer.h"
#include "platform/host_folder.h"

namespace crvn::trace {

std::atomic<Sink> g_sink{nullptr};

namespace {

constexpr const char* kTraceFileName = "CRVN2DebugFile.txt";

std::mutex g_mu;            // guards g_file and every write to it
std::FILE* g_file = nullptr;
std::atomic<MemoHook> g_memo{nullptr};

void close_file_locked() {
  if (g_file != nullptr) {
    std::fclose(g_file);
    g_file = nullptr;
  }
}

void write_tags_locked() {
  char tags[64];
  int depth = ScriptCallDepth.load(std::memory_order_relaxed);
  if (depth != 0) {
    int n = std::snprintf(tags, sizeof tags, " (INLUA=%d) ", depth);
    if (n > 0) std::fwrite(tags, 1, static_cast<size_t>(n), g_file);
  }
  if (InEvent.load(std::memory_order_relaxed)) std::fputs(" (USING LUA)", g_file);
  if (InTimerCall.load(std::memory_order_relaxed)) std::fputs(" (IN TIMER)", g_file);
}

}  // namespace

int WriteTraceLine(const char* line) {
  if (line == nullptr) return 1;
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_file != nullptr) {
    std::fwrite(line, 1, std::strlen(line), g_file);
    write_tags_locked();
    std::fputc('\n', g_file);
  }
  if (MemoHook memo = g_memo.load(std::memory_order_acquire)) memo(line);
  return 1;
}

Line::Line() {
  buf_[0] = '\0';
  add("%6d ", static_cast<int32_t>(global_timer().ElapsedMs()));
}

Line& Line::add(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vadd(fmt, ap);
  va_end(ap);
  return *this;
}

Line& Line::vadd(const char* fmt, va_list ap) {
  size_t room = sizeof buf_ - len_;
  if (room <= 1) return *this;  // full: the rest of the line is cut
  int n = std::vsnprintf(buf_ + len_, room, fmt, ap);
  if (n < 0) {
    buf_[len_] = '\0';  // a formatting error adds nothing
  } else {
    len_ += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
  }
  return *this;
}

void Line::emit() {
  if (emitted_) return;
  emitted_ = true;
  if (Sink sink = g_sink.load(std::memory_order_acquire)) sink(buf_);
}

void line(const char* fmt, ...) {
  if (!on()) return;
  Line l;
  va_list ap;
  va_start(ap, fmt);
  l.vadd(fmt, ap);
  va_end(ap);
  l.emit();
}

void reset() { g_sink.store(nullptr, std::memory_order_release); }

void close_file() {
  std::lock_guard<std::mutex> lock(g_mu);
  close_file_locked();
}

void flush_file() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_file != nullptr) std::fflush(g_file);
}

void set_memo_hook(MemoHook hook) {
  // Under the lock, so once this returns no line is still being handed to
  // the old hook (a window may be destroyed right after removing it).
  std::lock_guard<std::mutex> lock(g_mu);
  g_memo.store(hook, std::memory_order_release);
}

namespace {

// Mode 2: a new, empty trace file in the host folder. The old file is closed
// first, so a second mode-2 call neither leaks nor keeps writing to it. A
// file that cannot be created leaves only the memo.
void recreate_file() {
  std::string path = platform::host_path(kTraceFileName);
  std::lock_guard<std::mutex> lock(g_mu);
  close_file_locked();
  g_file = std::fopen(path.c_str(), "wbe");
}

}  // namespace

}  // namespace crvn::trace

int32_t _CRVN_SetVerboseMode(int32_t mode) {
  using namespace crvn::trace;
  try {
    if (mode == 2) recreate_file();
    g_sink.store(mode == 1 || mode == 2 ? &WriteTraceLine : nullptr, std::memory_order_release);
  } catch (...) {
    // Out of memory building the path: the trace keeps its previous state.
  }
  return 1;
}
