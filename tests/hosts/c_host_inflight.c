/* The C host's cases with work in flight when the library is unloaded or
   the process exits:

     c_host early lib         a worker thread calls a window export (each
                              modal and modeless one) and the host unloads
                              1 to 60 ms after the call first waited inside
                              the library, three rounds in a fresh
                              process for every export and delay (the views
                              module being opened, the application being
                              made, the window being built, its modal
                              loop): the worker returns (the dialog as
                              cancelled, its caller's values untouched),
                              the unload keeps its bound, and a later round
                              works as usual
     c_host step unload lib   a cutting step waits in a loop for an input,
                              then one loops without end: each is broken
                              off at dlclose, within the unload's budget,
                              and no thread of the library is left
     c_host step exit lib     the same step at exit(): the process ends
                              within 2 s
     c_host jog lib           a step's oxy-fuel dialog open (on an X server)
                              and its X+ jog held with the mouse at exit():
                              the process ends within 2 s, and the board
                              gets the jog's stop after its move
     c_host quick-exit lib    processes that exit (with or without dlclose
                              first) right after the load while the second
                              status monitor's application is being made,
                              and 1 to 60 ms after a worker's call of each
                              window export: each ends with status 0 within
                              the exit's own waits (at most 2 s for the
                              application, 2 s for its thread)
     c_host question unload|exit lib
                              the plasma dialog's material table opened
                              (on an X server) over a damaged table file,
                              "Sauvegarder" clicked: its "Remplacer ?"
                              question is up at dlclose (the plasma
                              dialog's caller gets the cancel, within the
                              unload's bound for an open dialog) or at
                              exit() (the process ends within 2 s)
     c_host hook-box lib, c_host hook-error lib, c_host hook-spin lib
                              a step opens the parameter card (on an X
                              server), two of its values differ from the
                              board's, "Envoyer" is clicked and the script's
                              WriteParameter hook shows a box (or fails, and
                              the library shows its error, or never
                              returns): dlclose ends the box (breaks the
                              hook off, within the unload's budget), and of
                              the card's writes only the one under way
                              reaches the board */
#include <dlfcn.h>
#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "c_host.h"

typedef int32_t (*IntFn)(int32_t);
typedef int32_t (*NoArgFn)(void);

/* Sleeps ms milliseconds (0: a tenth of one). */
static void pause_ms(int ms) {
  struct timespec t = {ms / 1000, ms > 0 ? (long)(ms % 1000) * 1000000L : 100000L};
  nanosleep(&t, NULL);
}

/* The window exports a worker calls; the first is the modal one. */
enum { kPlasma, kCard, kConsole, kEeprom, kUserBits, kExportCount };
static const char* const kExports[kExportCount] = {
    "_CRVN_PlasmaSettingDlg", "_CRVN_ParametersDlg", "_CRVN_BasicControlDlg", "_CRVN_UserEEPROMDlg",
    "_CRVN_UserMBBitDlg",
};

struct EarlyCall {
  int which;
  void* fn;  /* resolved before the worker starts */
  struct PlasmaCall plasma;
  volatile pid_t tid;
  volatile int returned;
};

static void* run_early_call(void* arg) {
  struct EarlyCall* c = (struct EarlyCall*)arg;
  __atomic_store_n(&c->tid, (pid_t)syscall(SYS_gettid), __ATOMIC_SEQ_CST);
  double* n = c->plasma.numbers;
  int32_t* f = c->plasma.flags;
  switch (c->which) {
    case kPlasma: c->plasma.result = ((PlasmaFn)c->fn)(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &f[0], &f[1], &f[2], &f[3]); break;
    case kCard: ((ParamsFn)c->fn)(1, 1, 1, ""); break;
    case kEeprom: ((void (*)(int32_t))c->fn)(500); break;
    default: ((VoidFn)c->fn)(); break;
  }
  __atomic_store_n(&c->returned, 1, __ATOMIC_SEQ_CST);
  return NULL;
}

