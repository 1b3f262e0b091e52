// Pipes, connection flag, board mutex and the transfers of the command
// layer: the packet write, the transaction and the recovery after the
// device went away.
#include "core/commands/board_link.h"

#include "core/commands/command_packet.h"
#include "core/commands/link_resync.h"
#include "core/usb/usb_exchange.h"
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

bool open_pipes(uint32_t instance) {
  BoardPipes& p = board_pipes();
  MPUSB_HANDLE w = _MPUSBOpen(instance, kBoardVidPid, kBoardPipeSuffix, 0, 0);
  MPUSB_HANDLE r = _MPUSBOpen(instance, kBoardVidPid, kBoardPipeSuffix, 1, 0);
  if (w == MPUSB_INVALID_HANDLE || r == MPUSB_INVALID_HANDLE) {
    // A failed connect leaves no pipe behind: the one that opened would
    // keep the board from being opened by anybody else.
    if (w != MPUSB_INVALID_HANDLE) _MPUSBClose(w);
    if (r != MPUSB_INVALID_HANDLE) _MPUSBClose(r);
    return false;
  }
  p.write = w;
  p.read = r;
  return true;
}

void reset_connection_state() {
  BoardPipes& p = board_pipes();
  p.write = MPUSB_INVALID_HANDLE;
  p.read = MPUSB_INVALID_HANDLE;
  p.instance = kNoInstance;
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
  uint32_t got = 0;
  usb::ExchangeResult result = out_of_step() ? resync(w, r, write_ms, read_ms) : usb::ExchangeResult::kDone;
  if (result == usb::ExchangeResult::kDone)
    result = usb::write_then_read(w, data, size, write_ms, r, reply.data(), expected, &got, read_ms);
  reset_command_packet();
  switch (result) {
    case usb::ExchangeResult::kWriteShort: return 0;  // part of the packet never reached the board
    case usb::ExchangeResult::kReadFailed:
      // The reply may still come, or wait on the board: the next
      // transaction must not take it for its own.
      mark_out_of_step();
      recover_after_transfer_error();
      return 0;
    case usb::ExchangeResult::kWriteFailed: recover_after_transfer_error(); return 0;
    case usb::ExchangeResult::kDone: break;
  }
  if (got > expected) got = expected;
  reply.received = got;
  return got == expected ? 1 : 2;
}

void recover_after_transfer_error() {
  if (platform::last_error() != platform::kErrorInvalidHandle) return;
  close_pipes();
  // A board that was disconnected meanwhile is not reopened behind the
  // host's back, nor one whose connection was given up by a failed connect.
  const uint32_t instance = board_pipes().instance.load();
  if (!connected() || instance == kNoInstance) return;
  open_pipes(instance);
}

}  // namespace crvn
