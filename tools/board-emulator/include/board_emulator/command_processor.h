// The seam between the emulated board's transport (sockets, pipes, control
// channel, transport faults) and its command side (decoding packets,
// answering queries, modelling the board). The transport calls the
// processor on the board's own thread, one call per USB write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

using Bytes = std::vector<uint8_t>;

class CommandProcessor {
 public:
  virtual ~CommandProcessor() = default;
  // Called with the exact bytes of one USB write on the write pipe. Returns
  // the messages to queue on the read pipe, in order (each message is one
  // USB read for the host). Must not block.
  virtual std::vector<Bytes> on_write(const uint8_t* data, size_t size) = 0;
};

}  // namespace emu
