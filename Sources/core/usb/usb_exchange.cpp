// The transaction's write and read: one back-end call when both handles are
// pipes of a back-end that chains the two, otherwise the two exports, which
// make every check and set every error themselves.
#include "core/usb/usb_exchange.h"

#include "core/usb/usb_handles.h"
#include "platform/last_error.h"

namespace crvn::usb {

namespace {

// The pipes of a write and a read handle, each when it is open for its
// kind, found under one lock of the handle table; the last error stays as
// it was either way (the exports report a bad handle themselves).
bool pipes_for(MPUSB_HANDLE write_handle, MPUSB_HANDLE read_handle, PipeRef* w, PipeRef* r) {
  if (write_handle == MPUSB_INVALID_HANDLE || read_handle == MPUSB_INVALID_HANDLE) return false;
  if (!find_handle_pair(write_handle, read_handle, w, r)) return false;
  return (*w)->kind() == PipeKind::Write && (*r)->kind() == PipeKind::Read;
}

}  // namespace

ExchangeResult write_then_read(MPUSB_HANDLE write_handle, const uint8_t* data, uint32_t size, uint32_t write_ms,
                               MPUSB_HANDLE read_handle, uint8_t* reply, uint32_t reply_size, uint32_t* got,
                               uint32_t read_ms) {
  *got = 0;
  try {
    PipeRef w, r;
    if (pipes_for(write_handle, read_handle, &w, &r) && &w->driver() == &r->driver() && w->driver().write_then_read != nullptr &&
        (data != nullptr || size == 0) && (reply != nullptr || reply_size == 0)) {
      return w->driver().write_then_read(w->pipe(), data, size, write_ms, r->pipe(), reply, reply_size, got,
                                         read_ms);
    }
  } catch (...) {
    platform::set_last_error(platform::kErrorGenFailure);
    return ExchangeResult::kWriteFailed;
  }
  uint32_t written = 0;
  if (_MPUSBWrite(write_handle, data, size, &written, write_ms) != 1) return ExchangeResult::kWriteFailed;
  if (written != size) return ExchangeResult::kWriteShort;
  if (_MPUSBRead(read_handle, reply, reply_size, got, read_ms) != 1) return ExchangeResult::kReadFailed;
  return ExchangeResult::kDone;
}

}  // namespace crvn::usb
