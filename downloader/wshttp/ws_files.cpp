// File and folder helpers of the download program.
#include "wshttp/ws_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/known_folders.h"

const char kMakerFolderName[] = "Vantorel";

bool FileExists(const WsString& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

int OpenExclusiveForWriting(const WsString& path, int flags, bool truncate) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  // Truncated only once the lock is ours, so a busy file keeps its bytes.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (truncate && ::ftruncate(fd, 0) != 0)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool RemoveFile(const WsString& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

WsString GetLocalAppDataFolder(bool withMakerFolder) {
  WsString folder(dl::platform::local_app_data_folder());
  if (folder.empty()) return folder;
  if (withMakerFolder) folder += WsString("/") + kMakerFolderName;
  return folder;
}