/* Whether thread tid of this process sleeps (its state in
   /proc/self/task/<tid>/stat). */
static int thread_sleeps(pid_t tid) {
  char path[64], line[512];
  snprintf(path, sizeof(path), "/proc/self/task/%d/stat", (int)tid);
  FILE* f = fopen(path, "r");
  if (f == NULL) return 0;
  const int got = fgets(line, sizeof(line), f) != NULL;
  fclose(f);
  const char* end = got ? strrchr(line, ')') : NULL; /* the name may hold blanks */
  return end != NULL && end[1] == ' ' && end[2] == 'S';
}

/* Waits until the worker is inside the export: from its start it runs
   straight into the call, so the first time it sleeps it waits inside the
   library for what the call started (or it has returned already). An
   unload before the call entered the library would unmap the code the
   worker is about to run: no library can guard that. */
static void wait_inside_call(const struct EarlyCall* c) {
  const int64_t end = now_ms() + 20000;
  while (__atomic_load_n(&c->tid, __ATOMIC_SEQ_CST) == 0) pause_ms(0);
  /* Between looks the host sleeps, never spins: a worker that a spinning
     host keeps off the processor just as it leaves the library, after the
     unload saw it go, could still be there when the code is unmapped. */
  while (!__atomic_load_n(&c->returned, __ATOMIC_SEQ_CST) && !thread_sleeps(c->tid)) {
    CHECK(now_ms() < end);
    pause_ms(0);
  }
}

static void early_round(const char* path, int which, int delay_ms) {
  void* lib = open_library(path);
  struct EarlyCall call;
  memset(&call, 0, sizeof(call));
  call.which = which;
  call.fn = symbol(lib, kExports[which]);
  for (int i = 0; i < 6; ++i) call.plasma.numbers[i] = -1.0;
  for (int i = 0; i < 4; ++i) call.plasma.flags[i] = -1;
  call.plasma.result = -1;
  pthread_t worker;
  CHECK(pthread_create(&worker, NULL, run_early_call, &call) == 0);
  /* The delay places the unload at a later stage of what the call
     started. */
  wait_inside_call(&call);
  pause_ms(delay_ms);
  const int64_t start = now_ms();
  CHECK(dlclose(lib) == 0);
  const int64_t took = now_ms() - start;
  CHECK(pthread_join(worker, NULL) == 0);
  if (took >= kModalUnloadBoundMs) fprintf(stderr, "%s, %d ms: unload %lld ms\n", kExports[which], delay_ms, (long long)took);
  CHECK(took < kModalUnloadBoundMs);
  if (which == kPlasma) {
    CHECK(call.plasma.result == 2);
    for (int i = 0; i < 6; ++i) CHECK(call.plasma.numbers[i] == -1.0);
    for (int i = 0; i < 4; ++i) CHECK(call.plasma.flags[i] == -1);
  }
}

static int early_process(const char* path, int which, int delay_ms) {
  alarm(60); /* a hang fails the case */
  for (int round = 0; round < 3; ++round) early_round(path, which, delay_ms);
  /* A round as any host makes it: the windows work after those unloads. */
  void* lib = open_library(path);
  ((VoidFn)symbol(lib, "_CRVN_UserMBBitDlg"))();
  CHECK(dlclose(lib) == 0);
  return 0;
}

