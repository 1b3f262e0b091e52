// A command side in front of another one, for tests that present the host
// with a board that misbehaves while still answering in order: it passes
// every write to the inner processor and, on demand, keeps the replies
// back (a silent board) or sends one twice. It works the same in front of
// a socket board and an emulated USB board. Every public member may be
// called from any thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "board_emulator/command_processor.h"

namespace emu {

class FaultStage : public CommandProcessor {
 public:
  // inner must outlive the stage.
  explicit FaultStage(CommandProcessor* inner) : inner_(inner) {}

  std::vector<Bytes> on_write(const uint8_t* data, size_t size) override;

  // From now on every reply is kept back, in order: the board is silent.
  void go_silent();
  // Ends the silence and returns the replies kept back, oldest first, for
  // the test to hand to the transport (push_reply) so that they come
  // before the replies to any later write.
  std::vector<Bytes> end_silence();
  // The next reply goes out twice in a row.
  void duplicate_next_reply();

  // Waits until at least n replies are kept back by the silence. False on
  // time-out.
  bool wait_for_kept(size_t n, std::chrono::milliseconds timeout) const;

  // Writes passed on since construction.
  size_t writes() const;
  // Waits until at least n writes were passed on. False on time-out.
  bool wait_for_writes(size_t n, std::chrono::milliseconds timeout) const;

 private:
  CommandProcessor* const inner_;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  bool silent_ = false;
  bool duplicate_next_ = false;
  std::vector<Bytes> kept_;
  size_t writes_ = 0;
};

}  // namespace emu
