// The end of the desktop session, delivered on the interface thread: the
// session manager's commit request and SIGTERM, SIGHUP or SIGINT (through a
// self-pipe read by a socket notifier) each call the handler.
#pragma once

#include <functional>

namespace downloader::qt {

// Installs the signal handlers and the session-manager hook; handler runs
// on the Qt thread. Call once, after QApplication exists.
void InstallSessionEndHandler(std::function<void()> handler);

}  // namespace downloader::qt
