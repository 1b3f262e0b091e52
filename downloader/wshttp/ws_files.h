// File and folder helpers of the download program.
#pragma once

#include "wshttp/ws_string.h"

// True when the path's attributes can be read (a file or a folder).
bool FileExists(const WsString& path);
// Deletes the file; true when it was deleted.
bool RemoveFile(const WsString& path);
// The local application-data folder (not created), followed by "/Vantorel"
// when withMakerFolder is set; no trailing '/'. Empty when unknown.
WsString GetLocalAppDataFolder(bool withMakerFolder);
// "Vantorel"
extern const char kMakerFolderName[];
