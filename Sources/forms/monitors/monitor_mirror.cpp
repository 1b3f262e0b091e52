// The coalescing mirror of a status monitor.
#include "forms/monitors/monitor_mirror.h"

#include <utility>

namespace crvn::forms {

namespace {

// Only a field the update carries replaces the held one. For example, held outputs 5 followed by
// an update carrying only inputs keeps outputs 5 and takes the new inputs.
template <typename T>
void Overwrite(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}

}  // namespace

MonitorMirror::MonitorMirror(std::function<void()> request_drain) : request_drain_(std::move(request_drain)) {}

// The first change after a Take sets drain_pending_ and tells its caller to ask for a drain. Every
// later change sees the flag and stays quiet until Take clears it, so at most one drain request is
// outstanding.
bool MonitorMirror::NeedDrainLocked() {
  if (drain_pending_) return false;
  drain_pending_ = true;
  return true;
}

void MonitorMirror::RequestDrain(bool need) {
  // Called after the lock is released, so the posting callback never runs under mu_.
  if (need && request_drain_) request_drain_();
}

void MonitorMirror::Merge(const MonitorUpdate& u) {
  bool need = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Overwrite(pending_.outputs, u.outputs);
    Overwrite(pending_.inputs, u.inputs);
    Overwrite(pending_.ain1, u.ain1);
    Overwrite(pending_.ain2, u.ain2);
    Overwrite(pending_.status_word, u.status_word);
    Overwrite(pending_.status_msg, u.status_msg);
    need = NeedDrainLocked();
  }
  RequestDrain(need);
}

void MonitorMirror::AddMemoLine(std::string_view line) {
  bool need = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // At 2001 queued lines the oldest is dropped before the new one is appended, so the queue
    // never grows beyond kMemoLineLimit.
    if (lines_.size() >= kMemoLineLimit) {
      lines_.pop_front();
    }
    lines_.emplace_back(line);
    need = NeedDrainLocked();
  }
  RequestDrain(need);
}

MonitorBatch MonitorMirror::Take() {
  MonitorBatch batch;
  std::lock_guard<std::mutex> lock(mu_);
  // The held values, the lines and the pending flag are all reset under one lock. A change
  // arriving just after this finds the flag clear and asks for a new drain.
  batch.values = std::exchange(pending_, MonitorUpdate{});
  batch.memo_lines.assign(std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
  lines_.clear();
  drain_pending_ = false;
  return batch;
}

}  // namespace crvn::forms
