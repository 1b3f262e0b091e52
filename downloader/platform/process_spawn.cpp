// posix_spawnp-based start of helper programs.
#include "platform/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

// Passed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace dl::platform {
namespace {

// Returns the child's pid, or -1 when it could not be started. The const_cast only satisfies
// posix_spawnp's char* parameter; the strings must live until the call returns.
pid_t Start(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  // The opens happen in the child, so this process's descriptors 0-2 stay as they are.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with default signal dispositions and no blocked signals.
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Retries when interrupted. The result is the pid, 0 while a WNOHANG wait finds it still running,
// or -1.
int WaitFor(pid_t pid, int options, int* status) {
  for (;;) {
    const pid_t r = ::waitpid(pid, status, options);
    if (r < 0 && errno == EINTR) continue;
    return static_cast<int>(r);
  }
}

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv) {
  const pid_t pid = Start(argv);
  if (pid < 0) return false;
  // The detached thread holds only the pid and reaps the child so that no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    WaitFor(pid, 0, &status);
  }).detach();
  return true;
}

int run_and_wait(const std::vector<std::string>& argv, int timeout_ms) {
  const pid_t pid = Start(argv);
  if (pid < 0) return -1;
  int status = 0;
  // Polls every 10 ms and counts sleeps, not clock time: a timeout of 1000 allows about 100 polls,
  // and 0 allows one check before the kill.
  for (int waited = 0;; waited += 10) {
    const int r = WaitFor(pid, WNOHANG, &status);
    if (r == pid) break;
    if (r < 0) return -1;
    if (waited >= timeout_ms) {
      ::kill(pid, SIGKILL);
      // Reaps the killed child.
      WaitFor(pid, 0, &status);
      return -1;
    }
    const struct timespec step = {0, 10 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dl::platform
