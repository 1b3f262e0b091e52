/* The C host's cases with script work that does not return by itself when
   the library is unloaded or the process exits:

     c_host exec lib        a step waits for a child process in a loop
                            (os.execute) while the timer script reads a
                            child's pipe (io.popen): dlclose within the
                            unload's budget, no thread of the library left,
                            both children ended; then a step building a
                            2 GB string, the same
     c_host hook-exit lib   a host thread inside a GetInput hook that never
                            returns and a step waiting for the script lock
                            at exit(), in a handful of processes: each ends
                            with status 0 within 2 s
     c_host param-wait lib  the timer script inside CRVN_WriteParameter's
                            completion wait against a board that keeps the
                            write under way: dlclose within the unload's
                            budget, no thread of the library left */
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "c_host.h"

typedef int32_t (*IntFn)(int32_t);
typedef int32_t (*NoArgFn)(void);
typedef int32_t (*GetInputFn)(int32_t, int32_t*);

static void pause_briefly(void) {
  struct timespec t = {0, 1000000L};
  nanosleep(&t, NULL); /* between two looks at what the library reports */
}

/* Waits (within a bound) until the script set the cutting speed to mark. */
static void wait_for_mark(void* lib, int32_t mark) {
  NoArgFn speed = (NoArgFn)symbol(lib, "_CRVN_GetCuttingSpeed");
  const int64_t end = now_ms() + 20000;
  while (speed() != mark) {
    CHECK(now_ms() < end);
    pause_briefly();
  }
}

/* The process number a script's child wrote into file (in the host folder,
   the library's current directory), waited for within a bound. */
static pid_t child_pid(const char* file) {
  const int64_t end = now_ms() + 20000;
  for (;;) {
    FILE* f = fopen(file, "r");
    long pid = 0;
    const int got = f != NULL && fscanf(f, "%ld", &pid) == 1;
    if (f != NULL) fclose(f);
    if (got && pid > 0) return (pid_t)pid;
    CHECK(now_ms() < end);
    pause_briefly();
  }
}

/* A child's process group has ended once no process of it is left. */
static int group_gone(pid_t pid) { return kill(-pid, 0) == -1 && errno == ESRCH; }

/* dlclose within the unload's budget, with no thread of the library left. */
static void unload_in_budget(void* lib, int threads0, const char* what) {
  const int64_t start = now_ms();
  CHECK(dlclose(lib) == 0);
  const int64_t took = now_ms() - start;
  printf("unload with %s: %lld ms\n", what, (long long)took);
  CHECK(took < kUnloadBoundMs);
  if (threads() != threads0) list_threads();
  CHECK(threads() == threads0);
}

static void* connect_and_announce(const char* path, int32_t state) {
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  CHECK(((IntFn)symbol(lib, "_CRVN_ProcessEvent"))(state) == 0);
  return lib;
}

int case_exec(const char* path) {
  const int threads0 = threads();
  /* EventToolDown in os.execute, the timer script in io.popen's read. */
  unlink("step.pid");
  unlink("timer.pid");
  void* lib = connect_and_announce(path, 3);
  wait_for_mark(lib, 81);
  const pid_t step_child = child_pid("step.pid"), timer_child = child_pid("timer.pid");
  unload_in_budget(lib, threads0, "a step in os.execute and a timer in io.popen");
  CHECK(group_gone(step_child));
  CHECK(group_gone(timer_child));
  /* EventDrilling building its string. */
  lib = connect_and_announce(path, 4);
  wait_for_mark(lib, 82);
  unload_in_budget(lib, threads0, "a step building a 2 GB string");
  return 0;
}

static void* call_input_7(void* arg) {
  int32_t state = 0;
  ((GetInputFn)arg)(7, &state);
  return NULL;
}

/* In the process that exits: a host thread inside the hook, a step
   announced behind it. */
static void enter_endless_hook(const char* path) {
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  pthread_t caller;
  CHECK(pthread_create(&caller, NULL, call_input_7, symbol(lib, "_CRVN_GetInput")) == 0);
  wait_for_mark(lib, 90);
  CHECK(((IntFn)symbol(lib, "_CRVN_ProcessEvent"))(1) == 0);
}

int case_hook_exit(const char* path) {
  enum { kRuns = 6 };
  for (int run = 0; run < kRuns; ++run) {
    const int64_t took = exit_took_ms(enter_endless_hook, path);
    printf("exit %d with a host thread in an endless hook: %lld ms\n", run + 1, (long long)took);
    CHECK(took < 2000);
  }
  return 0;
}

/* The board's command log holds a status read after the parameter write:
   the timer is inside the write's completion wait. */
static int in_completion_wait(void) {
  FILE* f = fopen(getenv("CRVN2_HOST_BOARD_LOG"), "r");
  if (f == NULL) return 0;
  char line[512];
  int written = 0, polled = 0;
  while (fgets(line, sizeof(line), f) != NULL) {
    if (strstr(line, "WriteParameter") != NULL) written = 1;
    if (written && strstr(line, "GetBoardStatus") != NULL) polled = 1;
  }
  fclose(f);
  return polled;
}

int case_param_wait(const char* path) {
  const int threads0 = threads();
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  const int64_t end = now_ms() + 20000;
  while (!in_completion_wait()) {
    CHECK(now_ms() < end);
    pause_briefly();
  }
  unload_in_budget(lib, threads0, "the timer in a parameter's completion wait");
  return 0;
}
