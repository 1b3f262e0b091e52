// The emulated bus: the umockdev test bed, the root hub and the sysfs and
// udev records of each plugged device. A re-plugged device gets a new device
// number, as on a real bus, so a node that is still open from before the
// unplug keeps failing while the new one works.
#include "usb_board_emulator/usb_bus.h"

#include <link.h>
#include <umockdev.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "board_emulator/usb_descriptors.h"
#include "usbdevfs_device.h"

namespace emu {

namespace {

constexpr int kMaxPort = 15;

std::string hex(const Bytes& bytes) {
  std::string s;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof(two), "%02x", b);
    s += two;
  }
  return s;
}

std::string three_digits(int n) {
  char s[4];
  std::snprintf(s, sizeof(s), "%03d", n);
  return s;
}

// The udev and sysfs record of a device (the umockdev-record format).
std::string device_record(const std::string& syspath, int devnum, const Bytes& descriptors) {
  const std::string node = "bus/usb/001/" + three_digits(devnum);
  return "P: " + syspath + "\nN: " + node +
         "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\nE: DEVNUM=" +
         three_digits(devnum) + "\nE: DEVNAME=/dev/" + node + "\nA: busnum=1\\n\nA: devnum=" +
         std::to_string(devnum) + "\\n\nA: bConfigurationValue=1\\n\nA: speed=12\\n\nH: descriptors=" +
         hex(descriptors) + "\n";
}

// The root hub's device and configuration descriptors (one hub interface
// with its interrupt endpoint).
const Bytes kRootHubDescriptors = {
    18, 1, 0x00, 0x02, 9, 0, 0, 64, 0x6B, 0x1D, 0x02, 0x00, 0x00, 0x01, 0, 0, 0, 1,
    9, 2, 25, 0, 1, 1, 0, 0xE0, 0,
    9, 4, 0, 0, 1, 9, 0, 0, 0,
    7, 5, 0x81, 0x03, 4, 0, 12,
};

}  // namespace

class UsbBus::Impl {
 public:
  explicit Impl(bool in_process) : in_process_(in_process), testbed_(umockdev_testbed_new()) {
    add(device_record("/devices/usb1", 1, kRootHubDescriptors));
  }
  ~Impl() {
    for (auto& [port, dev] : plugged_) umockdev_testbed_remove_device(testbed_, syspath(port).c_str());
    g_object_unref(testbed_);  // removes the test bed's folder
  }

  UsbDevice& plug(int port, const std::string& name, CommandProcessor* processor, uint16_t vendor,
                  uint16_t product) {
    std::lock_guard<std::mutex> lock(mu_);
    if (port < 1 || port > kMaxPort || plugged_.count(port) != 0) throw std::runtime_error("port taken");
    const int devnum = next_devnum_++;
    const std::string node = "/dev/bus/usb/001/" + three_digits(devnum);
    auto dev = std::make_unique<detail::UsbdevfsDevice>("usb:1-" + std::to_string(port), name, processor,
                                                       in_process_);
    GError* error = nullptr;
    // The handler first, so that the node answers as soon as udev announces it.
    if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), dev->handler(), &error)) {
      const std::string what = error != nullptr ? error->message : "attach failed";
      g_clear_error(&error);
      throw std::runtime_error(what);
    }
    Bytes descriptors = descriptor(kDescriptorDevice, 0, 0, name);
    descriptors[8] = uint8_t(vendor & 0xFF);
    descriptors[9] = uint8_t(vendor >> 8);
    descriptors[10] = uint8_t(product & 0xFF);
    descriptors[11] = uint8_t(product >> 8);
    const Bytes config = descriptor(kDescriptorConfiguration, 0, 0, name);
    descriptors.insert(descriptors.end(), config.begin(), config.end());
    add(device_record(devpath(port), devnum, descriptors));
    detail::UsbdevfsDevice& ref = *dev;
    plugged_[port] = &ref;
    devices_.push_back(std::move(dev));  // kept, with its handler attached, until the bus goes
    return ref;
  }

  void unplug(int port) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = plugged_.find(port);
    if (it == plugged_.end()) return;
    it->second->unplug();
    umockdev_testbed_uevent(testbed_, syspath(port).c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, syspath(port).c_str());
    plugged_.erase(it);
  }

 private:
  static std::string devpath(int port) { return "/devices/usb1/1-" + std::to_string(port); }
  static std::string syspath(int port) { return "/sys" + devpath(port); }
  void add(const std::string& record) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
      const std::string what = error != nullptr ? error->message : "device refused";
      g_clear_error(&error);
      throw std::runtime_error(what);
    }
  }

  const bool in_process_;
  UMockdevTestbed* testbed_;
  std::mutex mu_;
  int next_devnum_ = 2;
  std::map<int, detail::UsbdevfsDevice*> plugged_;
  std::vector<std::unique_ptr<detail::UsbdevfsDevice>> devices_;
};

UsbBus::UsbBus(bool hosts_in_process) : impl_(std::make_unique<Impl>(hosts_in_process)) {}
UsbBus::~UsbBus() = default;

UsbDevice& UsbBus::plug(int port, const std::string& name, CommandProcessor* processor, uint16_t vendor,
                        uint16_t product) {
  return impl_->plug(port, name, processor, vendor, product);
}

void UsbBus::unplug(int port) { impl_->unplug(port); }

bool UsbBus::preloaded() {
  // umockdev_in_mock_environment() also asks for a test bed, which may not
  // exist yet: look for the library itself.
  return dl_iterate_phdr(
             [](dl_phdr_info* info, size_t, void*) {
               return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libumockdev-preload") != nullptr
                          ? 1
                          : 0;
             },
             nullptr) != 0;
}

}  // namespace emu
