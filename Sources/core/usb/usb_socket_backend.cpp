// The emulated-board back-end: every socket named "*.sock" in the folder of
// CRVN2_DEVICE_DIR is one board. Its device path is the socket's path; a
// pipe is one connection opened with "W0" or "R0", and every control
// request runs on a fresh "C0" connection that closes with its answer, so an
// interrupt read that times out leaves nothing pending on the board.
#include <dirent.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/usb/usb_driver.h"
#include "core/usb/usb_socket_io.h"
#include "platform/last_error.h"

namespace crvn::usb {

namespace {

struct SocketPipe final : BackendPipe {
  std::string path;         // the board's socket
  PipeKind kind = PipeKind::Write;
  int fd = -1;              // the pipe's connection; -1 for a control-only handle
  int wake_fd = -1;         // eventfd that cancel() fires
  uint32_t recv_timeout = sock::kNoTimeoutSet;  // the read pipe's SO_RCVTIMEO, last set
  std::atomic<bool> cancelled{false};
};

SocketPipe* as_socket(BackendPipe* p) { return static_cast<SocketPipe*>(p); }

using sock::Deadline;
using sock::IoStatus;

constexpr const char kSockExt[] = ".sock";
constexpr size_t kSockExtLen = sizeof(kSockExt) - 1;
// Control answers larger than this are cut (descriptors are far smaller).
constexpr uint32_t kMaxControlAnswer = 65536;

bool ends_with_sock(const char* name) {
  const size_t n = std::strlen(name);
  return n > kSockExtLen && std::memcmp(name + n - kSockExtLen, kSockExt, kSockExtLen) == 0;
}

std::string device_folder() {
  const char* dir = std::getenv("CRVN2_DEVICE_DIR");
  std::string d = dir != nullptr ? dir : "";
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

bool socket_enumerate(std::vector<DeviceEntry>& out) {
  const std::string dir = device_folder();
  if (dir.empty()) return true;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (!ends_with_sock(e->d_name)) continue;
    struct stat st{};
    const std::string path = dir + "/" + e->d_name;
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());  // std::string orders by unsigned bytes
  for (const auto& name : names) {
    std::string instance = "usb\\vid_04d8&pid_0001\\" + name.substr(0, name.size() - kSockExtLen);
    for (char& c : instance) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    out.push_back(DeviceEntry{dir + "/" + name, std::move(instance)});
  }
  return true;
}

BackendPipe* socket_open(const char* device_path, const char* suffix, PipeKind kind) {
  const bool has_pipe = suffix[0] != '\0';
  if (has_pipe && ::strcasecmp(suffix, kPipeSuffix) != 0) {
    platform::set_last_error(kErrorFileNotFound);  // the board has endpoint 1 only
    return nullptr;
  }
  auto* p = new (std::nothrow) SocketPipe;
  if (p == nullptr) {
    platform::set_last_error(platform::kErrorGenFailure);
    return nullptr;
  }
  p->path = device_path;
  p->kind = kind;
  p->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (p->wake_fd < 0) {
    delete p;
    platform::set_last_error(platform::kErrorGenFailure);
    return nullptr;
  }
  IoStatus st = IoStatus::Ok;
  if (has_pipe) {
    st = sock::connect_channel(p->path, kind == PipeKind::Write ? "W0" : "R0",
                               Deadline::after_ms(kControlTimeoutMs), -1, &p->fd);
    // Reads wait in recv itself, bounded by the socket's time-out: one
    // system call a read.
    if (st == IoStatus::Ok && kind == PipeKind::Read && !sock::make_receives_blocking(p->fd)) {
      ::close(p->fd);
      p->fd = -1;
      st = IoStatus::Failed;
    }
  } else {
    // A control-only handle still needs a board behind the path.
    struct stat s{};
    if (::stat(device_path, &s) != 0 || !S_ISSOCK(s.st_mode)) st = IoStatus::Gone;
  }
  if (st != IoStatus::Ok) {
    ::close(p->wake_fd);
    delete p;
    platform::set_last_error(st == IoStatus::Gone      ? kErrorFileNotFound
                             : st == IoStatus::Failed  ? kErrorSharingViolation
                                                       : platform::kErrorTimeout);
    return nullptr;
  }
  return p;
}

// Shared start of write and read: a pipe that was cancelled or has no
// connection cannot move data.
bool pipe_usable(SocketPipe* p) {
  if (p->cancelled.load()) {
    platform::set_last_error(platform::kErrorInvalidHandle);
    return false;
  }
  if (p->fd < 0) {
    platform::set_last_error(kErrorInvalidFunction);
    return false;
  }
  return true;
}

bool finish(IoStatus st) {
  sock::set_error(st);
  return st == IoStatus::Ok;
}

bool socket_write(BackendPipe* base, const uint8_t* data, uint32_t size, uint32_t* done,
                  uint32_t timeout_ms) {
  SocketPipe* p = as_socket(base);
  *done = 0;
  if (!pipe_usable(p)) return false;
  const IoStatus st = sock::send_within(p->fd, data, size, timeout_ms, p->wake_fd);
  if (st == IoStatus::Ok) *done = size;
  return finish(st);
}

bool socket_read(BackendPipe* base, uint8_t* data, uint32_t size, uint32_t* done, uint32_t timeout_ms) {
  SocketPipe* p = as_socket(base);
  *done = 0;
  if (!pipe_usable(p)) return false;
  size_t got = 0;
  IoStatus st = sock::recv_blocking(p->fd, data, size, &got, timeout_ms, &p->recv_timeout);
  // cancel() shuts the connection down, which ends the wait.
  if (p->cancelled.load()) st = IoStatus::Woken;
  if (st == IoStatus::Ok) *done = static_cast<uint32_t>(got);
  return finish(st);
}

// The transaction's write and read in one back-end call: the same steps,
// results and last errors as write followed by read, without the second
// trip through the transport exports and their handle look-ups.
ExchangeResult socket_write_then_read(BackendPipe* write_pipe, const uint8_t* data, uint32_t size,
                                      uint32_t write_ms, BackendPipe* read_pipe, uint8_t* reply,
                                      uint32_t reply_size, uint32_t* got, uint32_t read_ms) {
  *got = 0;
  uint32_t written = 0;
  if (!socket_write(write_pipe, data, size, &written, write_ms)) return ExchangeResult::kWriteFailed;
  if (written != size) return ExchangeResult::kWriteShort;
  if (!socket_read(read_pipe, reply, reply_size, got, read_ms)) return ExchangeResult::kReadFailed;
  return ExchangeResult::kDone;
}

bool socket_control(BackendPipe* base, uint32_t code, const uint8_t* in, uint32_t in_size, uint8_t* out,
                    uint32_t out_size, uint32_t* returned, uint32_t timeout_ms) {
  SocketPipe* p = as_socket(base);
  *returned = 0;
  if (p->cancelled.load()) {
    platform::set_last_error(platform::kErrorInvalidHandle);
    return false;
  }
  const Deadline deadline = Deadline::after_ms(timeout_ms);
  int fd = -1;
  IoStatus st = sock::connect_channel(p->path, "C0", deadline, p->wake_fd, &fd);
  if (st == IoStatus::Failed) st = IoStatus::Gone;  // a board that refuses control is not there
  if (st != IoStatus::Ok) return finish(st);

  std::vector<uint8_t> request(4 + static_cast<size_t>(in_size));
  for (int i = 0; i < 4; ++i) request[i] = static_cast<uint8_t>(code >> (8 * i));
  if (in_size != 0) std::memcpy(request.data() + 4, in, in_size);
  st = sock::send_message(fd, request.data(), request.size(), deadline, p->wake_fd);

  std::vector<uint8_t> answer(1 + static_cast<size_t>(std::min(out_size, kMaxControlAnswer)));
  size_t got = 0;
  if (st == IoStatus::Ok) st = sock::recv_message(fd, answer.data(), answer.size(), &got, deadline, p->wake_fd);
  ::close(fd);
  if (st != IoStatus::Ok) return finish(st);
  if (got == 0 || answer[0] != 1) {
    platform::set_last_error(platform::kErrorGenFailure);
    return false;
  }
  const size_t n = got - 1;
  if (n != 0) std::memcpy(out, answer.data() + 1, n);
  *returned = static_cast<uint32_t>(n);
  return true;
}

void socket_cancel(BackendPipe* base) {
  SocketPipe* p = as_socket(base);
  p->cancelled.store(true);
  // Ends a read blocked in recv; the wake descriptor ends the other waits.
  if (p->fd >= 0) ::shutdown(p->fd, SHUT_RDWR);
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(p->wake_fd, &one, sizeof(one));
}

void socket_close(BackendPipe* base) {
  SocketPipe* p = as_socket(base);
  if (p->fd >= 0) ::close(p->fd);
  ::close(p->wake_fd);
  delete p;
}

const UsbDriver kSocketDriver = {
    "socket", socket_enumerate, socket_open, socket_write, socket_read,
    socket_control, socket_cancel, socket_close, socket_write_then_read,
};

}  // namespace

const UsbDriver& socket_driver() { return kSocketDriver; }

}  // namespace crvn::usb
