// The library's link to one board: the write and read pipes, the connection
// flag, the device that the connect opened, the board mutex
// "CRVN2Mutex" that serialises all traffic (also between processes), and the
// transfers every command uses: the packet write, the transaction (write,
// read, length check) and the recovery after a transfer error.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/usb/usb_open.h"
#include "crvn2/mpusb.h"
#include "platform/named_mutex.h"

namespace crvn {

class ReplyBuffer;

constexpr uint32_t kCommandMutexMs = 100;   // the usual board-mutex wait
// The longest board-mutex wait of a command (a parameter write's); also the
// connect's, the disconnect's and the local packet's flush's.
constexpr uint32_t kLongMutexMs = 1000;
constexpr uint32_t kTransferMs = 1000;      // every write and read
extern const char* const kBoardVidPid;      // "vid_04d8&pid_0001"
extern const char* const kBoardPipeSuffix;  // "\\MCHP_EP1"

// Set by a successful real connect; cleared by disconnect and by the switch
// to the boot loader. Every board command returns 0 while it is clear.
extern std::atomic<int32_t> Connected;

struct BoardPipes {
  std::atomic<MPUSB_HANDLE> write{MPUSB_INVALID_HANDLE};
  std::atomic<MPUSB_HANDLE> read{MPUSB_INVALID_HANDLE};
  // The device that the connection opened; the recovery reopens this one
  // (wherever it now is in the device list) and none while it is empty.
  // Changed and read under the board mutex.
  usb::DeviceIdentity device;
};
BoardPipes& board_pipes();

inline bool connected() { return Connected.load(std::memory_order_relaxed) != 0; }

// Closes whichever pipe is open and marks both closed.
void close_pipes();
// Opens the write pipe then the read pipe of instance, both of the same
// device, and remembers that device. True when both are open; otherwise the
// one that did open is closed again and the device remembered before is
// kept. Open pipes start out of step (link_resync.h).
bool open_pipes(uint32_t instance);
// Opens both pipes again on the remembered device. False when none is
// remembered or it is not present.
bool reopen_pipes();
// Forgets the remembered device: the recovery reopens nothing.
void forget_device();

// Marks both pipes closed (without closing), clears Connected, forgets the
// device and puts the replies in step: the state at load. Start-up calls
// it.
void reset_connection_state();

// The board mutex "CRVN2Mutex". create_board_mutex() creates or opens it
// (start-up calls it first); board_mutex() creates it on first use when
// start-up has not. It is never closed.
platform::NamedMutex& board_mutex();
void create_board_mutex();

// Holds the board mutex for one scope.
class BoardMutexLock {
 public:
  explicit BoardMutexLock(uint32_t timeout_ms) : owned_(board_mutex().wait(timeout_ms)) {}
  ~BoardMutexLock() {
    if (owned_) board_mutex().release();
  }
  BoardMutexLock(const BoardMutexLock&) = delete;
  BoardMutexLock& operator=(const BoardMutexLock&) = delete;
  bool owned() const { return owned_; }

 private:
  bool owned_;
};

// Writes size bytes to the write pipe with a 1000 ms time-out, without a
// reply and without recovery. 1 when every byte was written, else 0. The
// command packet is empty afterwards, whatever the outcome.
int32_t write_to_board(const uint8_t* data, uint32_t size);

// The time-out of the transaction's write and read: kTransferMs. Tests
// shorten it so that a reply they hold back times out at once.
uint32_t transfer_timeout_ms();
void set_transfer_timeout_ms(uint32_t ms);

// The transaction: writes size bytes, then reads one reply of at most 64
// bytes into reply and checks its length against `expected` (at most 64).
// 1 when the reply has that length, 2 when it is shorter, 3 when longer,
// 0 when a pipe is closed, a transfer failed or fewer bytes were written
// (a failed transfer runs the recovery first). A failed read or write, and
// a reply of the wrong length, put the link out of step; while it is, the
// transaction first brings it in step (link_resync.h), and when that fails
// it fails as its own transfer would, without writing. The command packet
// is empty afterwards.
int32_t transaction(const uint8_t* data, uint32_t size, ReplyBuffer& reply, uint32_t expected, uint32_t write_ms,
                    uint32_t read_ms);

// After a failed transfer whose last error is 6 (the device went away):
// closes both pipes and, while connected, opens them again on the device
// that the connection opened (none after a failed connect, and no other
// device in its place). The last error stays 6 either way. Any other error
// changes nothing.
void recover_after_transfer_error();

}  // namespace crvn
