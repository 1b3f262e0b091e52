// The trace switch, the sink and the line builder. Each call formats its
// line in its own buffer; the line, its tags and its line end then go to
// the file in one system call, under one lock that also keeps the memo in
// the file's order. Nothing is held back in the process: a line is in the
// file (in the system's hands) once its call has traced it, so a host that
// crashes right after leaves every line it traced, and a reader following
// the file sees each line as it is traced. The file is opened for
// appending, so the lines of another process writing the same file never
// overwrite these.
#include "core/runtime/trace.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/runtime/script_activity.h"
#include "core/runtime/timer.h"
#include "platform/file_open.h"
#include "platform/host_folder.h"

namespace crvn::trace {

std::atomic<Sink> g_sink{nullptr};

namespace {

constexpr const char* kTraceFileName = "CRVN2DebugFile.txt";

std::mutex g_mu;  // guards g_fd and every write to it
int g_fd = -1;    // the trace file, opened for appending; -1: none
std::atomic<MemoHook> g_memo{nullptr};

void close_file_locked() {
  if (g_fd >= 0) {
    ::close(g_fd);
    g_fd = -1;
  }
}

// The tags that apply now, then the line end; returns their length (at
// most 21 + 12 + 11 + 1 bytes).
size_t format_tags_and_end(char (&out)[64]) {
  size_t len = 0;
  const int depth = ScriptCallDepth.load(std::memory_order_relaxed);
  if (depth != 0) {
    const int n = std::snprintf(out, sizeof out, " (INLUA=%d) ", depth);
    if (n > 0) len = static_cast<size_t>(n);
  }
  auto append = [&](const char* text) {
    const size_t n = std::strlen(text);
    std::memcpy(out + len, text, n);
    len += n;
  };
  if (InEvent.load(std::memory_order_relaxed)) append(" (USING LUA)");
  if (InTimerCall.load(std::memory_order_relaxed)) append(" (IN TIMER)");
  out[len++] = '\n';
  return len;
}

// Hands the parts to the file in one writev. A short write (a full disk, a
// signal after part of it) goes on with the rest; an error drops what is
// left of the line: the trace never changes a call's result.
void write_parts_locked(iovec* parts, int count) {
  while (count > 0) {
    const ssize_t n = ::writev(g_fd, parts, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    size_t done = static_cast<size_t>(n);
    while (count > 0 && done >= parts->iov_len) {
      done -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + done;
      parts->iov_len -= done;
    }
  }
}

}  // namespace

int WriteTraceLine(const char* line) {
  if (line == nullptr) return 1;
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_fd >= 0) {
    char tags[64];
    iovec parts[2] = {{const_cast<char*>(line), std::strlen(line)}, {tags, format_tags_and_end(tags)}};
    write_parts_locked(parts, 2);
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

void set_memo_hook(MemoHook hook) {
  // Under the lock, so once this returns no line is still being handed to
  // the old hook (a window may be destroyed right after removing it).
  std::lock_guard<std::mutex> lock(g_mu);
  g_memo.store(hook, std::memory_order_release);
}

namespace {

// Mode 2: a new, empty trace file in the host folder, opened without
// waiting and used only when it is a regular file: anything else at the
// name (a FIFO, a device, a folder) counts as a file that cannot be
// created, and the trace then reaches only the memo. The old file is closed
// in the same step, so a second mode-2 call neither leaks nor keeps
// writing to it.
void recreate_file() {
  const std::string path = platform::host_path(kTraceFileName);
  int fd = -1;
  if (platform::OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, 0666, &fd) == platform::OpenState::kOpen) {
    // The writes wait for the file system as any file's do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  std::lock_guard<std::mutex> lock(g_mu);
  close_file_locked();
  // Emptied under the lock: no line of the old descriptor lands after it.
  if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    fd = -1;
  }
  g_fd = fd;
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
