// One emulated device node: answers the usbdevfs requests libusb sends on
// it (capabilities, claim and release, configuration, URB submit, reap and
// discard) from umockdev's ioctl worker thread.
//
// The host's memory (URBs, their buffers, the reap slot) is reached through
// umockdev's copies, which works for a host in any process; when the host
// runs in this process (a test) it is reached in place, which spares the
// copies' messages and keeps a query's round trip short.
#pragma once
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "board_emulator/command_processor.h"
#include "usb_board_emulator/usb_bus.h"

namespace emu::detail {

class UsbdevfsDevice final : public UsbDevice {
 public:
  UsbdevfsDevice(std::string path, std::string serial, CommandProcessor* processor, bool host_in_process);
  ~UsbdevfsDevice() override;

  // The handler to attach to the device node; owned by this device.
  UMockdevIoctlBase* handler() const { return handler_; }
  // The device is gone: pending URBs end with ENODEV, later requests fail.
  void unplug();

  std::string path() const override { return path_; }
  void set_drop_replies(bool drop) override;
  void stall_next_transfer() override;
  void stall_next_read() override;
  void hold_next_reply() override;
  void push_reply(Bytes message) override;
  bool wait_for_pending_read(std::chrono::milliseconds timeout) const override;
  bool claimed() const override;
  int discarded() const override;
  long requests() const override;

 private:
  // A submitted URB: u points at the host's URB (in place) or at umockdev's
  // copy of it (copy, kept until the URB is reaped or dropped).
  struct Urb {
    usbdevfs_urb* u = nullptr;
    UMockdevIoctlData* copy = nullptr;
    gulong host_addr = 0;
  };

  static gboolean on_ioctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
  static void on_vanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
  // The ioctl argument's target of len bytes, for reading and writing; null
  // when it cannot be reached. *copy is umockdev's copy to release, if any.
  void* target(UMockdevIoctlData* arg, size_t len, UMockdevIoctlData** copy) const;
  // Each returns the ioctl's result and sets *err; the lock is held.
  long submit(UMockdevIoctlData* arg, int* err);
  long reap(UMockdevIoctlData* arg, int* err);
  long discard(UMockdevIoctlData* arg, int* err);
  void bulk_out(const Urb& urb);
  void control(const Urb& urb);
  void finish(const Urb& urb, int status, int actual);
  void answer_reads();
  void drop_urbs();

  const std::string path_;
  const std::string serial_;
  CommandProcessor* const processor_;
  const bool in_place_;
  UMockdevIoctlBase* handler_;

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  bool gone_ = false;
  bool drop_replies_ = false;
  bool stall_next_ = false;
  bool stall_next_read_ = false;
  bool hold_next_ = false;
  std::optional<Bytes> held_;  // the reply held back
  bool claimed_ = false;
  int discarded_ = 0;
  long requests_ = 0;
  std::set<uint8_t> halted_;  // endpoints that stall until cleared
  std::deque<Bytes> replies_;  // board messages not yet read
  std::deque<Urb> reads_;      // bulk IN URBs waiting for a message
  std::deque<Urb> other_;      // other URBs that never complete (interrupt IN)
  std::deque<Urb> done_;       // URBs to reap, in order
};

}  // namespace emu::detail