/* Waits for one of the processes; 1 when it failed (said on stderr). */
static int reap_early(const pid_t* pids, const int* labels) {
  int status = 0;
  const pid_t pid = wait(&status);
  CHECK(pid > 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  for (int i = 0; pids[i] != 0; ++i) {
    if (pids[i] == pid)
      fprintf(stderr, "%s, unload after %d ms: status %#x\n", kExports[labels[i] / 100], labels[i] % 100, status);
  }
  return 1;
}

/* One process per export and delay (the first round of each meets the
   views not yet opened), a few at a time. */
int case_early(const char* path) {
  static const int kDelaysMs[] = {1, 5, 20, 60};
  enum { kDelayCount = sizeof(kDelaysMs) / sizeof(kDelaysMs[0]), kAtOnce = 4 };
  pid_t pids[kExportCount * kDelayCount + 1] = {0};
  int labels[kExportCount * kDelayCount] = {0};
  int started = 0, running = 0, failed = 0;
  for (int which = 0; which < kExportCount; ++which) {
    for (int d = 0; d < kDelayCount; ++d) {
      if (running == kAtOnce) {
        failed += reap_early(pids, labels);
        --running;
      }
      fflush(NULL);
      const pid_t child = fork();
      CHECK(child >= 0);
      if (child == 0) exit(early_process(path, which, kDelaysMs[d]));
      labels[started] = which * 100 + kDelaysMs[d];
      pids[started++] = child;
      ++running;
    }
  }
  for (; running > 0; --running) failed += reap_early(pids, labels);
  printf("unloads with a window export in flight: %d of %d processes failed\n", failed, started);
  CHECK(failed == 0);
  return 0;
}

/* Announces a step of the runner's script and waits until it runs: its
   first line sets the cutting speed to the step's mark. */
static void start_step(void* lib, int32_t state, int32_t mark) {
  CHECK(((IntFn)symbol(lib, "_CRVN_ProcessEvent"))(state) == 0);
  NoArgFn speed = (NoArgFn)symbol(lib, "_CRVN_GetCuttingSpeed");
  const int64_t end = now_ms() + 20000;
  while (speed() != mark) {
    CHECK(now_ms() < end);
    pause_ms(1);
  }
}

static void* connect_and_start(const char* path, int32_t state, int32_t mark) {
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  start_step(lib, state, mark);
  return lib;
}

/* The runner's script: EventToolDown (3) waits for input 2, which stays
   off; EventLiftUp (6) loops without end. */
static const int32_t kToolDown = 3, kLiftUp = 6;

static void start_tool_down(const char* path) { connect_and_start(path, kToolDown, 77); }

/* Runs prepare in a new process that then exits with the library still
   loaded (whatever prepare left running ends with the exit); the time from
   its exit() to its end. The process must end with status 0. */
static int64_t exit_took_ms_or_fail(void (*prepare)(const char* path), const char* path, int* failed) {
  int ready[2];
  CHECK(pipe(ready) == 0);
  fflush(NULL);
  const pid_t child = fork();
  CHECK(child >= 0);
  if (child == 0) {
    prepare(path);
    CHECK(write(ready[1], "x", 1) == 1);
    exit(0);
  }
  close(ready[1]);
  char x;
  CHECK(read(ready[0], &x, 1) == 1);
  const int64_t start = now_ms();
  int status = 0;
  CHECK(waitpid(child, &status, 0) == child);
  const int64_t took = now_ms() - start;
  *failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  if (*failed) fprintf(stderr, "the process ended with status %#x\n", status);
  return took;
}

int64_t exit_took_ms(void (*prepare)(const char* path), const char* path) {
  int failed = 0;
  const int64_t took = exit_took_ms_or_fail(prepare, path, &failed);
  CHECK(!failed);
  return took;
}

/* The debug settings beside this program (the runner gave it a folder of
   its own); null removes them. */
static void write_debug_settings(const char* text) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  CHECK(n > 0);
  exe[n] = 0;
  char* slash = strrchr(exe, '/');
  CHECK(slash != NULL);
  snprintf(slash + 1, sizeof(exe) - (size_t)(slash + 1 - exe), "CRVN2Debug.ini");
  if (text == NULL) {
    unlink(exe);
    return;
  }
  FILE* f = fopen(exe, "w");
  CHECK(f != NULL);
  fputs(text, f);
  fclose(f);
}

/* What the process of a quick exit does before its exit(). */
static struct {
  int which;     /* a window export, or -1: the start-up monitor */
  int unload;    /* dlclose before the exit */
  int delay_ms;  /* from the call (or the load) to the exit */
} g_quick;

