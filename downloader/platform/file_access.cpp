// Opening without waiting, link resolution and whole-file replacement.
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace dl::platform {
namespace {

// EINTR retries the write; a write that takes zero bytes fails as EIO so the loop cannot spin.
bool write_all(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Closes fd and fails with error.
int refuse(int fd, int error) {
  ::close(fd);
  // Set after close, which may itself change errno.
  errno = error;
  return -1;
}

// A temporary file beside target, created by this call alone (O_EXCL,
// never through a link); -1 with errno set.
int create_temporary(const std::string& target, bool sole_writer, std::string* temp) {
  static std::atomic<unsigned> counter{0};
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (sole_writer) {
    // Left by a writer that died, or put there by someone else: a FIFO or
    // a link there must neither block this open nor lead the bytes away.
    *temp = target + ".tmp";
    // Anything already at the name is removed first; should something appear there again, O_EXCL
    // and O_NOFOLLOW make the open fail instead of following it.
    if (::unlink(temp->c_str()) != 0 && errno != ENOENT) return -1;
    return ::open(temp->c_str(), flags, 0600);
  }
  // Up to 16 names: EEXIST moves on to the next counter value, any other error returns at once,
  // and after the last try errno is still EEXIST.
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temp = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    const int fd = ::open(temp->c_str(), flags, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

int open_regular_file(const std::string& path, int flags, mode_t mode) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; O_NOCTTY keeps a terminal device from becoming
  // the controlling terminal.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return refuse(fd, errno);
  if (!S_ISREG(info.st_mode)) return refuse(fd, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  const int status = ::fcntl(fd, F_GETFL);
  // Cleared again so later reads and writes on the regular file block as usual.
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return refuse(fd, errno);
  return fd;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string replaced_path(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    // A link's st_size is its target's length; 0 gets a 256-byte buffer. The extra byte shows
    // truncation: n equal to the buffer size means the link changed since lstat, and path is
    // returned.
    std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
    const std::string link(target.data(), static_cast<size_t>(n));
    // A relative target is taken against the link's own folder: /a/b pointing at c gives /a/c.
    at = link.front() == '/' ? link : folder_of(at) + "/" + link;
  }
  return path;
}

bool replace_file_contents(const std::string& path, std::string_view text, mode_t mode, bool sole_writer,
                           void (*hook)(int)) {
  const std::string target = replaced_path(path);
  struct stat old {};
  // Follows links, but target has already been resolved by replaced_path.
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  std::string temp;
  const int fd = create_temporary(target, sole_writer, &temp);
  if (fd < 0) return false;
  // The split exists for hook(1): 5 bytes are written as 2, then 3.
  const size_t half = text.size() / 2;
  bool ok = write_all(fd, text.substr(0, half));
  if (ok && hook) hook(1);
  // & 07777 keeps the special bits as well as the permission bits of the file being replaced.
  ok = ok && write_all(fd, text.substr(half)) && ::fchmod(fd, existed ? old.st_mode & 07777 : mode) == 0 &&
       ::fsync(fd) == 0;
  // errno is saved now because close may overwrite it.
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && hook) hook(2);
  // The rename comes only after fsync and close succeed, so the target holds either the old or the
  // new contents whole.
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = failure;
    return false;
  }
  // The folder is flushed so the rename itself survives a crash; a failure here is ignored and the
  // call still returns true.
  const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace dl::platform
