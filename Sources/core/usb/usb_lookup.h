// Device lookup over every back-end: the real boards first, then the
// emulated ones, numbered together from 0. Used by _MPUSBGetDeviceCount and
// _MPUSBOpen. Nothing is kept between calls: every lookup lists the devices
// afresh.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/usb/usb_driver.h"

namespace crvn::usb {

// The exports scan instances 0 to 126.
constexpr uint32_t kMaxInstances = 127;

enum LookupResult : int32_t {
  kLookupBufferTooSmall = 0,  // an output buffer was given and path plus zero does not fit
  kLookupFound = 1,           // the interface exists and matches
  kLookupNoDeviceList = 2,    // the device list (of the back-end holding this index) failed
  kLookupNoInterface = 3,     // no interface at this index
  kLookupNoMatch = 4,         // the vendor/product string does not match
};

struct Device {
  const UsbDriver* driver;
  DeviceEntry entry;
};

// Every present device, real boards first. complete is false when some
// back-end's list could not be obtained; the devices listed before it stay.
struct DeviceList {
  std::vector<Device> devices;
  bool complete = true;
};
DeviceList list_devices();

// True when vid_pid occurs in the lower-cased instance string. vid_pid is
// taken as given (not lower-cased). An instance string longer than
// kMaxInstanceBytes or a path that does not fit kMaxPathBytes never matches.
bool matches(const DeviceEntry& entry, const char* vid_pid);

// Looks up instance index in list. vid_pid null skips the match. *length
// (when given) is set to 0, then to the path length on success; the path is
// copied with its zero into out when out is given and it fits out_size.
// *device (when given) is set to the device found.
LookupResult lookup(const DeviceList& list, uint32_t index, const char* vid_pid, char* out,
                    size_t out_size, uint32_t* length, const Device** device);

}  // namespace crvn::usb