static void quick_prepare(const char* path) {
  alarm(30); /* a hang fails the case */
  void* lib = open_library(path);
  if (g_quick.which < 0) {
    /* The load started making the monitor's application; a short-lived
       host makes one call and ends. */
    CHECK(((IntFn)symbol(lib, "_CRVN_SetSimulationMode"))(1) == 1);
    pause_ms(g_quick.delay_ms);
    if (g_quick.unload) CHECK(dlclose(lib) == 0);
    return;
  }
  static struct EarlyCall call;
  memset(&call, 0, sizeof(call));
  call.which = g_quick.which;
  call.fn = symbol(lib, kExports[g_quick.which]);
  pthread_t worker;
  CHECK(pthread_create(&worker, NULL, run_early_call, &call) == 0);
  wait_inside_call(&call);
  pause_ms(g_quick.delay_ms);
}

/* The exit waits at most 2 s for an application still being made, then at
   most 2 s for the Qt thread to park (on a loaded machine under the
   sanitizers, making the application or the window in hand can take longer
   than the first); a margin on top. */
static const int64_t kQuickExitBoundMs = 5000;

/* One process of the quick exits; 1 when it failed (said on stderr). */
static int quick_run(const char* path, const char* what) {
  int failed = 0;
  const int64_t took = exit_took_ms_or_fail(quick_prepare, path, &failed);
  const int slow = took >= kQuickExitBoundMs;
  if (failed || slow)
    fprintf(stderr, "%s, %d ms: exit %lld ms%s\n", what, g_quick.delay_ms, (long long)took, failed ? ", failed" : "");
  return failed || slow;
}

int case_quick_exit(const char* path) {
  static const int kDelaysMs[] = {1, 20, 60};
  int runs = 0, failures = 0;
  write_debug_settings("[Debug]\r\nMonitor=2\r\nMonitorPeriode=20\r\n");
  for (int unload = 0; unload < 2; ++unload) {
    for (int i = 0; i < 3; ++i) {
      g_quick.which = -1;
      g_quick.unload = unload;
      g_quick.delay_ms = i == 0 ? 0 : kDelaysMs[i - 1];
      failures += quick_run(path, unload ? "monitor, dlclose first" : "monitor");
      ++runs;
    }
  }
  write_debug_settings(NULL);
  for (int which = 0; which < kExportCount; ++which) {
    for (int d = 0; d < 3; ++d) {
      g_quick.which = which;
      g_quick.unload = 0;
      g_quick.delay_ms = kDelaysMs[d];
      failures += quick_run(path, kExports[which]);
      ++runs;
    }
  }
  printf("quick exits: %d of %d processes failed\n", failures, runs);
  CHECK(failures == 0);
  return 0;
}

int case_step(const char* how, const char* path) {
  if (strcmp(how, "unload") == 0) {
    const int threads0 = threads();
    const int32_t steps[2][2] = {{kToolDown, 77}, {kLiftUp, 78}};
    for (int i = 0; i < 2; ++i) {
      void* lib = connect_and_start(path, steps[i][0], steps[i][1]);
      const int64_t start = now_ms();
      CHECK(dlclose(lib) == 0);
      const int64_t took = now_ms() - start;
      printf("unload with step %d running: %lld ms\n", steps[i][0], (long long)took);
      CHECK(took < kUnloadBoundMs);
      if (threads() != threads0) list_threads();
      CHECK(threads() == threads0);
    }
    return 0;
  }
  CHECK(strcmp(how, "exit") == 0);
  const int64_t took = exit_took_ms(start_tool_down, path);
  printf("exit with a step running: %lld ms\n", (long long)took);
  CHECK(took < 2000);
  return 0;
}

/* The lines of the board's command log (the runner's emulator writes it as
   the commands arrive) that hold text, from the first line that holds
   first on ("": from the start). */
