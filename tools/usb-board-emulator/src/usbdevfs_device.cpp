// The usbdevfs requests of one emulated device, answered as the kernel
// answers them for a full-speed device with one claimed interface: bulk OUT
// URBs complete at once with every byte taken, bulk IN URBs complete when
// the board has a message (one message per read, cut to the read's size),
// discarded URBs are reaped with ENOENT, and after an unplug every pending
// URB is reaped with ENODEV and every new request fails with ENODEV.
#include "usbdevfs_device.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "board_emulator/usb_descriptors.h"

namespace emu::detail {

namespace {

// Bit 7 of an endpoint address marks the IN (device-to-host) direction.
constexpr uint8_t kEndpointIn = 0x80;
constexpr uint8_t kRequestGetDescriptor = 6;
// A control URB's buffer starts with the 8-byte setup packet; the descriptor data is written after
// it.
constexpr size_t kSetupSize = 8;

}  // namespace

UsbdevfsDevice::UsbdevfsDevice(std::string path, std::string serial, CommandProcessor* processor,
                               bool host_in_process)
    : path_(std::move(path)),
      serial_(std::move(serial)),
      processor_(processor),
      in_place_(host_in_process),
      handler_(umockdev_ioctl_base_new()) {
  // Each device node request arrives through handle-ioctl; client-vanished reports that the node
  // was closed.
  g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(&UsbdevfsDevice::on_ioctl), this);
  g_signal_connect(handler_, "client-vanished", G_CALLBACK(&UsbdevfsDevice::on_vanished), this);
}

// Signals are disconnected first, so no callback can reach this object while it is destroyed.
// drop_urbs() then releases the URB copies it still holds.
UsbdevfsDevice::~UsbdevfsDevice() {
  g_signal_handlers_disconnect_by_data(handler_, this);
  {
    std::lock_guard<std::mutex> lock(mu_);
    drop_urbs();
  }
  g_object_unref(handler_);
}

// Pending reads and other URBs are finished with -ENODEV into done_, so the host can still reap
// them; on_ioctl lets reap through after an unplug. Queued replies and any held reply are
// discarded.
void UsbdevfsDevice::unplug() {
  std::lock_guard<std::mutex> lock(mu_);
  gone_ = true;
  claimed_ = false;
  for (auto* queue : {&reads_, &other_}) {
    for (const Urb& urb : *queue) finish(urb, -ENODEV, 0);
    queue->clear();
  }
  replies_.clear();
  held_.reset();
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

void UsbdevfsDevice::stall_next_read() {
  std::lock_guard<std::mutex> lock(mu_);
  stall_next_read_ = true;
}

void UsbdevfsDevice::hold_next_reply() {
  std::lock_guard<std::mutex> lock(mu_);
  hold_next_ = true;
}

// Ignored after an unplug. Otherwise the message is given to a pending read at once if there is
// one.
void UsbdevfsDevice::push_reply(Bytes message) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gone_) return;
  replies_.push_back(std::move(message));
  answer_reads();
  changed_.notify_all();
}

bool UsbdevfsDevice::wait_for_pending_read(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  // changed_ is notified after every request, so this wakes as soon as a bulk read is submitted.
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

long UsbdevfsDevice::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

gboolean UsbdevfsDevice::on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer p) {
  auto* self = static_cast<UsbdevfsDevice*>(p);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  long result = 0;
  int err = 0;
  // The whole request runs under mu_ and is counted, even when it is refused.
  std::lock_guard<std::mutex> lock(self->mu_);
  ++self->requests_;
  // After an unplug only reap, discard and release still work, so the host can collect its URBs
  // that ended with ENODEV and close the node cleanly.
  if (self->gone_ && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB &&
      request != USBDEVFS_DISCARDURB && request != USBDEVFS_RELEASEINTERFACE) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* copy = nullptr;
      void* caps = self->target(arg, sizeof(uint32_t), &copy);
      // An argument that cannot be resolved returns FALSE without completing the client.
      if (caps == nullptr) return FALSE;
      const uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                             USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
      std::memcpy(caps, &value, sizeof(value));
      if (copy != nullptr) g_object_unref(copy);
      break;
    }
    case USBDEVFS_CLAIMINTERFACE: self->claimed_ = true; break;
    case USBDEVFS_RELEASEINTERFACE: self->claimed_ = false; break;
    // Both fail with ENODATA.
    case USBDEVFS_GETDRIVER:  // no kernel driver holds the interface
    case USBDEVFS_IOCTL:      // nor is there one to disconnect
      result = -1;
      err = ENODATA;
      break;
    case USBDEVFS_CLEAR_HALT: {
      UMockdevIoctlData* copy = nullptr;
      const void* ep = self->target(arg, sizeof(unsigned int), &copy);
      if (ep == nullptr) return FALSE;
      // The endpoint address arrives as an unsigned int and is cut to a byte. Removing it from
      // halted_ lets the next transfer on that endpoint go through.
      self->halted_.erase(uint8_t(*static_cast<const unsigned int*>(ep)));
      if (copy != nullptr) g_object_unref(copy);
      break;
    }
    // Accepted with no effect.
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
  // Wakes wait_for_pending_read() after each request.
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

