// Deadline-bounded I/O on one SOCK_SEQPACKET Unix socket, shared by the
// emulated-board back-end: connect with the two-byte handshake, send one
// message, receive one message. Every poll wait also watches an optional
// wake descriptor so a closing handle can stop a blocked call; a pipe's
// blocking receive is stopped by shutting its connection down instead.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace crvn::usb::sock {

using Clock = std::chrono::steady_clock;

// A deadline; kWaitForever gives "never".
struct Deadline {
  bool forever = false;
  Clock::time_point at{};
  static Deadline after_ms(uint32_t ms);
  // Milliseconds left for poll(): -1 for never, 0 once passed.
  int poll_ms() const;
};

enum class IoStatus { Ok, TimedOut, Woken, Gone, Failed };

// Sets the calling thread's last error for a failed status (nothing for Ok).
void set_error(IoStatus status);

// Connects to the board socket at path and sends hello ("W0", "R0" or
// "C0"); Ok only when the board answered "OK". *fd is the connected socket
// (-1 on failure). A refusal is Failed.
IoStatus connect_channel(const std::string& path, const char* hello, const Deadline& deadline,
                         int wake_fd, int* fd);

// Sends one message of size bytes.
IoStatus send_message(int fd, const void* data, size_t size, const Deadline& deadline, int wake_fd);
// send_message with a time-out that starts when the message first has to
// wait for room (a message that goes at once never reads the clock).
IoStatus send_within(int fd, const void* data, size_t size, uint32_t timeout_ms, int wake_fd);

// Receives one message into data: its first min(size, message size) bytes;
// the rest of the message is dropped. *got is the count kept.
IoStatus recv_message(int fd, void* data, size_t size, size_t* got, const Deadline& deadline,
                      int wake_fd);

// A pipe's connection made ready for recv_blocking: blocking receives.
bool make_receives_blocking(int fd);

// recv_message for a pipe's connection: one blocking recv bounded by the
// socket's receive time-out, which is set only when timeout_ms differs from
// *timeout_set (the value last set, kept by the caller; start it at
// kNoTimeoutSet). A wait ends early only when the connection is shut down
// (how a closing handle stops it): the caller tells that from a hang-up.
constexpr uint32_t kNoTimeoutSet = 0xFFFFFFFEu;
IoStatus recv_blocking(int fd, void* data, size_t size, size_t* got, uint32_t timeout_ms, uint32_t* timeout_set);

}  // namespace crvn::usb::sock
