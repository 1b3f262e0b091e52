// Pipes, connection flag, board mutex and the transfers of the command
// layer: the packet write, the transaction and the recovery after the
// device went away.
#include "core/commands/board_link.h"

#include "core/commands/command_packet.h"
#include "core/commands/link_resync.h"
#include "core/usb/usb_exchange.h"
#include "core/usb/usb_open.h"
#include "platform/last_error.h"
#include "platform/load_object.h"

namespace crvn {

const char* const kBoardVidPid = "vid_04d8&pid_0001";
const char* const kBoardPipeSuffix = "\\MCHP_EP1";

std::atomic<int32_t> Connected{0};

BoardPipes& board_pipes() {
  static BoardPipes p;
  return p;
}

void close_pipes() {
  BoardPipes& p = board_pipes();
  MPUSB_HANDLE w = p.write.exchange(MPUSB_INVALID_HANDLE);
  MPUSB_HANDLE r = p.read.exchange(MPUSB_INVALID_HANDLE);
  if (w != MPUSB_INVALID_HANDLE) _MPUSBClose(w);
  if (r != MPUSB_INVALID_HANDLE) _MPUSBClose(r);
}

namespace {

// Keeps w and r as the library's pipes, or closes both unless both opened:
// a failed connect leaves no pipe behind, since the one that opened would
// keep the board from being opened by anybody else. A new connection starts
// out of step: the board may still hold or send a reply that an earlier
// user of it never read.
bool keep_pipes(MPUSB_HANDLE w, MPUSB_HANDLE r) {
  if (w == MPUSB_INVALID_HANDLE || r == MPUSB_INVALID_HANDLE) {
    if (w != MPUSB_INVALID_HANDLE) _MPUSBClose(w);
    if (r != MPUSB_INVALID_HANDLE) _MPUSBClose(r);
    return false;
  }
  BoardPipes& p = board_pipes();
  p.write = w;
  p.read = r;
  start_out_of_step();
  return true;
}

}  // namespace

bool open_pipes(uint32_t instance) {
  usb::DeviceIdentity device;
  const MPUSB_HANDLE w = usb::open_at(instance, kBoardVidPid, kBoardPipeSuffix, 0, &device);
  // The read pipe of the same device, even if the list changed meanwhile.
  const MPUSB_HANDLE r = w == MPUSB_INVALID_HANDLE
                             ? MPUSB_INVALID_HANDLE
                             : usb::open_identified(device, kBoardVidPid, kBoardPipeSuffix, 1);
  if (!keep_pipes(w, r)) return false;
  board_pipes().device = std::move(device);
  return true;
}

bool reopen_pipes() {
  const usb::DeviceIdentity& device = board_pipes().device;
  if (device.empty()) return false;
  const MPUSB_HANDLE w = usb::open_identified(device, kBoardVidPid, kBoardPipeSuffix, 0);
  const MPUSB_HANDLE r = w == MPUSB_INVALID_HANDLE
                             ? MPUSB_INVALID_HANDLE
                             : usb::open_identified(device, kBoardVidPid, kBoardPipeSuffix, 1);
  return keep_pipes(w, r);
}

void forget_device() { board_pipes().device = usb::DeviceIdentity{}; }

void reset_connection_state() {
  BoardPipes& p = board_pipes();
  p.write = MPUSB_INVALID_HANDLE;
  p.read = MPUSB_INVALID_HANDLE;
  p.device = usb::DeviceIdentity{};
  Connected = 0;
  reset_step();
}

namespace {

platform::LoadObject<platform::NamedMutex> g_board_mutex{[] { return new platform::NamedMutex("CRVN2Mutex"); }};

}  // namespace

platform::NamedMutex& board_mutex() { return g_board_mutex.get(); }

void create_board_mutex() { (void)board_mutex(); }

namespace {

std::atomic<uint32_t> g_transfer_ms{kTransferMs};

}  // namespace

uint32_t transfer_timeout_ms() { return g_transfer_ms.load(std::memory_order_relaxed); }
void set_transfer_timeout_ms(uint32_t ms) { g_transfer_ms.store(ms, std::memory_order_relaxed); }

int32_t write_to_board(const uint8_t* data, uint32_t size) {
  uint32_t written = 0;
  const int32_t ok = _MPUSBWrite(board_pipes().write.load(), data, size, &written, kTransferMs);
  reset_command_packet();
  return ok == 1 && written == size ? 1 : 0;
}

int32_t transaction(const uint8_t* data, uint32_t size, ReplyBuffer& reply, uint32_t expected,
                    uint32_t write_ms, uint32_t read_ms) {
  BoardPipes& p = board_pipes();
  const MPUSB_HANDLE w = p.write.load();
  const MPUSB_HANDLE r = p.read.load();
  reply.received = 0;
  if (expected > ReplyBuffer::kSize) {
    reset_command_packet();
    return 0;
  }
  if (w == MPUSB_INVALID_HANDLE || r == MPUSB_INVALID_HANDLE) {
    // Pipes closed by an earlier recovery whose reopen found no board: the
    // write would fail on the closed handle, so recover as after that
    // failure, and a board plugged back in meanwhile is opened again.
    reset_command_packet();
    platform::set_last_error(platform::kErrorInvalidHandle);
    recover_after_transfer_error();
    return 0;
  }
  // The reply this query expects: its code and length.
  const ReplyShape own{size > 1 ? data[1] : uint8_t(0), expected};
  uint32_t got = 0;
  usb::ExchangeResult result = out_of_step() ? resync(w, r, write_ms, read_ms) : usb::ExchangeResult::kDone;
  // Whether this query's own write was made (not when the link could not
  // be brought in step first).
  const bool sent = result == usb::ExchangeResult::kDone;
  // The read takes a whole 64-byte message, so a longer reply is seen too.
  if (sent)
    result = usb::write_then_read(w, data, size, write_ms, r, reply.data(), uint32_t(ReplyBuffer::kSize), &got,
                                  read_ms);
  reset_command_packet();
  switch (result) {
    case usb::ExchangeResult::kWriteShort:
      // Part of the packet never reached the board; the board may still
      // answer what did.
      if (sent) mark_out_of_step(own);
      return 0;
    case usb::ExchangeResult::kReadFailed:
      // The reply may still come, or wait on the board: the next
      // transaction must not take it for its own.
      if (sent) mark_out_of_step(own);
      recover_after_transfer_error();
      return 0;
    case usb::ExchangeResult::kWriteFailed:
      // A write that timed out may still have reached the board.
      if (sent) mark_out_of_step(own);
      recover_after_transfer_error();
      return 0;
    case usb::ExchangeResult::kDone: break;
  }
  if (got > ReplyBuffer::kSize) got = ReplyBuffer::kSize;
  reply.received = got;
  if (got == expected) return 1;
  // Another request's reply, or this one cut short: this one's may still
  // come.
  mark_out_of_step(own);
  return got < expected ? 2 : 3;
}

void recover_after_transfer_error() {
  if (platform::last_error() != platform::kErrorInvalidHandle) return;
  close_pipes();
  // A board that was disconnected meanwhile is not reopened behind the
  // host's back, nor one whose connection was given up by a failed connect;
  // and only the board of the connection is reopened, wherever it is now in
  // the list, never the one that took its place.
  if (connected()) reopen_pipes();
  // The failed transfer's caller learns why it failed: the board went away,
  // whatever the reopen met.
  platform::set_last_error(platform::kErrorInvalidHandle);
}

}  // namespace crvn
