// The fault stage: silence and duplicated replies over any command side.
#include "board_emulator/fault_stage.h"

namespace emu {

// The inner stage runs first, then the faults are applied under mu_. The one-shot duplicate puts a
// copy of the first reply right after it. While silent, every reply, the duplicate included, is
// moved into kept_. Each call counts one write and wakes any waiter.
std::vector<Bytes> FaultStage::on_write(const uint8_t* data, size_t size) {
  std::vector<Bytes> replies = inner_->on_write(data, size);
  std::lock_guard<std::mutex> lock(mu_);
  if (duplicate_next_ && !replies.empty()) {
    duplicate_next_ = false;
    replies.insert(replies.begin() + 1, replies.front());
  }
  if (silent_) {
    for (Bytes& r : replies) kept_.push_back(std::move(r));
    replies.clear();
  }
  ++writes_;
  changed_.notify_all();
  return replies;
}

void FaultStage::go_silent() {
  std::lock_guard<std::mutex> lock(mu_);
  silent_ = true;
}

// Hands back the replies held during silence, in arrival order, and leaves kept_ empty.
std::vector<Bytes> FaultStage::end_silence() {
  std::lock_guard<std::mutex> lock(mu_);
  silent_ = false;
  std::vector<Bytes> kept;
  kept.swap(kept_);
  return kept;
}

void FaultStage::duplicate_next_reply() {
  std::lock_guard<std::mutex> lock(mu_);
  duplicate_next_ = true;
}

size_t FaultStage::writes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writes_;
}

// writes_ only grows, so n is a total since construction; the result is false if the timeout
// passes before that total is reached.
bool FaultStage::wait_for_writes(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return writes_ >= n; });
}

bool FaultStage::wait_for_kept(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return kept_.size() >= n; });
}

}  // namespace emu
