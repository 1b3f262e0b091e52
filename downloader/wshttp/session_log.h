// The session log "webservices.log" in the maker's folder under the user's
// local application data, and the routing of a session's lines between it
// and the library log. Every session recreates the file; while the library
// log is on, the session log keeps only its two header lines.
#pragma once

#include <cstdint>

#include "wshttp/ws_log.h"
#include "wshttp/ws_string.h"

extern const char kSessionLogFileName[];  // "webservices.log"
extern const char kSessionLogTitle[];     // "Connection Information"

// The session log's path: GetLocalAppDataFolder(true) + "/webservices.log";
// empty when the local application-data folder is unknown, so that no log is
// ever written elsewhere. The folder is not created: when it is missing the
// log is not written.
WsString GetSessionLogPath();

// Starts a session log: Start("Connection Information") (recreating the
// file); its flags stay false.
void StartSessionLog(WsLog& sessionLog);

// "\tStatus Code: " + code in decimal: to the library log while it is on,
// otherwise to sessionLog.
void LogSessionStatusCode(WsLog& sessionLog, int32_t code);

// A session's error report: LibraryLogError(text) while the library log is
// on; otherwise text followed by an empty line in sessionLog.
void ReportSessionError(WsLog& sessionLog, const WsString& text);
