// os.execute and io.popen with children the library can end.
#include "script/script_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <mutex>

#include "core/runtime/script_stop.h"

extern char** environ;

namespace crvn::script {
namespace {

constexpr const char* kShell = "/bin/sh";
constexpr int64_t kNoPidfdPollMs = 5;
constexpr const char* kStoppedText = "script stopped: the library is unloading";

// The io.popen children still running, by their stream: a plain list with
// nothing to destroy, since the states' closing with the library's statics
// (their files collected) still reads it after every other static is gone.
struct Child {
  FILE* file;
  pid_t pid;
  Child* next;
};
std::mutex g_children_mu;  // constant-initialised, nothing to destroy
Child* g_children = nullptr;

// Lists f's child; false when there is no memory for it.
bool list_child(FILE* f, pid_t pid) {
  Child* c = new (std::nothrow) Child{f, pid, nullptr};
  if (c == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_children_mu);
  c->next = g_children;
  g_children = c;
  return true;
}

// Takes f's child off the list: its process number, or -1.
pid_t unlist_child(FILE* f) {
  std::lock_guard<std::mutex> lock(g_children_mu);
  for (Child** at = &g_children; *at != nullptr; at = &(*at)->next) {
    if ((*at)->file != f) continue;
    Child* c = *at;
    *at = c->next;
    const pid_t pid = c->pid;
    delete c;
    return pid;
  }
  return -1;
}

// Starts "/bin/sh -c -- command" in a process group of its own, with
// child_fd (when not -1) as its descriptor target. 0 or the spawn's errno.
int spawn_shell(const char* command, int child_fd, int target, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return ENOMEM;
  }
  if (child_fd >= 0) posix_spawn_file_actions_adddup2(&actions, child_fd, target);
  // As system() does: the shell gets the default actions of SIGINT and
  // SIGQUIT.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("--"),
                        const_cast<char*>(command), nullptr};
  const int r = posix_spawn(pid, kShell, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// Reaps pid, whose wait status goes to *status; false when it was not ours
// to reap any more (the host reaped it).
bool reap(pid_t pid, int* status) {
  for (;;) {
    if (::waitpid(pid, status, 0) == pid) return true;
    if (errno != EINTR) return false;
  }
}

void end_group(pid_t pid) { ::kill(-pid, SIGKILL); }

enum class ChildEnd { kExited, kStopped, kLost };

// Waits until the child ends, or the stop applies to this thread (or
// always_at_stop and the stop was asked for at all): the child's group is
// then ended and reaped.
ChildEnd wait_child(pid_t pid, int* status, bool always_at_stop) {
  auto stopped = [always_at_stop] { return script_stop::applies_here() || (always_at_stop && script_stop::requested()); };
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    while (!stopped()) {
      const script_stop::WaitResult r = script_stop::wait_fd(pidfd, POLLIN);
      if (r != script_stop::WaitResult::kStopped) break;  // ended (or a poll error: reap)
    }
    ::close(pidfd);
  } else {
    // No process descriptor (an old kernel): looks every few milliseconds.
    for (;;) {
      const pid_t r = ::waitpid(pid, status, WNOHANG);
      if (r == pid) return ChildEnd::kExited;
      if (r < 0 && errno != EINTR) return ChildEnd::kLost;
      if (stopped()) break;
      script_stop::pause_unless_stopped(kNoPidfdPollMs);
    }
  }
  if (stopped()) {
    end_group(pid);
    reap(pid, status);
    return ChildEnd::kStopped;
  }
  return reap(pid, status) ? ChildEnd::kExited : ChildEnd::kLost;
}

struct RunResult {
  int status = -1;
  bool stopped = false;
};

RunResult run_shell(const char* command) noexcept {
  RunResult result;
  if (script_stop::applies_here()) {
    result.stopped = true;
    return result;
  }
  pid_t pid = 0;
  if (spawn_shell(command, -1, -1, &pid) != 0) {
    // As system(): a shell that cannot run counts as one that exited 127.
    result.status = 127 << 8;
    return result;
  }
  int status = 0;
  switch (wait_child(pid, &status, false)) {
    case ChildEnd::kExited: result.status = status; break;
    case ChildEnd::kStopped: result.stopped = true; break;
    case ChildEnd::kLost: result.status = -1; break;
  }
  return result;
}

// A stream on a pipe to a new child, which reads what is written (mode
// "w...") or writes what is read (mode "r..."); null with errno.
FILE* open_child(const char* command, const char* mode) noexcept {
  const bool reading = mode[0] == 'r';
  if (!reading && mode[0] != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  if (script_stop::applies_here()) {
    errno = EINTR;
    return nullptr;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  const int ours = reading ? fds[0] : fds[1];
  const int theirs = reading ? fds[1] : fds[0];
  pid_t pid = 0;
  const int r = spawn_shell(command, theirs, reading ? 1 : 0, &pid);
  ::close(theirs);
  if (r != 0) {
    ::close(ours);
    errno = r;
    return nullptr;
  }
  FILE* f = ::fdopen(ours, reading ? "r" : "w");
  if (f == nullptr) {
    const int e = errno;
    ::close(ours);
    end_group(pid);
    int status = 0;
    reap(pid, &status);
    errno = e;
    return nullptr;
  }
  if (!list_child(f, pid)) {
    // A child the stop could not find is not left running.
    std::fclose(f);
    end_group(pid);
    int status = 0;
    reap(pid, &status);
    errno = ENOMEM;
    return nullptr;
  }
  // A stop asked for before the child was listed did not see it: the
  // child is ended here (its reader sees the end of the pipe at once).
  if (script_stop::applies_here()) end_group(pid);
  return f;
}

// Closes f and waits for its child; false with errno when the close failed.
bool close_child(FILE* f) noexcept {
  const pid_t pid = unlist_child(f);
  const bool closed = std::fclose(f) == 0;
  const int e = errno;
  // A close while the states are being closed (the unload's, after the
  // stop) must not wait for a child the stop has not ended yet.
  int status = 0;
  if (pid > 0 && wait_child(pid, &status, true) == ChildEnd::kLost && closed) return true;
  errno = e;
  return closed;
}

int push_failure(lua_State* L, const char* what, int e) {
  lua_pushnil(L);
  if (what != nullptr) {
    lua_pushfstring(L, "%s: %s", what, std::strerror(e));
  } else {
    lua_pushstring(L, std::strerror(e));
  }
  lua_pushinteger(L, e);
  return 3;
}

int script_execute(lua_State* L) {
  const char* command = luaL_optstring(L, 1, nullptr);
  if (command == nullptr) {
    lua_pushinteger(L, ::access(kShell, X_OK) == 0 ? 1 : 0);
    return 1;
  }
  const RunResult r = run_shell(command);
  if (r.stopped) return luaL_error(L, kStoppedText);
  lua_pushinteger(L, r.status);
  return 1;
}

// The __close of a file that io.popen opened (Lua's io library calls it
// from close and from the garbage collector).
int script_close_child(lua_State* L) {
  FILE** p = static_cast<FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
  FILE* f = *p;
  *p = nullptr;
  if (f == nullptr) return push_failure(L, nullptr, EBADF);
  if (!close_child(f)) return push_failure(L, nullptr, errno);
  lua_pushboolean(L, 1);
  return 1;
}

// io.popen(command [, mode]): upvalue 1 is the files' environment, whose
// __close is script_close_child.
int script_popen(lua_State* L) {
  const char* command = luaL_checkstring(L, 1);
  const char* mode = luaL_optstring(L, 2, "r");
  FILE** p = static_cast<FILE**>(lua_newuserdata(L, sizeof(FILE*)));
  *p = nullptr;  // closed until the child runs
  luaL_getmetatable(L, LUA_FILEHANDLE);
  lua_setmetatable(L, -2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setfenv(L, -2);
  *p = open_child(command, mode);
  if (*p == nullptr) return push_failure(L, command, errno);
  return 1;
}

// Sets table[name] of the global library table lib to the function on top.
void set_library_field(lua_State* L, const char* lib, const char* name) {
  lua_getglobal(L, lib);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 2);
}

}  // namespace

void InstallChildProcessFunctions(lua_State* L) {
  lua_pushcfunction(L, script_execute);
  set_library_field(L, LUA_OSLIBNAME, "execute");
  // The environment of the files io.popen makes: {__close = script_close_child}.
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, script_close_child);
  lua_setfield(L, -2, "__close");
  lua_pushcclosure(L, script_popen, 1);
  set_library_field(L, LUA_IOLIBNAME, "popen");
}

void EndChildProcesses() {
  std::lock_guard<std::mutex> lock(g_children_mu);
  for (const Child* c = g_children; c != nullptr; c = c->next) end_group(c->pid);
}

void BlockBrokenPipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace crvn::script
