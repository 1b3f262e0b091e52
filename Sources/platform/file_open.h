// Opening a file that must be a regular file, without ever waiting in the
// open: every file the library opens by name (settings, scripts, the trace
// file, the windows' files, lock files) goes through here. A FIFO with
// nobody at its other end, a terminal or another device at the name would
// hold the opening thread in open() for good, or act on being opened; a
// name that leads to anything but a regular file is looked at first
// without opening it, the open itself does not wait (O_NONBLOCK, which also
// answers a regular file under another process's lease at once), and what
// was opened is looked at again through its descriptor, since the name may
// lead elsewhere by then.
#pragma once
#include <sys/types.h>

#include <string>

namespace crvn::platform {

enum class OpenState {
  kOpen,        // *fd is a regular file
  kMissing,     // no such file (or a folder on the way is missing), not created
  kNotRegular,  // a folder, FIFO, socket or device: refused, never read or written
  kFailed,      // no permission, an I/O error, no room, or a lease held elsewhere
};

// Opens path with flags (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT,
// O_APPEND, O_NOFOLLOW as the caller needs; O_NONBLOCK, O_NOCTTY and
// O_CLOEXEC are always added) and mode for a file it creates. On kOpen *fd
// is the descriptor, still O_NONBLOCK (a regular file ignores the flag for
// reads and writes). On any other result *fd is -1, nothing is left open,
// and *err (when given) gets the errno value that describes the failure:
// EISDIR for a folder, EINVAL for another file that is no regular file.
OpenState OpenRegularFile(const std::string& path, int flags, mode_t mode, int* fd, int* err = nullptr);

}  // namespace crvn::platform
