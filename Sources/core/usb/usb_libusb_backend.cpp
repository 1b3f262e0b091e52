// The libusb-1.0 back-end for real boards (vendor 0x04D8, product 0x0001).
// A device path is "usb:<bus>-<port>.<port>..."; the write pipe is bulk
// endpoint 0x01 and the read pipe bulk endpoint 0x81 of interface 0. Both
// pipes of one board share one libusb handle that claims the interface.
// Transfers are asynchronous so that closing a handle can cancel the
// transfer that another thread is waiting for, and so that a transaction's
// read can start from its write's completion.
#include <libusb.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/usb/usb_driver.h"
#include "platform/last_error.h"
#include "platform/load_object.h"

namespace crvn::usb {

namespace {

constexpr int kInterface = 0;

// The last-error value of a libusb error.
uint32_t error_of(int err) {
  using namespace crvn::platform;
  switch (err) {
    case LIBUSB_ERROR_NO_DEVICE: return kErrorInvalidHandle;
    case LIBUSB_ERROR_TIMEOUT: return kErrorTimeout;
    case LIBUSB_ERROR_ACCESS: return kErrorAccessDenied;
    case LIBUSB_ERROR_NOT_FOUND: return kErrorFileNotFound;
    case LIBUSB_ERROR_BUSY: return kErrorSharingViolation;
    case LIBUSB_ERROR_NOT_SUPPORTED: return kErrorInvalidFunction;
    default: return kErrorGenFailure;
  }
}

void set_libusb_error(int err) { platform::set_last_error(error_of(err)); }

// The libusb context, made on first use and ended at unload (its event
// thread and descriptors go with it). Null when libusb cannot start (no USB
// on this machine).
std::mutex g_context_mu;
libusb_context* g_context = nullptr;
bool g_context_tried = false;

libusb_context* context() {
  std::lock_guard<std::mutex> lock(g_context_mu);
  if (!g_context_tried) {
    g_context_tried = true;
    libusb_context* c = nullptr;
    g_context = libusb_init(&c) == 0 ? c : nullptr;
  }
  return g_context;
}

// libusb takes 0 as "no limit"; our 0 means "do not wait", the nearest is 1 ms.
unsigned int libusb_timeout(uint32_t timeout_ms) {
  if (timeout_ms == kWaitForever) return 0;
  if (timeout_ms == 0) return 1;
  return timeout_ms > UINT_MAX ? UINT_MAX : timeout_ms;
}

bool is_board(libusb_device* dev) {
  libusb_device_descriptor d{};
  return libusb_get_device_descriptor(dev, &d) == 0 && d.idVendor == kVendorId && d.idProduct == kProductId;
}

std::string location_of(libusb_device* dev) {
  uint8_t ports[8];
  const int n = libusb_get_port_numbers(dev, ports, sizeof(ports));
  std::string loc = std::to_string(libusb_get_bus_number(dev));
  for (int i = 0; i < n; ++i) loc += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return loc;
}

// One opened board, shared by its pipes.
struct SharedDevice {
  std::mutex mu;
  libusb_device_handle* handle = nullptr;
  bool claimed = false;
  bool pipe_open[2] = {false, false};  // by PipeKind

