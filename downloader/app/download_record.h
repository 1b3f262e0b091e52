// The per-download record and the run-once entry, both keyed by the
// executable name so that every differently named copy of the program keeps
// its own. The record lives in the per-user settings store under
// "SOFTWARE\Vantorel\KV Downloader\<executable name>" with the values
// "location" (string), "duration" and "disconnects" (double words); the
// run-once entry is an XDG autostart entry that starts the program with
// --from-autostart at the next login. Failures are silent.
#pragma once

#include <cstdint>

#include "wshttp/ws_string.h"

namespace downloader {

// The argument the run-once entry passes; a run started with it removes the entry.
constexpr const char kFromAutostartArgument[] = "--from-autostart";

// The literal product title (record key, user agent) and the version.
constexpr const char kProductTitle[] = "KV Downloader";
constexpr const char kProductVersion[] = "1.0.1";

// The literal title, or string 145 when localized.
WsString GetProductTitle(bool localized);
WsString GetProductVersion();

WsString GetDownloadRecordKey(const WsString& executable_name);
WsString ReadDownloadLocation(const WsString& executable_name);
// False when the store could not keep it (a later run then does not find
// the target).
bool WriteDownloadLocation(const WsString& executable_name, const WsString& path);
uint32_t ReadDownloadDuration(const WsString& executable_name);
int32_t ReadDownloadDisconnects(const WsString& executable_name);
void WriteDownloadDuration(const WsString& executable_name, uint32_t value);
void WriteDownloadDisconnects(const WsString& executable_name, int32_t value);
void DeleteDownloadRecord(const WsString& executable_name);

// The run-once entry: starts module_path at the next login.
void RegisterRunOnce(const WsString& executable_name, const WsString& module_path);
void RemoveRunOnce(const WsString& executable_name);
bool RunOnceExists(const WsString& executable_name);

// The program's own full path (/proc/self/exe); empty when unknown.
WsString GetModulePath();
// The file name of a path without folder and extension.
WsString ExecutableNameOf(const WsString& module_path);

}  // namespace downloader
