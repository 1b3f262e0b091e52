// The end of the desktop session and SIGTERM, delivered on the interface
// thread: the session manager's commit request and a SIGTERM (through a
// self-pipe read by a socket notifier) both call the handler once.
#pragma once

#include <functional>

namespace downloader::qt {

// Installs the SIGTERM handler and the session-manager hook; handler runs
// on the Qt thread. Call once, after QApplication exists.
void InstallSessionEndHandler(std::function<void()> handler);

}  // namespace downloader::qt
