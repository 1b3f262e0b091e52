// Opening a pipe of a listed device, by its place in the list (what
// _MPUSBOpen does) or by the device's identity, so that a connection
// reopens the board it opened and never the one that took its place in the
// list after it went away.
#pragma once
#include <cstdint>
#include <string>

#include "core/usb/usb_driver.h"
#include "crvn2/mpusb.h"

namespace crvn::usb {

// What tells one device from another whatever its place in the list: the
// back-end, the device path and the instance string.
struct DeviceIdentity {
  std::string driver;
  std::string path;
  std::string instance;
  bool empty() const { return path.empty(); }
};

// _MPUSBOpen: opens the pipe (dir 0 write, 1 read) named by the device at
// `instance` plus ep (null: a handle for control requests only). Invalid
// handle on failure, with the last error set. *opened (when given) is the
// identity of the device opened, and is left alone on failure.
MPUSB_HANDLE open_at(uint32_t instance, const char* vid_pid, const char* ep, uint32_t dir,
                     DeviceIdentity* opened);

// As open_at for the present device with this identity, wherever it now is
// in the list. Invalid handle with the last error 2 when it is not present
// (or no longer matches vid_pid).
MPUSB_HANDLE open_identified(const DeviceIdentity& identity, const char* vid_pid, const char* ep, uint32_t dir);

}  // namespace crvn::usb
