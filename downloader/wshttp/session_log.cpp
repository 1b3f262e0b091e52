// The session log's place and the routing of session lines between it and
// the library log.
#include "wshttp/session_log.h"

#include "wshttp/ws_files.h"
#include "wshttp/ws_text.h"

const char kSessionLogFileName[] = "webservices.log";
const char kSessionLogTitle[] = "Connection Information";

WsString GetSessionLogPath() {
  const WsString folder = GetLocalAppDataFolder(true);
  // Without this check the path would become "/webservices.log" at the file-system root.
  if (folder.empty()) return WsString();
  return folder + "/" + kSessionLogFileName;
}

void StartSessionLog(WsLog& sessionLog) { sessionLog.Start(kSessionLogTitle); }

void LogSessionStatusCode(WsLog& sessionLog, int32_t code) {
  const WsString line = "\tStatus Code: " + FormatDecimal32(code);
  // Code 404 gives a tab followed by "Status Code: 404", written to one of the two logs only.
  if (IsLibraryLogging()) {
    LibraryLog(line);
  } else {
    sessionLog.Write(line);
  }
}

void ReportSessionError(WsLog& sessionLog, const WsString& text) {
  if (IsLibraryLogging()) {
    LibraryLogError(text);
  } else {
    sessionLog.Write(text + "\n");
  }
}
