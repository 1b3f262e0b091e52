// The library-log switch: the string value "kvwshttplogging" of the machine
// key "SOFTWARE\Vantorel\InternalTesting" names the library log's file. The
// request manager's constructor starts the log from it, once per run.
#pragma once

#include <memory>

#include "wshttp/ws_log.h"

extern const char kLibraryLogSwitchValue[];  // "kvwshttplogging"
extern const char kLibraryLogTitle[];        // "WsHttp Library"

// The switch key: GetMakerKeyName() + "\InternalTesting".
WsString GetLibraryLogSwitchKey();

// When the switch names a path: a new log on it with time stamps, enabled,
// summary on close, started with "WsHttp Library" (recreating the file) and
// made the library log (SetLibraryLog). Otherwise null, and g_libraryLog is
// left null. The caller owns the log and writes its own opening tag.
std::unique_ptr<WsLog> StartLibraryLogFromSwitch();

// Ends the library log: it stops being the library log first, then Close
// writes its summary section, then it is deleted. Null does nothing.
void EndLibraryLog(std::unique_ptr<WsLog> log);
