// The transport's handle table. A handle is a pointer-sized number that is
// never reused, so a stale or made-up handle is refused with error 6 instead
// of reaching freed memory. Closing a handle wakes the calls still running
// on it; the pipe itself is freed when the last of them returns.
#pragma once
#include <memory>

#include "core/usb/usb_driver.h"

namespace crvn::usb {

class OpenPipe {
 public:
  OpenPipe(const UsbDriver* driver, BackendPipe* pipe, PipeKind kind)
      : driver_(driver), pipe_(pipe), kind_(kind) {}
  ~OpenPipe() { driver_->close(pipe_); }
  OpenPipe(const OpenPipe&) = delete;
  OpenPipe& operator=(const OpenPipe&) = delete;

  const UsbDriver& driver() const { return *driver_; }
  BackendPipe* pipe() const { return pipe_; }
  PipeKind kind() const { return kind_; }

 private:
  const UsbDriver* driver_;
  BackendPipe* pipe_;
  PipeKind kind_;
};

using PipeRef = std::shared_ptr<OpenPipe>;

// Adds an open pipe; returns its handle (never null, never all bits set).
void* add_handle(PipeRef pipe);
// The pipe of handle, or null with the last error 6.
PipeRef find_handle(void* handle);
// The pipes of two handles, under one lock of the table: true when both are
// open. Leaves the last error alone.
bool find_handle_pair(void* a, void* b, PipeRef* pipe_a, PipeRef* pipe_b);
// Removes handle and cancels its pipe. False (last error 6) for an unknown handle.
bool remove_handle(void* handle);

}  // namespace crvn::usb