  ~SharedDevice() {
    if (claimed) libusb_release_interface(handle, kInterface);
    libusb_close(handle);
  }
};

std::mutex g_devices_mu;
platform::LoadObject<std::map<std::string, std::weak_ptr<SharedDevice>>> g_open_devices;
std::map<std::string, std::weak_ptr<SharedDevice>>& open_devices() { return g_open_devices.get(); }

std::shared_ptr<SharedDevice> open_device(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_devices_mu);
  if (auto existing = open_devices()[path].lock()) return existing;
  libusb_context* ctx = context();
  libusb_device** list = nullptr;
  const ssize_t n = ctx != nullptr ? libusb_get_device_list(ctx, &list) : 0;
  if (n < 0) {
    set_libusb_error(static_cast<int>(n));
    return nullptr;
  }
  libusb_device_handle* handle = nullptr;
  int rc = LIBUSB_ERROR_NOT_FOUND;
  for (ssize_t i = 0; i < n; ++i) {
    if (is_board(list[i]) && "usb:" + location_of(list[i]) == path) {
      rc = libusb_open(list[i], &handle);
      break;
    }
  }
  if (list != nullptr) libusb_free_device_list(list, 1);
  if (rc != 0) {
    set_libusb_error(rc);
    return nullptr;
  }
  libusb_set_auto_detach_kernel_driver(handle, 1);
  auto dev = std::make_shared<SharedDevice>();
  dev->handle = handle;
  open_devices()[path] = dev;
  return dev;
}

struct UsbPipe final : BackendPipe {
  std::shared_ptr<SharedDevice> dev;
  PipeKind kind = PipeKind::Write;
  bool has_pipe = false;
  std::mutex mu;
  bool cancelled = false;
  std::set<libusb_transfer*> running;
};

UsbPipe* as_usb(BackendPipe* p) { return static_cast<UsbPipe*>(p); }

// A transfer of a pipe: made by new_transfer, started by start, waited for
// by wait_for and ended, with its result, by finish.
libusb_transfer* new_transfer(UsbPipe* p, uint8_t ep, uint8_t type, uint8_t* data, uint32_t size,
                              uint32_t timeout_ms, libusb_transfer_cb_fn done, void* user) {
  libusb_transfer* t = libusb_alloc_transfer(0);
  if (t == nullptr) {
    platform::set_last_error(platform::kErrorGenFailure);
    return nullptr;
  }
  const int len = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  libusb_fill_bulk_transfer(t, p->dev->handle, ep, data, len, done, user, libusb_timeout(timeout_ms));
  t->type = type;
  return t;
}

// Submits t on p: 0, or the last-error value of the refusal. May run in a
// transfer's completion, on whichever thread handles libusb's events, so it
// leaves the thread's last error alone.
uint32_t start(UsbPipe* p, libusb_transfer* t) {
  std::lock_guard<std::mutex> lock(p->mu);
  if (p->cancelled) return platform::kErrorInvalidHandle;
  if (!p->has_pipe) return kErrorInvalidFunction;
  const int rc = libusb_submit_transfer(t);
  if (rc != 0) return error_of(rc);
  p->running.insert(t);
  return 0;
}

// Handles libusb events on this thread, as libusb's own synchronous calls
// do, until *completed is set. Should event handling fail, the transfers
// are cancelled and their completions awaited; a signal that breaks the
// wait is no failure.
void wait_for(int* completed, std::initializer_list<libusb_transfer*> transfers) {
  while (!*completed) {
    const int rc = libusb_handle_events_completed(context(), completed);
    if (rc < 0 && rc != LIBUSB_ERROR_INTERRUPTED) {
      for (libusb_transfer* t : transfers) libusb_cancel_transfer(t);  // not running: nothing happens
    }
  }
}

// The outcome of a transfer that ran on p; frees it.
bool finish(UsbPipe* p, libusb_transfer* t, uint32_t* done) {
  bool cancelled;
  {
    std::lock_guard<std::mutex> lock(p->mu);
    p->running.erase(t);
    cancelled = p->cancelled;
  }
  const libusb_transfer_status status = t->status;
  const int actual = t->actual_length;
  const uint8_t ep = t->endpoint;
  libusb_free_transfer(t);
  switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: *done = static_cast<uint32_t>(actual); return true;
    case LIBUSB_TRANSFER_TIMED_OUT: set_libusb_error(LIBUSB_ERROR_TIMEOUT); return false;
    case LIBUSB_TRANSFER_CANCELLED:
      set_libusb_error(cancelled ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_TIMEOUT);
      return false;
    case LIBUSB_TRANSFER_NO_DEVICE: set_libusb_error(LIBUSB_ERROR_NO_DEVICE); return false;
    case LIBUSB_TRANSFER_STALL:
      // A halted endpoint stays halted until the host clears it: clear it so
      // the next transfer can pass.
      libusb_clear_halt(p->dev->handle, ep);
      set_libusb_error(LIBUSB_ERROR_PIPE);
      return false;
    default: set_libusb_error(LIBUSB_ERROR_IO); return false;
  }
}