void* UsbdevfsDevice::target(UMockdevIoctlData* arg, size_t len, UMockdevIoctlData** copy) const {
  *copy = nullptr;
  // In place, arg->data holds the host's own pointer, which is used directly. Otherwise umockdev
  // resolves a copy that the caller must release.
  if (in_place_) return *reinterpret_cast<void**>(arg->data);
  *copy = umockdev_ioctl_data_resolve(arg, 0, len, nullptr);
  return *copy != nullptr ? (*copy)->data : nullptr;
}

long UsbdevfsDevice::submit(UMockdevIoctlData* arg, int* err) {
  Urb urb;
  // The host's URB address is kept so a later DISCARDURB can find this URB.
  urb.host_addr = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
  urb.u = static_cast<usbdevfs_urb*>(target(arg, sizeof(usbdevfs_urb), &urb.copy));
  if (urb.u == nullptr) {
    *err = EFAULT;
    return -1;
  }
  usbdevfs_urb* u = urb.u;
  const int length = u->buffer_length;
  // In copy mode, the resolve makes u->buffer point at a copy of the host's buffer. The returned
  // reference is dropped because the URB's copy keeps the buffer; if the resolve fails, buffer
  // becomes null and the URB is refused with EFAULT below.
  if (!in_place_ && length > 0) {
    // The copy of the buffer belongs to the URB's copy from here on.
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(urb.copy, offsetof(usbdevfs_urb, buffer), size_t(length), nullptr);
    if (buffer != nullptr) g_object_unref(buffer);
    if (buffer == nullptr) u->buffer = nullptr;
  }
  // A negative length, or a missing buffer when data is expected, is refused.
  if (length < 0 || (length > 0 && u->buffer == nullptr)) {
    if (urb.copy != nullptr) g_object_unref(urb.copy);
    *err = EFAULT;
    return -1;
  }
  u->status = 0;
  u->actual_length = 0;
  // Control URBs are answered at once. Non-bulk types are parked in other_ and end only through a
  // discard, an unplug or a close.
  if (u->type == USBDEVFS_URB_TYPE_CONTROL) {
    control(urb);
  } else if (u->type != USBDEVFS_URB_TYPE_BULK) {
    other_.push_back(urb);
  } else if (stall_next_ || (stall_next_read_ && (u->endpoint & kEndpointIn)) || halted_.count(u->endpoint) != 0) {
    // A stalled endpoint stays halted until the host clears it.
    stall_next_ = false;
    if (u->endpoint & kEndpointIn) stall_next_read_ = false;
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

// The processor handles the whole buffer in one call. The OUT URB always completes with its full
// length, whatever the processor returns.
void UsbdevfsDevice::bulk_out(const Urb& urb) {
  usbdevfs_urb* u = urb.u;
  const auto* data = static_cast<const uint8_t*>(u->buffer);
  std::vector<Bytes> replies;
  if (processor_ != nullptr) replies = processor_->on_write(data, size_t(u->buffer_length));
  // The reply held from the previous write is queued before this write's replies.
  if (held_) {  // a late reply comes before the answers to what followed it
    replies_.push_back(std::move(*held_));
    held_.reset();
  }
  for (Bytes& r : replies) {
    // While dropping, every reply of this write is lost and hold_next_ stays set. If hold_next_
    // takes the first of several replies, the others are queued ahead of it.
    if (drop_replies_) break;
    if (hold_next_) {
      hold_next_ = false;
      held_ = std::move(r);
    } else {
      replies_.push_back(std::move(r));
    }
  }
  finish(urb, 0, u->buffer_length);
  answer_reads();
}

// Pairs pending reads with queued replies in order of arrival. A longer message is cut and the
// rest is lost. Example: a 100-byte message into a 64-byte read gives 64 bytes, and the other 36
// are gone.
void UsbdevfsDevice::answer_reads() {
  while (!reads_.empty() && !replies_.empty()) {
    const Urb urb = reads_.front();
    reads_.pop_front();
    const Bytes message = std::move(replies_.front());
    replies_.pop_front();
    usbdevfs_urb* u = urb.u;
    const size_t n = std::min(message.size(), size_t(u->buffer_length));
    if (n > 0) std::memcpy(u->buffer, message.data(), n);
    finish(urb, 0, int(n));
  }
}

void UsbdevfsDevice::control(const Urb& urb) {
  usbdevfs_urb* u = urb.u;
  auto* setup = static_cast<uint8_t*>(u->buffer);
  // Only bmRequestType 0x80 with GET_DESCRIPTOR is answered. setup[3] is the descriptor type,
  // setup[2] its index, bytes 4 and 5 the language, and bytes 6 and 7 the requested length.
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
  // The copy is limited by the descriptor's size, the requested length and the space after the
  // setup packet. Example: a request for 9 bytes of a longer configuration descriptor copies 9.
  const size_t n = std::min({d.size(), size_t(length), size_t(u->buffer_length) - kSetupSize});
  std::memcpy(setup + kSetupSize, d.data(), n);
  finish(urb, 0, int(n));
}

// URBs wait in done_ in order of completion until reap() hands them back.
void UsbdevfsDevice::finish(const Urb& urb, int status, int actual) {
  urb.u->status = status;
  urb.u->actual_length = actual;
  done_.push_back(urb);
}

// REAPURB and REAPURBNDELAY both take this path and never block. An empty done_ fails with EAGAIN,
// or with ENODEV once the device is unplugged.
long UsbdevfsDevice::reap(UMockdevIoctlData* arg, int* err) {
  if (done_.empty()) {
    *err = gone_ ? ENODEV : EAGAIN;
    return -1;
  }
  const Urb urb = done_.front();
  if (in_place_) {
    *static_cast<void**>(*reinterpret_cast<void**>(arg->data)) = urb.u;
  } else {
    // The reap slot is a pointer that must point at the host's URB, which
    // umockdev writes back from the URB's copy.
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    if (slot == nullptr) {
      *err = EFAULT;
      return -1;
    }
    // The slot is set to point at the copy; umockdev maps it back to the host's URB and writes the
    // copy's contents there. The copy's reference is then released.
    umockdev_ioctl_data_set_ptr(slot, 0, urb.copy);
    g_object_unref(urb.copy);
    g_object_unref(slot);
  }
  done_.pop_front();
  return 0;
}

// Searches pending reads and other URBs by the host's address. A URB that is already in done_ is
// not touched and gets EINVAL.
long UsbdevfsDevice::discard(UMockdevIoctlData* arg, int* err) {
  const auto host_addr = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
  for (auto* queue : {&reads_, &other_}) {
    for (auto it = queue->begin(); it != queue->end(); ++it) {
      if (it->host_addr != host_addr) continue;
      const Urb urb = *it;
      queue->erase(it);
      ++discarded_;
      finish(urb, -ENOENT, 0);
      return 0;
    }
  }
  *err = EINVAL;  // already complete: the host reaps it as it was
  return -1;
}

// Releases the copies held by every queue, including finished URBs, without completing them. URBs
// handled in place have no copy to release.
void UsbdevfsDevice::drop_urbs() {
  for (auto* queue : {&reads_, &other_, &done_}) {
    for (const Urb& urb : *queue)
      if (urb.copy != nullptr) g_object_unref(urb.copy);
    queue->clear();
  }
  replies_.clear();
  held_.reset();
}

}  // namespace emu::detail
