// The null back-end, standing for "no board": it lists no device and every
// call on it fails as on a board that went away. Also holds the choice of
// the back-end for real boards, which tests switch to the null back-end.
#include <atomic>

#include "core/usb/usb_driver.h"
#include "platform/last_error.h"

namespace crvn::usb {

namespace {

bool null_enumerate(std::vector<DeviceEntry>&) { return true; }

BackendPipe* null_open(const char*, const char*, PipeKind) {
  platform::set_last_error(kErrorFileNotFound);
  return nullptr;
}

bool null_transfer(BackendPipe*, uint8_t*, uint32_t, uint32_t* done, uint32_t) {
  *done = 0;
  platform::set_last_error(platform::kErrorInvalidHandle);
  return false;
}

bool null_write(BackendPipe* p, const uint8_t*, uint32_t size, uint32_t* done, uint32_t t) {
  return null_transfer(p, nullptr, size, done, t);
}

bool null_control(BackendPipe*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t* returned,
                  uint32_t) {
  *returned = 0;
  platform::set_last_error(platform::kErrorInvalidHandle);
  return false;
}

void null_cancel(BackendPipe*) {}
void null_close(BackendPipe*) {}

const UsbDriver kNullDriver = {
    "null", null_enumerate, null_open, null_write, null_transfer, null_control, null_cancel, null_close, nullptr,
};

std::atomic<const UsbDriver*> g_real_board_driver{nullptr};

}  // namespace

const UsbDriver& null_driver() { return kNullDriver; }

const UsbDriver& real_board_driver() {
  const UsbDriver* d = g_real_board_driver.load();
  return d != nullptr ? *d : libusb_driver();
}

void set_real_board_driver(const UsbDriver* driver) { g_real_board_driver.store(driver); }

}  // namespace crvn::usb
