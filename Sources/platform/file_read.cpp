// The whole-file reader of the windows: the file opened as every file is
// (OpenRegularFile), then read to its end (never trusting the size a file
// system reports: files in /proc say 0).
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/file_open.h"

namespace crvn::platform {
namespace {

FileReadState Fail(FileReadState state, int error, int* err) {
  if (err) *err = error;
  return state;
}

FileReadState StateOf(OpenState state) {
  switch (state) {
    case OpenState::kOpen: return FileReadState::kRead;
    case OpenState::kMissing: return FileReadState::kMissing;
    case OpenState::kNotRegular: return FileReadState::kNotRegular;
    case OpenState::kFailed: break;
  }
  return FileReadState::kUnreadable;
}

}  // namespace

FileReadState ReadRegularFile(const std::string& path, size_t max_bytes, std::string* out, int* err) {
  int fd = -1;
  int error = 0;
  FileReadState state = StateOf(OpenRegularFile(path, O_RDONLY, 0, &fd, &error));
  if (state != FileReadState::kRead) return Fail(state, error, err);
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    state = FileReadState::kUnreadable;
    error = errno;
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
