// The one way the library opens a file by name: looked at by name, opened
// without waiting, looked at again by descriptor.
#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace crvn::platform {
namespace {

OpenState Fail(OpenState state, int error, int* err) {
  if (err) *err = error;
  return state;
}

OpenState FailOnErrno(int error, int* err) {
  return Fail(error == ENOENT || error == ENOTDIR ? OpenState::kMissing : OpenState::kFailed, error, err);
}

OpenState NotRegular(mode_t mode, int* err) { return Fail(OpenState::kNotRegular, S_ISDIR(mode) ? EISDIR : EINVAL, err); }

}  // namespace

OpenState OpenRegularFile(const std::string& path, int flags, mode_t mode, int* fd, int* err) {
  *fd = -1;
  // The name first: a device is not even opened (opening one may act). A
  // missing name is left to the open, which may create it.
  struct stat st {};
  const bool follow = (flags & O_NOFOLLOW) == 0;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0) {
    if (!S_ISREG(st.st_mode)) return NotRegular(st.st_mode, err);
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    return FailOnErrno(errno, err);
  }
  int f;
  do {
    f = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  } while (f < 0 && errno == EINTR);
  if (f < 0) {
    // ENXIO: a FIFO made at the name meanwhile, with nobody reading it.
    const int e = errno;
    return e == ENXIO ? Fail(OpenState::kNotRegular, EINVAL, err) : FailOnErrno(e, err);
  }
  if (::fstat(f, &st) != 0) {
    const int e = errno;
    ::close(f);
    return Fail(OpenState::kFailed, e, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(f);
    return NotRegular(st.st_mode, err);
  }
  *fd = f;
  return OpenState::kOpen;
}

}  // namespace crvn::platform
