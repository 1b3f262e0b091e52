// One emulated board: a SOCK_SEQPACKET Unix socket "<folder>/<name>.sock"
// served by the board's own thread, speaking the socket contract of
// tools/board-emulator/README.md. The transport side lives here (pipes,
// control channels, descriptors, the raw write log, transport faults); what
// the board answers to a command comes from an optional CommandProcessor.
// Every public member may be called from any thread.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board_emulator/command_processor.h"

namespace emu {

class Board {
 public:
  // Creates <folder>/<name>.sock (folder must exist) and starts serving it.
  // A socket file left by a board that is gone is replaced; a live one is
  // not. processor may be null (writes are then only logged); it must
  // outlive the board or be replaced first with set_processor().
  // Throws std::invalid_argument for a bad name (empty, '/', too long for a
  // socket path) and std::system_error when the socket cannot be made.
  Board(const std::string& folder, const std::string& name, CommandProcessor* processor = nullptr);
  // Stops the thread, closes every connection and removes the socket file.
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const std::string& name() const;
  const std::string& socket_path() const;

  // Replaces the command side; when it returns, no call into the old one is
  // running. Not to be called from the command side itself.
  void set_processor(CommandProcessor* processor);

  // Queues one message for the read pipe (one USB read for the host). Kept
  // until a read pipe is open to take it.
  void push_reply(Bytes message);
  // Queues interrupt data; an interrupt read waits until some is queued.
  void push_interrupt(Bytes data);

  // Every write received on the write pipe, byte for byte, in order.
  std::vector<Bytes> writes() const;
  size_t write_count() const;
  // Waits until at least n writes were received since the last
  // clear_writes() and their replies queued. False when the time-out passed
  // first.
  bool wait_for_writes(size_t n, std::chrono::milliseconds timeout) const;
  void clear_writes();

  bool write_pipe_open() const;
  bool read_pipe_open() const;
  // Replies queued and not yet sent on the read pipe.
  size_t pending_replies() const;
  // Waits until every queued reply went out on the read pipe. False when
  // the time-out passed first.
  bool wait_for_replies_sent(std::chrono::milliseconds timeout) const;
  // The last configuration value set (0 until one is set).
  uint8_t configuration() const;

  // Fault: the next write- or read-pipe open is refused.
  void refuse_next_open();
  // Fault: while on, every reply (from the processor or push_reply) is
  // dropped, so the host's reads time out. Writes are still logged.
  void set_drop_replies(bool drop);
  // Fault: the next reply is held back, as by a board that answers late:
  // it goes out on release_held_reply() or, at the latest, just before the
  // replies of the next write (a late reply still comes before the answer
  // to anything sent after it).
  void hold_next_reply();
  void release_held_reply();
  // Fault: the board goes away now: both pipes close and queued replies are
  // dropped; the host's next transfer on them fails with error 6. Returns
  // once the pipes are closed. The socket stays, so the pipes can be opened
  // again. The command side may call it from on_write: the replies of that
  // write are then dropped too.
  void go_away();
  // Fault: the next write is logged, not processed, and then the board goes
  // away as with go_away().
  void go_away_after_next_write();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace emu
