// The handle table behind the transport exports: handle numbers count up
// from 0x100 in steps of 4 and are never handed out twice, so a number
// remembered by a thread always means the same pipe.
#include "core/usb_handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/last_error.h"

namespace crvn::usb {

namespace {

struct HandleTable {
  std::mutex mu;
  std::unordered_map<uintptr_t, PipeRef> pipes;
  uintptr_t next = 0x100;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;  // never destroyed: exports may run during exit
  return *t;
}

}  // namespace

void* add_handle(PipeRef pipe) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  const uintptr_t h = t.next;
  t.next += 4;
  t.pipes.emplace(h, std::move(pipe));
  return reinterpret_cast<void*>(h);
}

namespace {

// Each thread remembers the last few handles it looked up, without keeping
// their pipes alive: a pipe still open is found again with one atomic
// reference count, without the table's lock. A closed handle's pipe says
// so (a call still running on it may keep it alive for a while).
struct RecentHandle {
  uintptr_t handle = 0;
  std::weak_ptr<OpenPipe> pipe;
};
constexpr size_t kRecentHandles = 4;  // a board's write and read pipes, and a few more
thread_local RecentHandle t_recent[kRecentHandles];
thread_local size_t t_recent_next = 0;

PipeRef find_recent(uintptr_t h) {
  for (RecentHandle& r : t_recent) {
    if (r.handle != h) continue;
    PipeRef pipe = r.pipe.lock();
    if (pipe && !pipe->closed()) return pipe;
    r = RecentHandle{};
    return nullptr;
  }
  return nullptr;
}

void remember(uintptr_t h, const PipeRef& pipe) {
  t_recent[t_recent_next] = RecentHandle{h, pipe};
  t_recent_next = (t_recent_next + 1) % kRecentHandles;
}

}  // namespace

PipeRef find_handle(void* handle) {
  const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
  if (PipeRef pipe = find_recent(h)) return pipe;
  PipeRef pipe;
  {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.pipes.find(h);
    if (it != t.pipes.end()) pipe = it->second;
  }
  if (pipe) {
    remember(h, pipe);
    return pipe;
  }
  platform::set_last_error(platform::kErrorInvalidHandle);
  return nullptr;
}

bool remove_handle(void* handle) {
  PipeRef pipe;
  {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.pipes.find(reinterpret_cast<uintptr_t>(handle));
    if (it != t.pipes.end()) {
      pipe = std::move(it->second);
      t.pipes.erase(it);
    }
  }
  if (!pipe) {
    platform::set_last_error(platform::kErrorInvalidHandle);
    return false;
  }
  pipe->mark_closed();
  pipe->driver().cancel(pipe->pipe());
  return true;  // the pipe is freed when the last running call drops it
}

}  // namespace crvn::usb
