// Pipe opening over the device list: one listing per open, the lookup by
// place or by identity, the pipe-name bound, then the back-end's open and
// a new handle.
#include "core/usb/usb_open.h"

#include <cstring>
#include <memory>

#include "core/usb/usb_handles.h"
#include "core/usb/usb_lookup.h"
#include "platform/last_error.h"

namespace crvn::usb {

namespace {

MPUSB_HANDLE refuse() {
  platform::set_last_error(kErrorFileNotFound);
  return MPUSB_INVALID_HANDLE;
}

// Opens the pipe of device (found in a listing) named by path plus ep.
MPUSB_HANDLE open_device(const Device& device, const char* ep, uint32_t dir) {
  const char* suffix = ep != nullptr ? ep : "";
  // Path, suffix and zero must fit the pipe-name buffer.
  if (device.entry.path.size() + strnlen(suffix, kMaxPathBytes) + 1 > kMaxPathBytes) return refuse();
  const PipeKind kind = dir == 1 ? PipeKind::Read : PipeKind::Write;
  BackendPipe* raw = device.driver->open(device.entry.path.c_str(), suffix, kind);
  if (raw == nullptr) return MPUSB_INVALID_HANDLE;
  PipeRef pipe;
  try {
    pipe = std::make_shared<OpenPipe>(device.driver, raw, kind);
  } catch (...) {
    device.driver->close(raw);
    throw;
  }
  return add_handle(std::move(pipe));
}

bool same_device(const Device& d, const DeviceIdentity& id) {
  return d.entry.path == id.path && d.entry.instance == id.instance && id.driver == d.driver->name;
}

}  // namespace

MPUSB_HANDLE open_at(uint32_t instance, const char* vid_pid, const char* ep, uint32_t dir,
                     DeviceIdentity* opened) {
  if (vid_pid == nullptr || dir > 1) return MPUSB_INVALID_HANDLE;
  const DeviceList list = list_devices();
  const Device* device = nullptr;
  if (lookup(list, instance, vid_pid, nullptr, 0, nullptr, &device) != kLookupFound) return refuse();
  const MPUSB_HANDLE h = open_device(*device, ep, dir);
  if (h != MPUSB_INVALID_HANDLE && opened != nullptr)
    *opened = DeviceIdentity{device->driver->name, device->entry.path, device->entry.instance};
  return h;
}

MPUSB_HANDLE open_identified(const DeviceIdentity& identity, const char* vid_pid, const char* ep, uint32_t dir) {
  if (vid_pid == nullptr || dir > 1 || identity.empty()) return refuse();
  const DeviceList list = list_devices();
  for (const Device& d : list.devices) {
    if (same_device(d, identity)) return matches(d.entry, vid_pid) ? open_device(d, ep, dir) : refuse();
  }
  return refuse();
}

}  // namespace crvn::usb
