// What other threads hand a status monitor, held until the window's thread
// shows it. Values coalesce (the latest outputs, inputs, analog values,
// status word and status text win) and memo lines queue in order, capped at
// the memo's own limit, so a busy poller or trace never floods the window's
// thread: the mirror asks for one drain at a time, and the drain takes
// everything that arrived meanwhile in one batch.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "forms/monitors/monitor_pass.h"

namespace crvn::forms {

// The memo of the second monitor keeps its last this many lines.
constexpr size_t kMemoLineLimit = 2001;

struct MonitorBatch {
  MonitorUpdate values;
  // 8-bit, oldest first; at most kMemoLineLimit (older ones would fall out
  // of the memo anyway).
  std::vector<std::string> memo_lines;
};

class MonitorMirror {
 public:
  // request_drain is called (outside the mirror's lock, from the thread that
  // handed the change) whenever a change arrives and no drain is pending;
  // it must only post a call of Take() to the window's thread.
  explicit MonitorMirror(std::function<void()> request_drain);

  // Any thread; never waits for the window's thread.
  void Merge(const MonitorUpdate& update);
  void AddMemoLine(std::string_view line);

  // The window's thread: everything pending, and a new drain is asked for
  // by the next change.
  MonitorBatch Take();

 private:
  // Under mu_: marks a drain as asked for; true when the caller must ask.
  bool NeedDrainLocked();
  void RequestDrain(bool need);

  std::function<void()> request_drain_;
  std::mutex mu_;
  MonitorUpdate pending_;
  std::deque<std::string> lines_;
  bool drain_pending_ = false;
};

}  // namespace crvn::forms
