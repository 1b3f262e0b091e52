// The usbdevfs requests of one emulated device, answered as the kernel
// answers them for a full-speed device with one claimed interface: bulk OUT
// URBs complete at once with every byte taken, bulk IN URBs complete when
// the board has a message (one message per read, cut to the read's size),
// discarded URBs are reaped with ENOENT, and after an unplug every pending
// URB is reaped with ENODEV and every new request fails with ENODEV.
#include "usbdevfs_device.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "board_emulator/usb_descriptors.h"

namespace emu::detail {

namespace {

constexpr uint8_t kEndpointIn = 0x80;
constexpr uint8_t kRequestGetDescriptor = 6;
constexpr size_t kSetupSize = 8;

usbdevfs_urb* urb_of(UMockdevIoctlData* d) { return reinterpret_cast<usbdevfs_urb*>(d->data); }

}  // namespace

UsbdevfsDevice::UsbdevfsDevice(std::string path, std::string serial, CommandProcessor* processor)
    : path_(std::move(path)), serial_(std::move(serial)), processor_(processor), handler_(umockdev_ioctl_base_new()) {
  g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(&UsbdevfsDevice::on_ioctl), this);
  g_signal_connect(handler_, "client-vanished", G_CALLBACK(&UsbdevfsDevice::on_vanished), this);
}

UsbdevfsDevice::~UsbdevfsDevice() {
  g_signal_handlers_disconnect_by_data(handler_, this);
  {
    std::lock_guard<std::mutex> lock(mu_);
    drop_urbs();
  }
  g_object_unref(handler_);
}

void UsbdevfsDevice::unplug() {
  std::lock_guard<std::mutex> lock(mu_);
  gone_ = true;
  claimed_ = false;
  for (auto* queue : {&reads_, &other_}) {
    for (UMockdevIoctlData* urb : *queue) {
      urb_of(urb)->status = -ENODEV;
      urb_of(urb)->actual_length = 0;
      done_.push_back(urb);
    }
    queue->clear();
  }
  replies_.clear();
  changed_.notify_all();
}

void UsbdevfsDevice::set_drop_replies(bool drop) {
  std::lock_guard<std::mutex> lock(mu_);
  drop_replies_ = drop;
}

void UsbdevfsDevice::stall_next_transfer() {
  std::lock_guard<std::mutex> lock(mu_);
  stall_next_ = true;
}

bool UsbdevfsDevice::wait_for_pending_read(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, timeout, [this] { return !reads_.empty(); });
}

bool UsbdevfsDevice::claimed() const {
  std::lock_guard<std::mutex> lock(mu_);
  return claimed_;
}

int UsbdevfsDevice::discarded() const {
  std::lock_guard<std::mutex> lock(mu_);
  return discarded_;
}

gboolean UsbdevfsDevice::on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer p) {
  auto* self = static_cast<UsbdevfsDevice*>(p);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  long result = 0;
  int err = 0;
  std::lock_guard<std::mutex> lock(self->mu_);
  if (self->gone_ && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB &&
      request != USBDEVFS_DISCARDURB && request != USBDEVFS_RELEASEINTERFACE) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
      if (caps == nullptr) return FALSE;
      const uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                             USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
      std::memcpy(caps->data, &value, sizeof(value));
      g_object_unref(caps);
      break;
    }
    case USBDEVFS_CLAIMINTERFACE: self->claimed_ = true; break;
    case USBDEVFS_RELEASEINTERFACE: self->claimed_ = false; break;
    case USBDEVFS_GETDRIVER:  // no kernel driver holds the interface
    case USBDEVFS_IOCTL:      // nor is there one to disconnect
      result = -1;
      err = ENODATA;
      break;
    case USBDEVFS_CLEAR_HALT: {
      UMockdevIoctlData* ep = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
      if (ep == nullptr) return FALSE;
      self->halted_.erase(uint8_t(*reinterpret_cast<unsigned int*>(ep->data)));
      g_object_unref(ep);
      break;
    }
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET: break;
    case USBDEVFS_SUBMITURB: result = self->submit(arg, &err); break;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: result = self->reap(arg, &err); break;
    case USBDEVFS_DISCARDURB: result = self->discard(arg, &err); break;
    default:
      result = -1;
      err = ENOTTY;
      break;
  }
  self->changed_.notify_all();
  umockdev_ioctl_client_complete(client, result, err);
  return TRUE;
}

void UsbdevfsDevice::on_vanished(UMockdevIoctlBase*, UMockdevIoctlClient*, gpointer p) {
  // The node was closed: nothing of it is left to reap.
  auto* self = static_cast<UsbdevfsDevice*>(p);
  std::lock_guard<std::mutex> lock(self->mu_);
  self->drop_urbs();
  self->claimed_ = false;
}

