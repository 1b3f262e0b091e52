// The ten exported _MPUSB transport functions: argument checks, device
// lookup, then one call into the device's back-end. Every failure returns 0
// (the invalid handle for _MPUSBOpen) with the thread's last error set by
// the call that failed; nothing throws across the boundary. _MPUSBWrite
// leaves the library's command packet alone: the command layer resets its
// packet after its own writes, so a host's direct pipe write cannot drop
// moves waiting in the local packet.
#include <cstdio>

#include "core/usb/usb_driver.h"
#include "core/usb/usb_handles.h"
#include "core/usb/usb_lookup.h"
#include "core/usb/usb_open.h"
#include "crvn2/mpusb.h"
#include "platform/last_error.h"

namespace {

using namespace crvn::usb;
using crvn::platform::kErrorInvalidHandle;
using crvn::platform::kErrorNoAccess;
using crvn::platform::kErrorTimeout;
using crvn::platform::last_error;
using crvn::platform::set_last_error;

enum DescriptorType : uint8_t { kDeviceDescriptor = 1, kConfigurationDescriptor = 2, kStringDescriptor = 3 };

void print_error(const char* fmt) {
  std::printf(fmt, static_cast<int>(last_error()));
  std::fflush(stdout);
}

// The open pipe of handle, or null with the last error 6.
PipeRef pipe_of(MPUSB_HANDLE handle) {
  if (handle == MPUSB_INVALID_HANDLE) {
    set_last_error(kErrorInvalidHandle);
    return nullptr;
  }
  return find_handle(handle);
}

using TransferOp = bool (*)(const PipeRef&, uint8_t*, uint32_t, uint32_t*, uint32_t);

bool write_op(const PipeRef& p, uint8_t* data, uint32_t size, uint32_t* done, uint32_t timeout_ms) {
  return p->driver().write(p->pipe(), data, size, done, timeout_ms);
}

bool read_op(const PipeRef& p, uint8_t* data, uint32_t size, uint32_t* done, uint32_t timeout_ms) {
  return p->driver().read(p->pipe(), data, size, done, timeout_ms);
}

// One transfer with time-out on a handle opened for want_kind.
int32_t transfer(MPUSB_HANDLE handle, PipeKind want_kind, uint8_t* data, uint32_t size,
                 uint32_t* length, uint32_t timeout_ms, TransferOp op) {
  if (length != nullptr) *length = 0;
  const PipeRef pipe = pipe_of(handle);
  if (!pipe) return 0;
  if (data == nullptr && size != 0) {
    set_last_error(kErrorNoAccess);
    return 0;
  }
  if (pipe->kind() != want_kind) {
    set_last_error(kErrorAccessDenied);
    return 0;
  }
  uint32_t done = 0;
  if (!op(pipe, data, size, &done, timeout_ms)) return 0;
  if (length != nullptr) *length = done;
  return 1;
}

// A descriptor request: type, index, language (low byte first).
int32_t get_descriptor(MPUSB_HANDLE handle, uint8_t type, uint8_t index, uint16_t lang, void* buffer,
                       uint32_t size, uint32_t* length) {
  const uint8_t request[4] = {type, index, static_cast<uint8_t>(lang & 0xFF), static_cast<uint8_t>(lang >> 8)};
  uint32_t returned = 0;
  const PipeRef pipe = pipe_of(handle);
  if (!pipe || !pipe->driver().control(pipe->pipe(), kIoctlGetDescriptor, request, sizeof(request),
                                       static_cast<uint8_t*>(buffer), size, &returned, kControlTimeoutMs)) {
    print_error("Get dsc error: %d");
    return 0;
  }
  if (length != nullptr) *length = returned;
  return 1;
}

}  // namespace

int32_t _MPUSBGetDeviceCount(const char* vid_pid) {
  try {
    const DeviceList list = list_devices();
    int32_t count = 0;
    for (uint32_t i = 0; i < kMaxInstances; ++i) {
      if (lookup(list, i, vid_pid, nullptr, 0, nullptr, nullptr) == kLookupFound) ++count;
    }
    return count;
  } catch (...) {
    return 0;
  }
}

