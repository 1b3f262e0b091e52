// File and folder helpers of the download program.
#pragma once

#include "wshttp/ws_string.h"

// True when the path's attributes can be read (a file or a folder).
bool FileExists(const WsString& path);
// Opens path (created when missing, mode 0666 before the umask) with flags
// (O_WRONLY or O_RDWR, optionally O_APPEND) and takes an exclusive lock on
// it that lasts as long as the descriptor stays open: while one writer
// holds the file, another one's open fails (-1, errno EWOULDBLOCK) and the
// file is left untouched. With truncate the file is emptied once it is
// locked. The descriptor, or -1.
int OpenExclusiveForWriting(const WsString& path, int flags, bool truncate);
// Deletes the file; true when it was deleted.
bool RemoveFile(const WsString& path);
// The local application-data folder (not created), followed by "/Vantorel"
// when withMakerFolder is set; no trailing '/'. Empty when unknown.
WsString GetLocalAppDataFolder(bool withMakerFolder);
// "Vantorel"
extern const char kMakerFolderName[];