void LIBUSB_CALL on_transfer_done(libusb_transfer* t) { *static_cast<int*>(t->user_data) = 1; }

// Runs one transfer on endpoint ep and waits for it.
bool run_transfer(UsbPipe* p, uint8_t ep, uint8_t type, uint8_t* data, uint32_t size, uint32_t* done,
                  uint32_t timeout_ms) {
  *done = 0;
  int completed = 0;
  libusb_transfer* t = new_transfer(p, ep, type, data, size, timeout_ms, on_transfer_done, &completed);
  if (t == nullptr) return false;
  if (const uint32_t error = start(p, t); error != 0) {
    libusb_free_transfer(t);
    platform::set_last_error(error);
    return false;
  }
  wait_for(&completed, {t});
  return finish(p, t, done);
}

// A write whose completion starts the read of the reply at once, from
// libusb's event handling: both transfers then complete in one round of
// events instead of two, and the read still only starts once every byte of
// the write went out, as when the caller starts it.
struct Exchange {
  UsbPipe* read_pipe = nullptr;
  libusb_transfer* read = nullptr;
  uint32_t size = 0;         // the write's
  uint32_t read_error = 0;   // why the read did not start
  bool read_started = false;
  int completed = 0;
};

void LIBUSB_CALL on_exchange_read_done(libusb_transfer* t) { static_cast<Exchange*>(t->user_data)->completed = 1; }

void LIBUSB_CALL on_exchange_write_done(libusb_transfer* t) {
  auto* x = static_cast<Exchange*>(t->user_data);
  if (t->status == LIBUSB_TRANSFER_COMPLETED && static_cast<uint32_t>(t->actual_length) == x->size) {
    x->read_error = start(x->read_pipe, x->read);
    x->read_started = x->read_error == 0;
    if (x->read_started) return;  // its own completion ends the exchange
  }
  x->completed = 1;
}

bool usable(UsbPipe* p) {
  std::lock_guard<std::mutex> lock(p->mu);
  if (p->cancelled) {
    platform::set_last_error(platform::kErrorInvalidHandle);
    return false;
  }
  if (!p->has_pipe) {
    platform::set_last_error(kErrorInvalidFunction);
    return false;
  }
  return true;
}

}  // namespace

void release_libusb() {
  {
    std::lock_guard<std::mutex> lock(g_devices_mu);
    for (const auto& [path, dev] : open_devices()) {
      if (!dev.expired()) return;  // a board still open keeps the context
    }
    open_devices().clear();
  }
  std::lock_guard<std::mutex> lock(g_context_mu);
  if (g_context != nullptr) libusb_exit(g_context);
  g_context = nullptr;
  g_context_tried = false;
}

