// The board's USB pipe driver, as a table of operations. Each back-end
// (libusb for real boards, Unix sockets for emulated boards, and a null
// back-end that stands for "no board") fills one UsbDriver; the transport
// exports check their arguments, pick the back-end of the device and make
// one call. Back-ends map their OS errors to the last-error values of
// platform/last_error.h where the error happens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace crvn::usb {

// The board: vendor 0x04D8, product 0x0001, bulk endpoint 1.
constexpr uint16_t kVendorId = 0x04D8;
constexpr uint16_t kProductId = 0x0001;
constexpr uint8_t kEndpointOut = 0x01;
constexpr uint8_t kEndpointIn = 0x81;
// The one pipe suffix the board knows (compared without regard to case).
constexpr const char* kPipeSuffix = "\\MCHP_EP1";

// A device path plus its pipe suffix must fit this, terminating zero included.
constexpr size_t kMaxPathBytes = 260;
// An instance string longer than this cannot be matched.
constexpr size_t kMaxInstanceBytes = 255;

// I/O control codes of the driver.
constexpr uint32_t kIoctlGetDescriptor = 0x226004;     // in: 4-byte request; out: descriptor
constexpr uint32_t kIoctlSetConfiguration = 0x22A00C;  // in: byte 0 the value; out: discarded
constexpr uint32_t kIoctlInterruptRead = 0x226018;     // in: none; out: the interrupt data

// A time-out of this value waits without limit.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
// Bound for the descriptor and configuration requests, which take no time-out
// from the caller: a board that never answers must not hang the host.
constexpr uint32_t kControlTimeoutMs = 5000;

// Windows error values that only the transport sets (the shared ones live in
// platform/last_error.h).
constexpr uint32_t kErrorInvalidFunction = 1;  // a transfer on a handle without a pipe
constexpr uint32_t kErrorFileNotFound = 2;     // no such device or pipe
constexpr uint32_t kErrorAccessDenied = 5;     // a read on a write pipe, or the reverse
constexpr uint32_t kErrorSharingViolation = 32;  // the pipe is already open

// Which way a pipe moves data: the values of _MPUSBOpen's direction.
enum class PipeKind : uint32_t { Write = 0, Read = 1 };

// One present device interface of a back-end.
struct DeviceEntry {
  std::string path;      // what a pipe suffix is appended to
  std::string instance;  // "usb\vid_04d8&pid_0001\..." in lower case
};

// A back-end's open pipe: each back-end derives its own pipe record from
// this empty base (in its own file) and casts back in its operations.
struct BackendPipe {};

// How a write followed by the read of its reply ended: the step that
// failed (with the last error it set), a write that moved fewer bytes than
// asked (no read was made), or both done.
enum class ExchangeResult { kWriteFailed, kWriteShort, kReadFailed, kDone };

// Every operation may be called from any thread at the same time, on
// different pipes or the same pipe. Operations that fail set the calling
// thread's last error (crvn::platform::set_last_error) and return false;
// they never throw.
struct UsbDriver {
  const char* name;

  // Appends the back-end's present devices in a stable order (the order of
  // the device instances). Returns false when the device list itself cannot
  // be obtained; "no devices" is true with nothing appended.
  bool (*enumerate)(std::vector<DeviceEntry>& out);

  // Opens a pipe of the device at device_path (from enumerate). suffix is
  // the pipe suffix, "" for a handle that only sends control requests; the
  // caller has checked that path plus suffix fits kMaxPathBytes. Returns
  // null with the last error set when the device is gone (kErrorFileNotFound),
  // the pipe is already open (kErrorSharingViolation) or the board refused.
  BackendPipe* (*open)(const char* device_path, const char* suffix, PipeKind kind);

  // Moves size bytes within timeout_ms (kWaitForever: no limit). *done is
  // the count moved (a read may return fewer bytes than asked: one read
  // returns one board message). On time-out nothing is left running on the
  // pipe, the last error is kErrorTimeout and *done is 0. A board that went
  // away gives kErrorInvalidHandle. The caller guarantees a valid buffer.
  bool (*write)(BackendPipe* pipe, const uint8_t* data, uint32_t size, uint32_t* done,
                uint32_t timeout_ms);
  bool (*read)(BackendPipe* pipe, uint8_t* data, uint32_t size, uint32_t* done,
               uint32_t timeout_ms);

  // Sends one I/O control request (kIoctl*) with its input and fills at most
  // out_size bytes of output; *returned is the output count. The board's
  // refusal gives kErrorGenFailure, an unknown code kErrorInvalidFunction.
  bool (*control)(BackendPipe* pipe, uint32_t code, const uint8_t* in, uint32_t in_size,
                  uint8_t* out, uint32_t out_size, uint32_t* returned, uint32_t timeout_ms);

  // Wakes every call blocked on pipe and makes later calls fail with
  // kErrorInvalidHandle. Called once, when the handle is closed, while other
  // threads may still be inside write/read/control on it.
  void (*cancel)(BackendPipe* pipe);

  // Frees the pipe. Called once, after cancel, when no call on it is running
  // and none will start.
  void (*close)(BackendPipe* pipe);

  // Optional (null: write, then read). Writes size bytes on write_pipe and,
  // only once every byte went out, reads one message of at most reply_size
  // bytes on read_pipe (a read pipe of the same back-end), exactly as write
  // followed by read: the same time-outs (the read's counts from the end of
  // the write), results and last errors. A back-end implements it when it
  // can start the read from the write's completion for less than two calls.
  ExchangeResult (*write_then_read)(BackendPipe* write_pipe, const uint8_t* data, uint32_t size,
                                    uint32_t write_ms, BackendPipe* read_pipe, uint8_t* reply,
                                    uint32_t reply_size, uint32_t* got, uint32_t read_ms);
};

// The back-ends.
const UsbDriver& libusb_driver();
// At unload, once the board is disconnected: ends the libusb context (its
// event thread and descriptors); the next use makes a new one. Nothing
// happens while a board is still open.
void release_libusb();
const UsbDriver& socket_driver();  // boards in the folder named by CRVN2_DEVICE_DIR
const UsbDriver& null_driver();    // no devices; every call fails with kErrorInvalidHandle

// The back-end for real boards: libusb unless a test installed another one
// (null restores libusb). Tests install null_driver() so that a board that
// happens to be plugged in does not change their device numbering.
const UsbDriver& real_board_driver();
void set_real_board_driver(const UsbDriver* driver);

}  // namespace crvn::usb
