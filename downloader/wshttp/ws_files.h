// File and folder helpers of the download program.
#pragma once

#include "wshttp/ws_string.h"

// True when the path's attributes can be read (a file or a folder).
bool FileExists(const WsString& path);
// Opens path (created when missing, mode 0666 before the umask) with flags
// (O_WRONLY or O_RDWR, optionally O_APPEND) without waiting, refuses it
// unless it is a regular file (a FIFO, a device or a folder: -1, errno
// EINVAL, EISDIR or ENXIO), and takes an exclusive lock on it that lasts
// as long as the descriptor stays open: while one writer holds the file,
// another one's open fails (-1, errno EWOULDBLOCK) and the file is left
// untouched. A file this process holds through a WsTargetLock is its own:
// it opens without a lock of its own. With truncate the file is emptied
// once it is locked. The descriptor, or -1.
int OpenExclusiveForWriting(const WsString& path, int flags, bool truncate);
// Deletes the file; true when it was deleted.
bool RemoveFile(const WsString& path);
// The local application-data folder (not created), followed by "/Vantorel"
// when withMakerFolder is set; no trailing '/'. Empty when unknown.
WsString GetLocalAppDataFolder(bool withMakerFolder);
// "Vantorel"
extern const char kMakerFolderName[];

// The hold of one copy of the program on its download target for the
// whole run: from the moment the target is settled to the end, pauses and
// waits for a retry included, no other copy can open the file for writing
// (OpenExclusiveForWriting fails there with EWOULDBLOCK), while this
// process's own opens of it go on. Released when destroyed.
class WsTargetLock {
 public:
  WsTargetLock() = default;
  ~WsTargetLock();
  WsTargetLock(const WsTargetLock&) = delete;
  WsTargetLock& operator=(const WsTargetLock&) = delete;

  // Opens and locks path as OpenExclusiveForWriting(path, O_RDWR,
  // truncate) does, releasing what was held before; false with errno set
  // when it does not open or another writer holds it.
  bool Acquire(const WsString& path, bool truncate);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
