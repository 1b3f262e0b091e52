// The whole-file reader of the windows: stat before open, a non-blocking
// open checked again with fstat, then reads to the end of the file (never
// trusting the size a file system reports: files in /proc say 0).
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace crvn::platform {
namespace {

FileReadState Fail(FileReadState state, int error, int* err) {
  if (err) *err = error;
  return state;
}

FileReadState NotRegular(mode_t mode, int* err) {
  return Fail(FileReadState::kNotRegular, S_ISDIR(mode) ? EISDIR : EINVAL, err);
}

}  // namespace

FileReadState ReadRegularFile(const std::string& path, size_t max_bytes, std::string* out, int* err) {
  // The name first: a device is not even opened (opening one may act).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    return Fail(e == ENOENT || e == ENOTDIR ? FileReadState::kMissing : FileReadState::kUnreadable, e, err);
  }
  if (!S_ISREG(st.st_mode)) return NotRegular(st.st_mode, err);
  // The name may lead elsewhere by now: what is opened is looked at again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    return Fail(e == ENOENT || e == ENOTDIR ? FileReadState::kMissing : FileReadState::kUnreadable, e, err);
  }
  FileReadState state = FileReadState::kRead;
  int error = 0;
  std::string data;
  if (::fstat(fd, &st) != 0) {
    state = FileReadState::kUnreadable;
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    state = NotRegular(st.st_mode, &error);
  } else if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    state = FileReadState::kTooLarge;
    error = EFBIG;
  } else {
    data.reserve(static_cast<size_t>(st.st_size));
  }
  // O_NONBLOCK stays on: a regular file ignores it, and a file of /proc
  // that would wait for data (kmsg) answers EAGAIN instead.
  char buffer[65536];
  while (state == FileReadState::kRead) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      state = FileReadState::kUnreadable;
      error = errno;
      break;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > max_bytes) {
      state = FileReadState::kTooLarge;
      error = EFBIG;
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (state != FileReadState::kRead) return Fail(state, error, err);
  *out = std::move(data);
  return state;
}

}  // namespace crvn::platform