static int log_lines_after(const char* first, const char* text) {
  FILE* f = fopen(getenv("CRVN2_HOST_BOARD_LOG"), "r");
  if (f == NULL) return 0;
  char line[512];
  int after = 0, n = 0;
  while (fgets(line, sizeof(line), f) != NULL) {
    if (strstr(line, first) != NULL) after = 1;
    if (after && strstr(line, text) != NULL) ++n;
  }
  fclose(f);
  return n;
}

/* Waits (within a bound) until the log holds at least n such lines. */
static void wait_for_log(const char* first, const char* text, int n) {
  const int64_t end = now_ms() + 20000;
  while (log_lines_after(first, text) < n) {
    CHECK(now_ms() < end);
    pause_ms(5);
  }
}

static const char kOxyTitle[] = "Kelmo Conditions de coupe Oxycoupage";

/* In the process that exits: the dialog open, X+ held, the move on the
   board. */
static void hold_jog(const char* path) {
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  /* The runner's EventManualControl opens the dialog. */
  CHECK(((IntFn)symbol(lib, "_CRVN_ProcessEvent"))(0) == 0);
  wait_for_windows(kOxyTitle, 1);
  /* X+ held: group box at (648, 8), the button at (136, 69), 75 x 37. */
  char command[256];
  snprintf(command, sizeof(command),
           "xdotool search --sync --onlyvisible --name '^%s$' mousemove --window %%1 %d %d mousedown 1", kOxyTitle,
           648 + 136 + 37, 8 + 69 + 18);
  CHECK(system(command) == 0);
  wait_for_log("", "MoveProfileAbsBuf", 1);
}

int case_jog(const char* path) {
  const int64_t took = exit_took_ms(hold_jog, path);
  CHECK(system("xdotool mouseup 1") == 0);
  printf("exit with a script's dialog open and a jog held: %lld ms\n", (long long)took);
  CHECK(took < 2000);
  /* The stop reached the board before the exit ended the process. */
  wait_for_log("MoveProfileAbsBuf", "SlowStopAllAndClear", 1);
  return 0;
}

static const char kTableTitle[] = "Conditions de coupe";

/* Closes the error box that names the damaged table file with Return
   (again while it is up: without a window manager the focus may not have
   reached it yet). */
static void close_error_box(void) {
  wait_for_windows("Erreur", 1);
  puts("an error box is up");
  const int64_t end = now_ms() + 20000;
  while (visible_windows("Erreur") != 0) {
    CHECK(now_ms() < end);
    if (system("xdotool search --onlyvisible --name '^Erreur$' windowfocus key Return 2>/dev/null") != 0) pause_ms(20);
    pause_ms(50);
  }
}

/* The plasma dialog on a worker, its material table opened with "Edition"
   over the runner's damaged table file (the dialog's opening says so in an
   error box, closed with Return), and "Sauvegarder" clicked: the question
   is up. */
static pthread_t open_question(void* lib, struct PlasmaCall* call) {
  const pthread_t caller = start_plasma_dialog(lib, call);
  close_error_box();
  wait_for_windows(kPlasmaTitle, 1);
  puts("the plasma dialog is up");
  click_in(kPlasmaTitle, 331, 38); /* ButtonEditMatiere */
  /* The table may say again that its file is damaged before it shows. */
  const int64_t end = now_ms() + 20000;
  while (visible_windows(kTableTitle) != 1) {
    CHECK(now_ms() < end);
    if (visible_windows("Erreur") == 1) close_error_box();
    pause_ms(20);
  }
  puts("the material table is up");
  /* A click that meets the table before it takes input, or under a late
     box about its file, is lost: clicked again until the question is up. */
  const int64_t question_end = now_ms() + 20000;
  for (;;) {
    if (visible_windows("Erreur") == 1) close_error_box();
    click_in(kTableTitle, 813, 280); /* OKBtn "Sauvegarder" */
    const int64_t look_end = now_ms() + 2000;
    while (visible_windows("Sauvegarder") != 1 && now_ms() < look_end) pause_ms(20);
    if (visible_windows("Sauvegarder") == 1) break;
    CHECK(now_ms() < question_end);
  }
  puts("the question is up");
  return caller;
}

