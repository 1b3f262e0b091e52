// Whole-file replacement: link resolution, the target's write protection,
// a temporary file of its own beside the target (O_EXCL, so two writers
// never share one), the old file's owner, group and mode, fsync of the file
// and of its folder, rename.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/process_tag.h"

namespace crvn::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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

// Whether the user let the existing file at target be written: the kernel's
// answer for the effective user (ACLs, read-only mounts and immutable files
// included), and, for root, whom the mode bits never stop there, at least
// one write bit in the mode.
bool MayWrite(const std::string& target, const struct stat& st, int* err) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    *err = errno;
    return false;
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    *err = EACCES;
    return false;
  }
  return true;
}

// The rename is durable once the folder's entry is on disk; a folder that
// cannot be opened or synced (some file systems) does not fail the write.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives the fresh file at fd the owner, group and permission bits of the
// file it replaces. The owner first: a change of owner clears the set-id
// bits, which the mode then puts back. Only an owner that differs is
// changed, so a user replacing a file of their own never needs a right
// they lack; one who may not give the file its owner (another user's file,
// a group the user is not in) fails here with EPERM, before anything was
// replaced.
bool TakeOverIdentity(int fd, const struct stat& old) {
  struct stat fresh {};
  if (::fstat(fd, &fresh) != 0) return false;
  if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

std::string ReplacedPath(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
    const std::string link(target.data(), static_cast<size_t>(n));
    at = link.front() == '/' ? link : FolderOf(at) + "/" + link;
  }
  return path;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, int* err) {
  static std::atomic<unsigned> counter{0};
  const std::string target = ReplacedPath(path);
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    if (err) *err = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  int refused = 0;
  if (existed && !MayWrite(target, old, &refused)) {
    if (err) *err = refused;
    return false;
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = target + ".tmp." + process_tag() + "." + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (err) *err = errno;
    return false;
  }
  bool ok = WriteAll(fd, bytes) && (!existed || TakeOverIdentity(fd, old)) && ::fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    if (err) *err = failure;
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

}  // namespace crvn::platform
