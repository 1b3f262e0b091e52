// Device lookup and the vendor/product match over the back-ends. The
// instance string is lower-cased before the search; the caller's string is
// not, so an upper-case "VID_04D8" finds nothing.
#include "core/usb/usb_lookup.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace crvn::usb {

namespace {

void append_devices(const UsbDriver& driver, DeviceList& list) {
  if (!list.complete) return;  // later indices are unknown once one list failed
  std::vector<DeviceEntry> entries;
  if (!driver.enumerate(entries)) {
    list.complete = false;
    return;
  }
  for (auto& e : entries) list.devices.push_back(Device{&driver, std::move(e)});
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

DeviceList list_devices() {
  DeviceList list;
  append_devices(real_board_driver(), list);
  const char* dir = std::getenv("CRVN2_DEVICE_DIR");
  if (dir != nullptr && *dir != '\0') append_devices(socket_driver(), list);
  return list;
}

bool matches(const DeviceEntry& entry, const char* vid_pid) {
  if (entry.instance.size() > kMaxInstanceBytes || entry.path.size() >= kMaxPathBytes) return false;
  std::string lower(entry.instance);
  for (char& c : lower) c = ascii_lower(c);
  return lower.find(vid_pid) != std::string::npos;
}

LookupResult lookup(const DeviceList& list, uint32_t index, const char* vid_pid, char* out,
                    size_t out_size, uint32_t* length, const Device** device) {
  if (length != nullptr) *length = 0;
  if (device != nullptr) *device = nullptr;
  if (index >= list.devices.size()) return list.complete ? kLookupNoInterface : kLookupNoDeviceList;
  const Device& d = list.devices[index];
  if (vid_pid != nullptr && !matches(d.entry, vid_pid)) return kLookupNoMatch;
  if (length != nullptr) *length = static_cast<uint32_t>(d.entry.path.size());
  if (out != nullptr) {
    if (d.entry.path.size() >= out_size) return kLookupBufferTooSmall;
    std::memcpy(out, d.entry.path.c_str(), d.entry.path.size() + 1);
  }
  if (device != nullptr) *device = &d;
  return kLookupFound;
}

}  // namespace crvn::usb