long UsbdevfsDevice::submit(UMockdevIoctlData* arg, int* err) {
  UMockdevIoctlData* urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
  if (urb == nullptr) {
    *err = EFAULT;
    return -1;
  }
  usbdevfs_urb* u = urb_of(urb);
  const int length = u->buffer_length;
  UMockdevIoctlData* buffer =
      length > 0 ? umockdev_ioctl_data_resolve(urb, offsetof(usbdevfs_urb, buffer), size_t(length), nullptr) : nullptr;
  if (length < 0 || (length > 0 && buffer == nullptr)) {
    g_object_unref(urb);
    *err = EFAULT;
    return -1;
  }
  if (buffer != nullptr) g_object_unref(buffer);  // the URB keeps it
  u->status = 0;
  u->actual_length = 0;
  if (u->type == USBDEVFS_URB_TYPE_CONTROL) {
    control(urb);
  } else if (u->type != USBDEVFS_URB_TYPE_BULK) {
    other_.push_back(urb);
  } else if (stall_next_ || halted_.count(u->endpoint) != 0) {
    // A stalled endpoint stays halted until the host clears it.
    stall_next_ = false;
    halted_.insert(u->endpoint);
    finish(urb, -EPIPE, 0);
  } else if (u->endpoint & kEndpointIn) {
    reads_.push_back(urb);
    answer_reads();
  } else {
    bulk_out(urb);
  }
  return 0;
}

void UsbdevfsDevice::bulk_out(UMockdevIoctlData* urb) {
  usbdevfs_urb* u = urb_of(urb);
  const auto* data = static_cast<const uint8_t*>(u->buffer);
  std::vector<Bytes> replies;
  if (processor_ != nullptr) replies = processor_->on_write(data, size_t(u->buffer_length));
  if (!drop_replies_)
    for (Bytes& r : replies) replies_.push_back(std::move(r));
  finish(urb, 0, u->buffer_length);
  answer_reads();
}

void UsbdevfsDevice::answer_reads() {
  while (!reads_.empty() && !replies_.empty()) {
    UMockdevIoctlData* urb = reads_.front();
    reads_.pop_front();
    const Bytes message = std::move(replies_.front());
    replies_.pop_front();
    usbdevfs_urb* u = urb_of(urb);
    const size_t n = std::min(message.size(), size_t(u->buffer_length));
    if (n > 0) std::memcpy(u->buffer, message.data(), n);
    finish(urb, 0, int(n));
  }
}

void UsbdevfsDevice::control(UMockdevIoctlData* urb) {
  usbdevfs_urb* u = urb_of(urb);
  auto* setup = static_cast<uint8_t*>(u->buffer);
  if (size_t(u->buffer_length) < kSetupSize || setup[0] != 0x80 || setup[1] != kRequestGetDescriptor) {
    finish(urb, -EPIPE, 0);  // a request the board does not know stalls
    return;
  }
  const uint16_t length = uint16_t(setup[6] | setup[7] << 8);
  const Bytes d = descriptor(setup[3], setup[2], uint16_t(setup[4] | setup[5] << 8), serial_);
  if (d.empty()) {
    finish(urb, -EPIPE, 0);
    return;
  }
  const size_t n = std::min({d.size(), size_t(length), size_t(u->buffer_length) - kSetupSize});
  std::memcpy(setup + kSetupSize, d.data(), n);
  finish(urb, 0, int(n));
}

void UsbdevfsDevice::finish(UMockdevIoctlData* urb, int status, int actual) {
  urb_of(urb)->status = status;
  urb_of(urb)->actual_length = actual;
  done_.push_back(urb);
}

long UsbdevfsDevice::reap(UMockdevIoctlData* arg, int* err) {
  if (done_.empty()) {
    *err = gone_ ? ENODEV : EAGAIN;
    return -1;
  }
  UMockdevIoctlData* where = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
  if (where == nullptr) {
    *err = EFAULT;
    return -1;
  }
  UMockdevIoctlData* urb = done_.front();
  done_.pop_front();
  umockdev_ioctl_data_set_ptr(where, 0, urb);
  g_object_unref(urb);
  g_object_unref(where);
  return 0;
}

long UsbdevfsDevice::discard(UMockdevIoctlData* arg, int* err) {
  const auto client_addr = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
  for (auto* queue : {&reads_, &other_}) {
    for (auto it = queue->begin(); it != queue->end(); ++it) {
      if ((*it)->client_addr != client_addr) continue;
      UMockdevIoctlData* urb = *it;
      queue->erase(it);
      ++discarded_;
      finish(urb, -ENOENT, 0);
      return 0;
    }
  }
  *err = EINVAL;  // already complete: the host reaps it as it was
  return -1;
}

void UsbdevfsDevice::drop_urbs() {
  for (auto* queue : {&reads_, &other_, &done_}) {
    for (UMockdevIoctlData* urb : *queue) g_object_unref(urb);
    queue->clear();
  }
  replies_.clear();
}

}  // namespace emu::detail