MPUSB_HANDLE _MPUSBOpen(uint32_t instance, const char* vid_pid, const char* ep, uint32_t dwDir,
                        uint32_t /*dwReserved*/) {
  try {
    return open_at(instance, vid_pid, ep, dwDir, nullptr);
  } catch (...) {
    set_last_error(crvn::platform::kErrorGenFailure);
    return MPUSB_INVALID_HANDLE;
  }
}

int32_t _MPUSBGetDeviceDescriptor(MPUSB_HANDLE handle, void* pDevDsc, uint32_t dwLen, uint32_t* pLength) {
  try {
    if (pLength != nullptr) *pLength = 0;
    if (pDevDsc == nullptr) return 0;
    return get_descriptor(handle, kDeviceDescriptor, 0, 0, pDevDsc, dwLen, pLength);
  } catch (...) {
    return 0;
  }
}

int32_t _MPUSBGetConfigurationDescriptor(MPUSB_HANDLE handle, uint8_t bConfigurationNumber, void* pConfigDesc,
                                         uint32_t dwLen, uint32_t* pLength) {
  try {
    if (pLength != nullptr) *pLength = 0;
    if (pConfigDesc == nullptr || bConfigurationNumber == 0) return 0;
    return get_descriptor(handle, kConfigurationDescriptor, static_cast<uint8_t>(bConfigurationNumber - 1), 0,
                          pConfigDesc, dwLen, pLength);
  } catch (...) {
    return 0;
  }
}

int32_t _MPUSBGetStringDescriptor(MPUSB_HANDLE handle, uint8_t bStringIndex, uint16_t wLangId, void* pStringDsc,
                                  uint32_t dwLen, uint32_t* pLength) {
  try {
    if (pLength != nullptr) *pLength = 0;
    if (pStringDsc == nullptr) return 0;
    return get_descriptor(handle, kStringDescriptor, bStringIndex, wLangId, pStringDsc, dwLen, pLength);
  } catch (...) {
    return 0;
  }
}

int32_t _MPUSBSetConfiguration(MPUSB_HANDLE handle, uint8_t bConfigSetting) {
  try {
    const uint8_t in[4] = {bConfigSetting, 0, 0, 0};
    uint8_t out[4] = {0, 0, 0, 0};
    uint32_t returned = 0;
    const PipeRef pipe = pipe_of(handle);
    if (!pipe || !pipe->driver().control(pipe->pipe(), kIoctlSetConfiguration, in, sizeof(in), out, sizeof(out),
                                         &returned, kControlTimeoutMs)) {
      print_error("Set configuration error: %d");
      return 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t _MPUSBRead(MPUSB_HANDLE handle, void* pData, uint32_t dwLen, uint32_t* pLength, uint32_t dwMilliseconds) {
  try {
    return transfer(handle, PipeKind::Read, static_cast<uint8_t*>(pData), dwLen, pLength, dwMilliseconds, read_op);
  } catch (...) {
    return 0;
  }
}

int32_t _MPUSBWrite(MPUSB_HANDLE handle, const void* pData, uint32_t dwLen, uint32_t* pLength,
                    uint32_t dwMilliseconds) {
  try {
    // The back-end only reads the buffer; the cast serves the shared transfer path.
    return transfer(handle, PipeKind::Write, static_cast<uint8_t*>(const_cast<void*>(pData)), dwLen, pLength,
                    dwMilliseconds, write_op);
  } catch (...) {
    return 0;
  }
}

int32_t _MPUSBReadInt(MPUSB_HANDLE handle, void* pData, uint32_t dwLen, uint32_t* pLength,
                      uint32_t dwMilliseconds) {
  try {
    if (pData == nullptr) {
      set_last_error(kErrorNoAccess);
      return 0;
    }
    if (pLength != nullptr) *pLength = 0;
    const PipeRef pipe = pipe_of(handle);
    if (!pipe) return 0;
    uint32_t done = 0;
    if (!pipe->driver().control(pipe->pipe(), kIoctlInterruptRead, nullptr, 0, static_cast<uint8_t*>(pData), dwLen,
                                &done, dwMilliseconds)) {
      // A transfer that ran and then failed is reported; a time-out is not.
      if (last_error() != kErrorTimeout) print_error("Error: %d");
      return 0;
    }
    if (pLength != nullptr) *pLength = done;
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t _MPUSBClose(MPUSB_HANDLE handle) {
  try {
    if (handle == MPUSB_INVALID_HANDLE) return 1;
    return remove_handle(handle) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
