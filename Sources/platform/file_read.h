// Reading a whole file the way every window reads the files a user names:
// only a regular file is read. A FIFO, a socket or a device would hold the
// reading thread (the windows' UI thread) in open() or read() for as long
// as nobody writes, and a file in /proc may block in read(): the name is
// looked at first without opening it, the file is then opened without
// blocking and looked at again through its descriptor, and a read that
// would wait counts as a failure.
#pragma once
#include <cstddef>
#include <string>

namespace crvn::platform {

enum class FileReadState {
  kRead,        // *out holds the whole file
  kMissing,     // no such file (or a folder on the way is missing)
  kNotRegular,  // a folder, FIFO, socket or device: never opened or read
  kTooLarge,    // more than max_bytes
  kUnreadable,  // no permission, an I/O error or a read that would wait
};

// Reads the file at path (symbolic links followed) into *out when it is a
// regular file of at most max_bytes. *out is left as it was on any other
// result; *err (when given) gets the errno value that describes the
// failure: EISDIR for a folder, EINVAL for another file that is no regular
// file, EFBIG for a file too large.
FileReadState ReadRegularFile(const std::string& path, size_t max_bytes, std::string* out, int* err = nullptr);

}  // namespace crvn::platform
