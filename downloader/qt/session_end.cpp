// The end of the session, turned into one call on the interface thread:
// the session manager's request, SIGTERM (a logout or shutdown), SIGHUP (the
// terminal or session that started the program closed) and SIGINT (Ctrl+C
// in that terminal).
#include "qt/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

namespace downloader::qt {
namespace {

int g_pipe[2] = {-1, -1};

void OnEndSignal(int) {
  const char byte = 1;
  const int saved = errno;
  if (g_pipe[1] >= 0) (void)!::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallSessionEndHandler(std::function<void()> handler) {
  auto shared = std::make_shared<std::function<void()>>(std::move(handler));
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [shared] {
      char buffer[16];
      while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
      }
      (*shared)();
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    // A hang-up or interrupt that the starter chose to ignore (nohup, a
    // background job of a script) stays ignored.
    for (int signal : {SIGHUP, SIGINT}) {
      struct sigaction inherited = {};
      if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN)
        ::sigaction(signal, &action, nullptr);
    }
  }
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qApp, [shared](QSessionManager&) { (*shared)(); });
}

}  // namespace downloader::qt
