// Emulated USB boards on an emulated bus: a umockdev test bed (sysfs, udev
// and the usbdevfs device nodes) holding bus 1 with its root hub, where each
// plugged device carries the board's descriptors and answers the URBs that
// libusb submits on its node. Bulk writes on endpoint 0x01 go to a
// CommandProcessor (the board_emulator model, as for socket boards); each
// message it returns answers one bulk read on endpoint 0x81.
//
// Only a process running under umockdev's preload library (LD_PRELOAD=
// libumockdev-preload.so.0, see umockdev-wrapper) sees the emulated bus; a
// child started after the bus was made sees it too (the bus sets
// UMOCKDEV_DIR in the environment). One bus per process.
// Every public member may be called from any thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "board_emulator/command_processor.h"

namespace emu {

class UsbDevice;

class UsbBus {
 public:
  // hosts_in_process: the hosts that use the bus run in this process (a
  // test), so the devices reach the hosts' URBs in place instead of through
  // umockdev's copies; a host in another process must not use such a bus.
  explicit UsbBus(bool hosts_in_process = false);
  // Removes every device and the test bed.
  ~UsbBus();
  UsbBus(const UsbBus&) = delete;
  UsbBus& operator=(const UsbBus&) = delete;

  // Plugs a device into port (1 to 15) of the root hub, as "1-<port>", with a
  // new device number, and announces it to udev. name is the serial number
  // string; processor (may be null: writes are then dropped) must outlive the
  // device. A vendor or product other than the board's makes a device that
  // is not a board (it still answers). Throws std::runtime_error when the
  // port is taken or the test bed refuses the device.
  UsbDevice& plug(int port, const std::string& name, CommandProcessor* processor, uint16_t vendor = 0x04D8,
                  uint16_t product = 0x0001);
  // Unplugs the device at port: its pending transfers end with ENODEV, every
  // later request on its open node fails with ENODEV, udev hears "remove".
  // No-op for an empty port.
  void unplug(int port);

  // True when this process runs under umockdev's preload library.
  static bool preloaded();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// One plugged device: its fault knobs and what the host did with it.
class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  // "usb:1-<port>", the device path the library gives it.
  virtual std::string path() const = 0;
  // While on, the processor's replies are dropped: bulk reads stay pending
  // until the host cancels them (its time-out).
  virtual void set_drop_replies(bool drop) = 0;
  // The next bulk transfer, either way, ends with a stall (EPIPE), and its
  // endpoint stalls every transfer until the host clears the halt.
  virtual void stall_next_transfer() = 0;
  // As stall_next_transfer(), for the next bulk read only: the reply it
  // was to take stays queued for the read after it.
  virtual void stall_next_read() = 0;
  // The next reply is held back past the host's time-out, as by a board
  // that answers late: it is queued just before the replies of the next
  // write (a late reply still comes before the answer to anything sent
  // after it).
  virtual void hold_next_reply() = 0;
  // Queues one message for the host's bulk reads, after the replies still
  // queued (a test hands a late reply over this way). Dropped once the
  // device is unplugged.
  virtual void push_reply(Bytes message) = 0;
  // Waits until a bulk read is pending on the device. False on time-out.
  virtual bool wait_for_pending_read(std::chrono::milliseconds timeout) const = 0;
  // Interface 0 is claimed by an open node.
  virtual bool claimed() const = 0;
  // Transfers the host cancelled (its time-outs and closes).
  virtual int discarded() const = 0;
  // usbdevfs requests the device answered so far (each one a message
  // exchange with umockdev's worker, the main cost of a round trip).
  virtual long requests() const = 0;
};

}  // namespace emu
