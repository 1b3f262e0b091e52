// File and folder helpers of the download program.
#include "wshttp/ws_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_access.h"
#include "platform/known_folders.h"

const char kMakerFolderName[] = "Vantorel";

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The files this process holds through a WsTargetLock.
std::mutex g_heldMutex;
// flock locks on separate opens of one file conflict even within one process, so a file listed
// here is reopened without a lock, which would otherwise fail against this process's own hold.
std::vector<FileId> g_held;

bool IdOf(int fd, FileId* id) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  *id = FileId(info.st_dev, info.st_ino);
  return true;
}

bool HeldHere(const FileId& id) {
  std::lock_guard<std::mutex> lock(g_heldMutex);
  return std::find(g_held.begin(), g_held.end(), id) != g_held.end();
}

// Keeps the errno of the failed step across close, for callers that read it.
int Fail(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

bool FileExists(const WsString& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

int OpenExclusiveForWriting(const WsString& path, int flags, bool truncate) {
  const int fd = dl::platform::open_regular_file(path, flags | O_CREAT, 0666);
  if (fd < 0) return -1;
  FileId id;
  if (!IdOf(fd, &id)) return Fail(fd);
  // Truncated only once the lock is ours, so a busy file keeps its bytes.
  if (!HeldHere(id) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return Fail(fd);
  if (truncate && ::ftruncate(fd, 0) != 0) return Fail(fd);
  return fd;
}

bool RemoveFile(const WsString& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

WsString GetLocalAppDataFolder(bool withMakerFolder) {
  WsString folder(dl::platform::local_app_data_folder());
  // An unknown folder stays empty rather than becoming a path made of the maker folder name alone.
  if (folder.empty()) return folder;
  if (withMakerFolder) folder += WsString("/") + kMakerFolderName;
  return folder;
}

WsTargetLock::~WsTargetLock() { Release(); }

bool WsTargetLock::Acquire(const WsString& path, bool truncate) {
  Release();
  const int fd = OpenExclusiveForWriting(path, O_RDWR, truncate);
  if (fd < 0) return false;
  FileId id;
  if (!IdOf(fd, &id)) {
    Fail(fd);
    return false;
  }
  fd_ = fd;
  std::lock_guard<std::mutex> lock(g_heldMutex);
  // Each acquisition adds one entry and Release erases one match, so a file held twice stays
  // listed until both holds are released.
  g_held.push_back(id);
  return true;
}

void WsTargetLock::Release() {
  if (fd_ < 0) return;
  FileId id;
  // The entry is removed before close, while fstat can still identify the descriptor's file.
  if (IdOf(fd_, &id)) {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    const auto it = std::find(g_held.begin(), g_held.end(), id);
    if (it != g_held.end()) g_held.erase(it);
  }
  ::close(fd_);  // closing releases the lock
  fd_ = -1;
}