namespace {

// Boards in the order of their place on the buses (bus, then the port
// path), so the instance numbers do not depend on the order in which libusb
// learnt of the boards (it lists the newest first).
bool usb_enumerate(std::vector<DeviceEntry>& out) {
  libusb_context* ctx = context();
  if (ctx == nullptr) return true;  // no USB here: no real boards
  libusb_device** list = nullptr;
  const ssize_t n = libusb_get_device_list(ctx, &list);
  if (n < 0) return false;
  std::vector<std::pair<std::vector<int>, std::string>> boards;
  for (ssize_t i = 0; i < n; ++i) {
    if (!is_board(list[i])) continue;
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(list[i], ports, sizeof(ports));
    std::vector<int> place{libusb_get_bus_number(list[i])};
    place.insert(place.end(), ports, ports + (depth > 0 ? depth : 0));
    boards.emplace_back(std::move(place), location_of(list[i]));
  }
  libusb_free_device_list(list, 1);
  std::sort(boards.begin(), boards.end());
  for (const auto& board : boards)
    out.push_back(DeviceEntry{"usb:" + board.second, "usb\\vid_04d8&pid_0001\\" + board.second});
  return true;
}

BackendPipe* usb_open(const char* device_path, const char* suffix, PipeKind kind) {
  const bool has_pipe = suffix[0] != '\0';
  if (has_pipe && ::strcasecmp(suffix, kPipeSuffix) != 0) {
    platform::set_last_error(kErrorFileNotFound);
    return nullptr;
  }
  std::shared_ptr<SharedDevice> dev = open_device(device_path);
  if (!dev) return nullptr;
  if (has_pipe) {
    std::lock_guard<std::mutex> lock(dev->mu);
    bool& taken = dev->pipe_open[static_cast<int>(kind)];
    if (taken) {
      platform::set_last_error(kErrorSharingViolation);
      return nullptr;
    }
    if (!dev->claimed) {
      const int rc = libusb_claim_interface(dev->handle, kInterface);
      if (rc != 0) {
        set_libusb_error(rc);
        return nullptr;
      }
      dev->claimed = true;
    }
    taken = true;
  }
  auto* p = new UsbPipe;
  p->dev = std::move(dev);
  p->kind = kind;
  p->has_pipe = has_pipe;
  return p;
}

bool usb_write(BackendPipe* base, const uint8_t* data, uint32_t size, uint32_t* done, uint32_t timeout_ms) {
  UsbPipe* p = as_usb(base);
  *done = 0;
  if (!usable(p)) return false;
  // libusb only reads an OUT transfer's buffer.
  return run_transfer(p, kEndpointOut, LIBUSB_TRANSFER_TYPE_BULK, const_cast<uint8_t*>(data), size, done,
                      timeout_ms);
}

bool usb_read(BackendPipe* base, uint8_t* data, uint32_t size, uint32_t* done, uint32_t timeout_ms) {
  UsbPipe* p = as_usb(base);
  *done = 0;
  if (!usable(p)) return false;
  return run_transfer(p, kEndpointIn, LIBUSB_TRANSFER_TYPE_BULK, data, size, done, timeout_ms);
}

ExchangeResult usb_write_then_read(BackendPipe* write_base, const uint8_t* data, uint32_t size, uint32_t write_ms,
                                   BackendPipe* read_base, uint8_t* reply, uint32_t reply_size, uint32_t* got,
                                   uint32_t read_ms) {
  UsbPipe* w = as_usb(write_base);
  *got = 0;
  if (!usable(w)) return ExchangeResult::kWriteFailed;
  Exchange x;
  x.read_pipe = as_usb(read_base);
  x.size = size;
  x.read = new_transfer(x.read_pipe, kEndpointIn, LIBUSB_TRANSFER_TYPE_BULK, reply, reply_size, read_ms,
                        on_exchange_read_done, &x);
  if (x.read == nullptr) {
    // No transfer to chain: the two calls, the read failing as it would.
    uint32_t written = 0;
    if (!usb_write(write_base, data, size, &written, write_ms)) return ExchangeResult::kWriteFailed;
    if (written != size) return ExchangeResult::kWriteShort;
    return usb_read(read_base, reply, reply_size, got, read_ms) ? ExchangeResult::kDone : ExchangeResult::kReadFailed;
  }
  libusb_transfer* write = new_transfer(w, kEndpointOut, LIBUSB_TRANSFER_TYPE_BULK, const_cast<uint8_t*>(data), size,
                                        write_ms, on_exchange_write_done, &x);
  const uint32_t write_error = write == nullptr ? platform::kErrorGenFailure : start(w, write);
  if (write_error != 0) {
    if (write != nullptr) libusb_free_transfer(write);
    libusb_free_transfer(x.read);
    platform::set_last_error(write_error);
    return ExchangeResult::kWriteFailed;
  }
  wait_for(&x.completed, {write, x.read});
  uint32_t written = 0;
  const bool wrote = finish(w, write, &written);
  if (!x.read_started) {
    libusb_free_transfer(x.read);
    if (!wrote) return ExchangeResult::kWriteFailed;
    if (written != size) return ExchangeResult::kWriteShort;
    platform::set_last_error(x.read_error);
    return ExchangeResult::kReadFailed;
  }
  return finish(x.read_pipe, x.read, got) ? ExchangeResult::kDone : ExchangeResult::kReadFailed;
}

bool usb_control(BackendPipe* base, uint32_t code, const uint8_t* in, uint32_t in_size, uint8_t* out,
                 uint32_t out_size, uint32_t* returned, uint32_t timeout_ms) {
  UsbPipe* p = as_usb(base);
  *returned = 0;
  {
    std::lock_guard<std::mutex> lock(p->mu);
    if (p->cancelled) {
      platform::set_last_error(platform::kErrorInvalidHandle);
      return false;
    }
  }
  libusb_device_handle* h = p->dev->handle;
  switch (code) {
    case kIoctlGetDescriptor: {
      if (in_size < 4) {
        platform::set_last_error(platform::kErrorGenFailure);
        return false;
      }
      const uint16_t value = static_cast<uint16_t>(in[0] << 8 | in[1]);
      const uint16_t lang = static_cast<uint16_t>(in[2] | in[3] << 8);
      const uint16_t len = out_size > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(out_size);
      const int rc = libusb_control_transfer(h, LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD |
                                                    LIBUSB_RECIPIENT_DEVICE,
                                             LIBUSB_REQUEST_GET_DESCRIPTOR, value, lang, out, len,
                                             libusb_timeout(timeout_ms));
      if (rc < 0) {
        set_libusb_error(rc);
        return false;
      }
      *returned = static_cast<uint32_t>(rc);
      return true;
    }
    case kIoctlSetConfiguration: {
      if (in_size < 1) {
        platform::set_last_error(platform::kErrorGenFailure);
        return false;
      }
      const int rc = libusb_set_configuration(h, in[0]);
      if (rc != 0) {
        set_libusb_error(rc);
        return false;
      }
      return true;
    }
    case kIoctlInterruptRead:
      if (!p->has_pipe) {
        platform::set_last_error(kErrorInvalidFunction);
        return false;
      }
      return run_transfer(p, kEndpointIn, LIBUSB_TRANSFER_TYPE_INTERRUPT, out, out_size, returned, timeout_ms);
    default:
      platform::set_last_error(kErrorInvalidFunction);
      return false;
  }
}

void usb_cancel(BackendPipe* base) {
  UsbPipe* p = as_usb(base);
  std::lock_guard<std::mutex> lock(p->mu);
  p->cancelled = true;
  for (libusb_transfer* t : p->running) libusb_cancel_transfer(t);
}

void usb_close(BackendPipe* base) {
  UsbPipe* p = as_usb(base);
  if (p->has_pipe) {
    std::lock_guard<std::mutex> lock(p->dev->mu);
    p->dev->pipe_open[static_cast<int>(p->kind)] = false;
  }
  {
    // The registry lock makes the last release and a new open of the same
    // board take turns.
    std::lock_guard<std::mutex> lock(g_devices_mu);
    p->dev.reset();
  }
  delete p;
}

const UsbDriver kLibusbDriver = {
    "libusb", usb_enumerate, usb_open, usb_write, usb_read, usb_control, usb_cancel, usb_close, usb_write_then_read,
};

}  // namespace

const UsbDriver& libusb_driver() { return kLibusbDriver; }

}  // namespace crvn::usb
