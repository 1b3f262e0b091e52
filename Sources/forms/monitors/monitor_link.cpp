// The monitors' registry. Every hand-over runs under the registry's lock,
// so DetachMonitor is a clean cut: a handed value either reached the mirror
// before it, or is dropped. The mirror only queues and posts, so the lock
// is held for a copy and a post.
#include "forms/monitors/monitor_link.h"

#include <mutex>

#include "core/runtime/monitor_thread.h"
#include "core/runtime/trace.h"
#include "forms/monitors/monitor_pass.h"
#include "platform/load_object.h"

namespace crvn::forms {

namespace {

struct Registry {
  std::mutex mu;
  std::shared_ptr<MonitorMirror> mirrors[2];
};

platform::LoadObject<Registry> g_registry;  // late threads may still look at exit

Registry& registry() { return g_registry.get(); }

bool ValidKind(int32_t kind) { return kind == 1 || kind == 2; }

template <typename Fn>
void WithMirror(int32_t kind, Fn fn) {
  if (!ValidKind(kind)) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  if (MonitorMirror* m = r.mirrors[kind - 1].get()) fn(*m);
}

void TraceMemoLine(const char* line) {
  WithMirror(2, [line](MonitorMirror& m) { m.AddMemoLine(line); });
}

int32_t CurrentKind() { return MonitorKind.load(std::memory_order_relaxed); }

class AttachedWindows : public MonitorTarget {
 public:
  bool WindowExists(int32_t kind) override { return MonitorAttached(kind); }
  void Deliver(int32_t kind, const MonitorUpdate& update) override {
    WithMirror(kind, [&update](MonitorMirror& m) { m.Merge(update); });
  }
};

}  // namespace

void AttachMonitor(int32_t kind, std::shared_ptr<MonitorMirror> mirror) {
  if (!ValidKind(kind)) return;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    r.mirrors[kind - 1] = std::move(mirror);
  }
  if (kind == 2) trace::set_memo_hook(&TraceMemoLine);
}

namespace {

// Detaches the mirror of kind when it is mirror (any mirror when null).
void Detach(int32_t kind, const MonitorMirror* mirror) {
  if (!ValidKind(kind)) return;
  Registry& r = registry();
  std::shared_ptr<MonitorMirror> gone;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<MonitorMirror>& slot = r.mirrors[kind - 1];
    if (!slot || (mirror != nullptr && slot.get() != mirror)) return;
    gone = std::move(slot);
  }
  // The hook only looks the mirror up, so a line handed to it from now on
  // is dropped; removing it spares the trace the look-up.
  if (kind == 2) trace::set_memo_hook(nullptr);
}

}  // namespace

void DetachMonitor(int32_t kind, const MonitorMirror* mirror) {
  if (mirror != nullptr) Detach(kind, mirror);
}

void DetachMonitors() {
  Detach(1, nullptr);
  Detach(2, nullptr);
}

bool MonitorAttached(int32_t kind) {
  if (!ValidKind(kind)) return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.mirrors[kind - 1] != nullptr;
}

void ShowMonitorOutputs(uint32_t bits) {
  MonitorUpdate u;
  u.outputs = bits;
  WithMirror(CurrentKind(), [&u](MonitorMirror& m) { m.Merge(u); });
}

void ShowMonitorStatus(uint32_t status_word) {
  if (CurrentKind() != 2) return;
  MonitorUpdate u;
  u.status_word = status_word;
  WithMirror(2, [&u](MonitorMirror& m) { m.Merge(u); });
}

void AddStatusMemoLine(const std::string& text) {
  if (CurrentKind() != 2) return;
  WithMirror(2, [&text](MonitorMirror& m) { m.AddMemoLine(text); });
}

void MonitorPollPass(int32_t kind) {
  AttachedWindows windows;
  RunMonitorPass(kind, windows);
}

}  // namespace crvn::forms