static void question_then_exit(const char* path) {
  static struct PlasmaCall call;
  open_question(open_library(path), &call);
}

int case_question(const char* how, const char* path) {
  if (strcmp(how, "exit") == 0) {
    const int64_t took = exit_took_ms(question_then_exit, path);
    printf("exit with the table's question open: %lld ms\n", (long long)took);
    CHECK(took < 2000);
    return 0;
  }
  CHECK(strcmp(how, "unload") == 0);
  void* lib = open_library(path);
  struct PlasmaCall call;
  const pthread_t caller = open_question(lib, &call);
  const int64_t start = now_ms();
  CHECK(dlclose(lib) == 0);
  const int64_t took = now_ms() - start;
  CHECK(pthread_join(caller, NULL) == 0);
  printf("unload with the table's question open: %lld ms\n", (long long)took);
  CHECK(call.result == 2);
  CHECK(took < kModalUnloadBoundMs);
  return 0;
}

typedef int32_t (*ReadParamFn)(int32_t, int32_t*);
typedef int32_t (*WriteParamFn)(int32_t, int32_t, int32_t, int32_t);

int case_hook(const char* how, const char* path) {
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  IntFn process_event = (IntFn)symbol(lib, "_CRVN_ProcessEvent");
  NoArgFn event_state = (NoArgFn)symbol(lib, "_CRVN_EventProcessing");
  /* EventManualControl opens the card, which reads every parameter. */
  CHECK(process_event(0) == 0);
  wait_for_windows(kCardTitle, 1);
  /* Two edits of the card now differ from the board (the hook lets the
     host's own writes through). */
  ReadParamFn read_param = (ReadParamFn)symbol(lib, "_CRVN_ReadParameter");
  WriteParamFn write_param = (WriteParamFn)symbol(lib, "_CRVN_WriteParameter");
  for (int32_t number = 4; number <= 5; ++number) {
    int32_t value = 0;
    CHECK(read_param(number, &value) == 1);
    CHECK(write_param(number, value + 7, 1, 1000) == 1);
  }
  /* EventStartProcess arms the hook. */
  CHECK(process_event(1) == 0);
  int64_t end = now_ms() + 20000;
  while (event_state() != 0) {
    CHECK(now_ms() < end);
    pause_ms(1);
  }
  end = now_ms() + 20000;
  const int writes_before = log_lines_after("", "WriteParameter");
  click_in(kCardTitle, 284 + 41, 350 + 15); /* "Envoyer" */
  const int spin = strcmp(how, "spin") == 0;
  if (spin) {
    /* The hook's first line marks that it runs on the UI thread. */
    NoArgFn speed = (NoArgFn)symbol(lib, "_CRVN_GetCuttingSpeed");
    while (speed() != 91) {
      CHECK(now_ms() < end);
      pause_ms(1);
    }
  } else {
    wait_for_windows(strcmp(how, "error") == 0 ? "Error" : "Script Message", 1);
  }
  const int64_t start = now_ms();
  CHECK(dlclose(lib) == 0);
  const int64_t took = now_ms() - start;
  printf("unload with the hook %s over the card: %lld ms\n", spin ? "spinning" : "showing its box", (long long)took);
  /* A hook that never returns is broken off within the threads' budget. */
  CHECK(took < (spin ? kUnloadBoundMs : kModalUnloadBoundMs));
  /* The board takes a new write pipe once it has read the old one to its
     end: after the next load's connection (its first query) every write
     of this load is in the log. */
  lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  CHECK(dlclose(lib) == 0);
  wait_for_log("", "GetSysInfo", 2);
  const int card_writes = log_lines_after("", "WriteParameter") - writes_before;
  printf("the card's writes that reached the board: %d\n", card_writes);
  CHECK(card_writes <= 1);
  return 0;
}
