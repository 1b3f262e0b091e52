// The handle table behind the transport exports: handle numbers count up
// from 0x100 in steps of 4 and are never handed out twice.
#include "core/usb/usb_handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/last_error.h"
#include "platform/load_object.h"

namespace crvn::usb {

namespace {

struct HandleTable {
  std::mutex mu;
  std::unordered_map<uintptr_t, PipeRef> pipes;
  uintptr_t next = 0x100;
};

platform::LoadObject<HandleTable> g_table;  // exports may run during exit

HandleTable& table() { return g_table.get(); }

}  // namespace

void* add_handle(PipeRef pipe) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  const uintptr_t h = t.next;
  t.next += 4;
  t.pipes.emplace(h, std::move(pipe));
  return reinterpret_cast<void*>(h);
}

PipeRef find_handle(void* handle) {
  HandleTable& t = table();
  {
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.pipes.find(reinterpret_cast<uintptr_t>(handle));
    if (it != t.pipes.end()) return it->second;
  }
  platform::set_last_error(platform::kErrorInvalidHandle);
  return nullptr;
}

bool find_handle_pair(void* a, void* b, PipeRef* pipe_a, PipeRef* pipe_b) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  auto ia = t.pipes.find(reinterpret_cast<uintptr_t>(a));
  auto ib = t.pipes.find(reinterpret_cast<uintptr_t>(b));
  if (ia == t.pipes.end() || ib == t.pipes.end()) return false;
  *pipe_a = ia->second;
  *pipe_b = ib->second;
  return true;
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
  pipe->driver().cancel(pipe->pipe());
  return true;  // the pipe is freed when the last running call drops it
}

}  // namespace crvn::usb
