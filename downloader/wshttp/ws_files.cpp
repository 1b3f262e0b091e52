// File and folder helpers of the download program.
#include "wshttp/ws_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/known_folders.h"

const char kMakerFolderName[] = "Vantorel";

bool FileExists(const WsString& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool RemoveFile(const WsString& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

WsString GetLocalAppDataFolder(bool withMakerFolder) {
  WsString folder(dl::platform::local_app_data_folder());
  if (folder.empty()) return folder;
  if (withMakerFolder) folder += WsString("/") + kMakerFolderName;
  return folder;
}
