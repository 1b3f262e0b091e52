// Start and end of the library log, decided by the machine-wide switch value.
#include "wshttp/library_log_switch.h"

#include "wshttp/ws_registry.h"

const char kLibraryLogSwitchValue[] = "kvwshttplogging";
const char kLibraryLogTitle[] = "WsHttp Library";

WsString GetLibraryLogSwitchKey() { return GetMakerKeyName() + "\\InternalTesting"; }

std::unique_ptr<WsLog> StartLibraryLogFromSwitch() {
  const WsString key = GetLibraryLogSwitchKey();
  WsString path;
  // The checks stop at the first that fails, so the path is read only when both the key and the
  // value exist under the machine root; no user setting is consulted.
  if (!RegKeyExists(key, kWsRegLocalMachine) ||
      !RegValueExists(key, kLibraryLogSwitchValue, kWsRegLocalMachine) ||
      !RegGetString(key, kLibraryLogSwitchValue, path, kWsRegLocalMachine)) {
    return nullptr;
  }
  auto log = std::make_unique<WsLog>(path);
  log->SetTimestamps(true);
  log->SetEnabled(true);
  log->SetSummaryOnClose(true);
  log->Start(kLibraryLogTitle);
  SetLibraryLog(log.get());
  return log;
}

void EndLibraryLog(std::unique_ptr<WsLog> log) {
  if (!log) return;
  // A different log installed since stays the library log; this one is detached first so library
  // lines stop reaching it while it closes.
  if (g_libraryLog == log.get()) SetLibraryLog(nullptr);
  log->Close();
}
