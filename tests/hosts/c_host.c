/* A plain C host of the library, built twice: linked with -lCRVN2 (the
   loader maps the library before main; CRVN2_HOST_LINKED) and loading it
   with dlopen. Each case checks what a host must see and exits 0 when
   everything held; a crash or a hang is the test's failure.

     c_host exit [lib]     windows open, the host's C locale unchanged,
                           return from main without dlclose
     c_host rounds N lib   N rounds (at least 2) of load, connect,
                           windows, dlclose: threads and descriptors stay
                           flat; without views the heap in use and the
                           file mappings too, from the second round on
     c_host heap W N lib   W rounds to warm up, then N more: the heap in
                           use grows by less than a small bound a round
     c_host timers lib     two script timers, connect, dlclose: within the
                           unload's budget, no library thread left
     c_host modal lib      the plasma dialog open on another thread (on an
                           X server), dlclose: the dialog ends as cancelled,
                           its caller's values untouched, within a bound
     c_host msgbox lib     the parameter card's "Envoyer" clicked (on an X
                           server), its export fails and its message box is
                           up: dlclose ends the box, lets the click's
                           handler return, then destroys the card
     c_host reload lib     two rounds of load, clicks in the card and in
                           the plasma dialog (on an X server), dlclose: the
                           windows of the second load work as the first's
     c_host monitor N load|card lib
                           N rounds of load (then, with card, connect and
                           the parameter card), the second status monitor
                           on the display (on an X server), dlclose
     c_host locale lib     under a locale whose decimal point is a comma
                           in the environment: a host thread formats and
                           reads numbers while the first window opens
                           (Qt's start); every one has the host's point

     c_host failed-connect lib
                           connect to board 0, then to an instance without
                           a board: every board command returns 0 until a
                           connect succeeds; the runner checks that none
                           reached either board

   The cases with work in flight at the unload or the exit are in
   c_host_inflight.c, those with script work that does not return by itself
   in c_host_scripts.c. The runner (run_host.sh) gives each case a folder of its own with the
   debug settings and scripts the case needs, and an emulated board. */
#include <dirent.h>
#include <dlfcn.h>
#include <locale.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "c_host.h"

#ifdef CRVN2_HOST_LINKED
#include "crvn2/crvn2.h"
#endif
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
/* The sanitizer runtime's allocator interface (GCC ships no header for
   it). */
size_t __sanitizer_get_current_allocated_bytes(void);
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
#endif


#ifndef CRVN2_HOST_LINKED
static int count_entries(const char* dir) {
  DIR* d = opendir(dir);
  if (d == NULL) return -1;
  int n = 0;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n - (strcmp(dir, "/proc/self/fd") == 0 ? 1 : 0); /* the listing's own */
}
/* The name of thread tid of this process ("" when unknown). */
static void thread_name(const char* tid, char* name, size_t size) {
  char path[300];
  snprintf(path, sizeof(path), "/proc/self/task/%s/comm", tid);
  name[0] = 0;
  FILE* f = fopen(path, "r");
  if (f != NULL && fgets(name, (int)size, f) == NULL) name[0] = 0;
  if (f != NULL) fclose(f);
}

/* Counts the threads that run; with print, lists them (for a failure's
   message). Qt's pool workers count only with workers: Qt, loaded for good
   by the first round, starts them for the windows' painting and ends them
   itself once they have idled 30 s; each holds one descriptor (its event
   loop's eventfd) meanwhile. */
static int scan_threads(int workers, int print) {
  DIR* d = opendir("/proc/self/task");
  if (d == NULL) return -1;
  int n = 0;
  struct dirent* e;
  while ((e = readdir(d)) != NULL) {
    if (e->d_name[0] == '.') continue;
    char name[64];
    thread_name(e->d_name, name, sizeof(name));
    if (print) fprintf(stderr, "thread %s: %s", e->d_name, name);
    if (workers || strcmp(name, "Thread (pooled)\n") != 0) ++n;
  }
  closedir(d);
  return n;
}
int threads(void) { return scan_threads(1, 0); }
static int qt_workers(void) { return scan_threads(1, 0) - scan_threads(0, 0); }
void list_threads(void) { scan_threads(1, 1); }
static int descriptors(void) { return count_entries("/proc/self/fd"); }

/* A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing. */
static long status_kb(const char* field) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  const size_t n = strlen(field);
  while (f != NULL && fgets(line, sizeof(line), f) != NULL) {
    if (strncmp(line, field, n) == 0 && line[n] == ':') kb = strtol(line + n + 1, NULL, 10);
  }
  if (f != NULL) fclose(f);
  return kb;
}

/* For a failure's message: what the descriptors lead to. */
static void list_descriptors(void) {
  DIR* d = opendir("/proc/self/fd");
  struct dirent* e;
  while (d != NULL && (e = readdir(d)) != NULL) {
    if (e->d_name[0] == '.') continue;
    char path[300], target[512];
    snprintf(path, sizeof(path), "/proc/self/fd/%s", e->d_name);
    const ssize_t n = readlink(path, target, sizeof(target) - 1);
    target[n > 0 ? n : 0] = 0;
    fprintf(stderr, "descriptor %s: %s\n", e->d_name, target);
  }
  if (d != NULL) closedir(d);
}

/* The mappings of files (shared objects, mapped lock files); with print,
   lists them. The allocators' anonymous mappings do not count: the
   sanitizer's come and go with its quarantine. */
static int file_mappings(int print) {
  FILE* f = fopen("/proc/self/maps", "r");
  if (f == NULL) return -1;
  int n = 0;
  char line[1024];
  while (fgets(line, sizeof(line), f) != NULL) {
    const char* file = strchr(line, '/');
    if (file == NULL) continue;
    ++n;
    if (print) fprintf(stderr, "mapping %s", file);
  }
  fclose(f);
  return n;
}

#ifdef __SANITIZE_ADDRESS__
/* The sanitizer's interceptor of __cxa_atexit adds an entry of its own to
   the C library's exit list at every registration, and never takes it
   off: the list, which the library's static objects and exit handler use
   at every load, grows by a block of 32 entries (1040 bytes on 64 bits)
   for every 16 registrations. Those blocks are the sanitizer's, not the
   library's: blocks of their size are counted apart. */
enum { kExitListBlock = 16 + 32 * 32 };
static volatile long g_exit_list_bytes;
static void count_exit_list_block(const volatile void* p, size_t size) {
  (void)p;
  if (size == kExitListBlock) __atomic_add_fetch(&g_exit_list_bytes, size, __ATOMIC_RELAXED);
}
static void uncount_exit_list_block(const volatile void* p) {
  if (__sanitizer_get_allocated_size(p) == kExitListBlock)
    __atomic_sub_fetch(&g_exit_list_bytes, kExitListBlock, __ATOMIC_RELAXED);
}
#endif

/* Bytes of the heap in use: what malloc handed out and was not freed (the
   runner gives every thread the one arena that mallinfo2 reports). */
static long heap_in_use(void) {
#ifdef __SANITIZE_ADDRESS__
  return (long)__sanitizer_get_current_allocated_bytes() - __atomic_load_n(&g_exit_list_bytes, __ATOMIC_RELAXED);
#else
  const struct mallinfo2 m = mallinfo2();
  return (long)(m.uordblks + m.hblkhd);
#endif
}

int64_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

#endif

void* open_library(const char* path) {
#ifdef CRVN2_HOST_LINKED
  (void)path;
  /* A reference keeps the library among the program's needed ones. */
  static int32_t (*volatile keep)(int32_t) = _CRVN_Connect;
  (void)keep;
  return RTLD_DEFAULT;
#else
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) fprintf(stderr, "dlopen: %s\n", dlerror());
  CHECK(lib != NULL);
  return lib;
#endif
}

void* symbol(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  if (p == NULL) fprintf(stderr, "missing %s\n", name);
  CHECK(p != NULL);
  return p;
}

/* The C library formats and reads numbers as the host's locale says. */
static void check_locale(const char* before) {
  const char* now = setlocale(LC_ALL, NULL);
  if (strcmp(now, before) != 0) fprintf(stderr, "locale was %s, now %s\n", before, now);
  CHECK(strcmp(now, before) == 0);
  char text[32];
  snprintf(text, sizeof(text), "%.2f", 3.5);
  CHECK(strcmp(text, "3.50") == 0);
  CHECK(strtod("2.75", NULL) == 2.75);
}

static void open_windows(void* lib) {
  ((VoidFn)symbol(lib, "_CRVN_UserMBBitDlg"))();
  ((ParamsFn)symbol(lib, "_CRVN_ParametersDlg"))(1, 1, 1, "");
  ((VoidFn)symbol(lib, "_CRVN_BasicControlDlg"))();
}

static int case_exit(const char* path) {
  char before[256];
  snprintf(before, sizeof(before), "%s", setlocale(LC_ALL, NULL));
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  open_windows(lib);
  check_locale(before);
  puts("exit without unload");
  fflush(stdout);
  return 0; /* the library stays loaded: the exit ends it */
}

#ifndef CRVN2_HOST_LINKED
static void round_trip(const char* path) {
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  open_windows(lib);
  CHECK(dlclose(lib) == 0);
}

/* A heap that holds flat may still differ by what the C library's loader
   replaces every round (the library's thread-local block, its dlerror
   state): a few hundred bytes, far below a leak of a few objects a round. */
static const long kHeapSlackBytes = 1024;

/* From now on heap_in_use() leaves out what is not the library's. */
static void start_heap_count(void) {
#ifdef __SANITIZE_ADDRESS__
  __sanitizer_install_malloc_and_free_hooks(count_exit_list_block, uncount_exit_list_block);
#endif
}

static int case_rounds(int n, const char* path) {
  start_heap_count();
  CHECK(n >= 2);
  const int threads0 = threads(), fds0 = descriptors();
  round_trip(path); /* the first round may map Qt for good */
  int workers = qt_workers();
  const int threads1 = threads() - workers, fds1 = descriptors() - workers;
  const long rss1 = status_kb("VmRSS");
  /* The second round makes what the C library keeps once a library has been
     unloaded; from then on the heap and the mappings hold. */
  round_trip(path);
  const long heap2 = heap_in_use();
  const int maps2 = file_mappings(0);
  for (int i = 2; i < n; ++i) round_trip(path);
  workers = qt_workers();
  const int threads_n = threads() - workers, fds_n = descriptors() - workers;
  const long heap_n = heap_in_use();
  const int maps_n = file_mappings(0);
  printf("threads %d / %d / %d, descriptors %d / %d / %d (before, after 1, after %d rounds)\n", threads0,
         threads1, threads_n, fds0, fds1, fds_n, n);
  printf("memory: VmRSS %ld kB after 1 round, %ld kB after %d (VmHWM %ld kB); heap in use %ld / %ld bytes, "
         "file mappings %d / %d (after 2, after %d rounds)\n",
         rss1, status_kb("VmRSS"), n, status_kb("VmHWM"), heap2, heap_n, maps2, maps_n, n);
  if (threads_n != threads1) list_threads();
  if (fds_n != fds1) list_descriptors();
  CHECK(threads_n == threads1);
  CHECK(fds_n == fds1);
  if (getenv("CRVN2_HOST_NO_VIEWS") != NULL) {
    /* Without views nothing of Qt is loaded: everything is given back. */
    CHECK(threads1 == threads0);
    CHECK(fds1 == fds0);
    if (maps_n != maps2) file_mappings(1);
    CHECK(maps_n == maps2);
    CHECK(heap_n - heap2 <= kHeapSlackBytes);
  }
  return 0;
}

/* What a round with the windows may leave on the heap. A round allocates
   some megabytes; Qt's caches keep a little of them, now and then a step
   (a table that grows), less and less as they fill. The median of the
   rounds' growths is blind to those steps and sees a steady leak. */
static const long kHeapPerRoundBound = 16 * 1024;
enum { kMaxHeapRounds = 64 };

static int compare_longs(const void* a, const void* b) {
  const long x = *(const long*)a, y = *(const long*)b;
  return (x > y) - (x < y);
}

static int case_heap(int warm_up, int n, const char* path) {
  CHECK(n > 0 && n <= kMaxHeapRounds);
  start_heap_count();
  for (int i = 0; i < warm_up; ++i) round_trip(path);
  long growth[kMaxHeapRounds];
  const long start = heap_in_use();
  long last = start;
  for (int i = 0; i < n; ++i) {
    round_trip(path);
    const long now = heap_in_use();
    growth[i] = now - last;
    last = now;
  }
  qsort(growth, (size_t)n, sizeof(growth[0]), compare_longs);
  const long median = growth[(n - 1) / 2];
  printf("heap in use: %ld bytes after %d rounds, %+ld over %d more (median %+ld a round)\n", start, warm_up,
         last - start, n, median);
  CHECK(median < kHeapPerRoundBound);
  return 0;
}

static int case_timers(const char* path) {
  const int threads0 = threads();
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  CHECK(threads() >= threads0 + 2); /* both timer threads run */
  const int64_t start = now_ms();
  CHECK(dlclose(lib) == 0);
  const int64_t took = now_ms() - start;
  printf("unload with two script timers: %lld ms\n", (long long)took);
  CHECK(took < kUnloadBoundMs);
  if (threads() != threads0) list_threads();
  CHECK(threads() == threads0);
  return 0;
}

static void* call_plasma_dialog(void* arg) {
  struct PlasmaCall* c = (struct PlasmaCall*)arg;
  double* n = c->numbers;
  int32_t* f = c->flags;
  c->result = c->fn(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &f[0], &f[1], &f[2], &f[3]);
  return NULL;
}

/* Opens the plasma dialog on a new host thread, every value it could
   write set to -1 beforehand. */
pthread_t start_plasma_dialog(void* lib, struct PlasmaCall* call) {
  memset(call, 0, sizeof(*call));
  call->fn = (PlasmaFn)symbol(lib, "_CRVN_PlasmaSettingDlg");
  for (int i = 0; i < 6; ++i) call->numbers[i] = -1.0;
  for (int i = 0; i < 4; ++i) call->flags[i] = -1;
  call->result = -1;
  pthread_t caller;
  CHECK(pthread_create(&caller, NULL, call_plasma_dialog, call) == 0);
  return caller;
}

static int case_modal(const char* path) {
  void* lib = open_library(path);
  struct PlasmaCall call;
  pthread_t caller = start_plasma_dialog(lib, &call);
  /* xdotool waits until the dialog's window is on the display. */
  CHECK(system("xdotool search --sync --onlyvisible --name 'Conditions de coupe' >/dev/null") == 0);
  const int64_t start = now_ms();
  CHECK(dlclose(lib) == 0);
  const int64_t took = now_ms() - start;
  CHECK(pthread_join(caller, NULL) == 0);
  printf("unload with a modal dialog open on another thread: %lld ms\n", (long long)took);
  CHECK(call.result == 2);
  for (int i = 0; i < 6; ++i) CHECK(call.numbers[i] == -1.0);
  for (int i = 0; i < 4; ++i) CHECK(call.flags[i] == -1);
  CHECK(took < kModalUnloadBoundMs);
  return 0;
}
/* The visible windows whose title is exactly title, counted by xdotool. */
int visible_windows(const char* title) {
  char command[256];
  snprintf(command, sizeof(command), "xdotool search --onlyvisible --name '^%s$' 2>/dev/null", title);
  FILE* p = popen(command, "r");
  CHECK(p != NULL);
  int n = 0;
  char line[64];
  while (fgets(line, sizeof(line), p) != NULL) ++n;
  pclose(p);
  return n;
}

/* Waits (within a bound) until exactly n windows titled title are on the
   display. */
void wait_for_windows(const char* title, int n) {
  const int64_t end = now_ms() + 20000;
  while (visible_windows(title) != n) {
    CHECK(now_ms() < end);
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, NULL); /* between two looks at the display */
  }
}

/* Clicks at (x, y) of the client area of the visible window titled title. */
void click_in(const char* title, int x, int y) {
  char command[256];
  snprintf(command, sizeof(command),
           "xdotool search --sync --onlyvisible --name '^%s$' mousemove --window %%1 %d %d click 1", title, x, y);
  CHECK(system(command) == 0);
}


static int case_msgbox(const char* path) {
  void* lib = open_library(path);
  CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
  /* The export goes to a folder that does not exist: it fails, and the
     click's handler shows a box saying so (titled as the card). */
  char file[512];
  snprintf(file, sizeof(file), "%s/missing/card.prm", getenv("HOME"));
  ((ParamsFn)symbol(lib, "_CRVN_ParametersDlg"))(1, 1, 1, file);
  click_in(kCardTitle, 284 + 41, 350 + 15); /* "Envoyer" */
  wait_for_windows(kCardTitle, 2);
  const int64_t start = now_ms();
  CHECK(dlclose(lib) == 0);
  const int64_t took = now_ms() - start;
  printf("unload with the card's message box open: %lld ms\n", (long long)took);
  CHECK(took < kModalUnloadBoundMs);
  return 0;
}

/* Each round: the card's "Fermer" closes it, the plasma dialog opened on a
   host thread ends with its "Annuler" (its caller returns), and the unload
   keeps its budget. The second round after a reload must do as the first. */
static int case_reload(const char* path) {
  for (int round = 1; round <= 2; ++round) {
    void* lib = open_library(path);
    CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
    ((ParamsFn)symbol(lib, "_CRVN_ParametersDlg"))(1, 1, 1, "");
    click_in(kCardTitle, 284 + 3 * 88 + 41, 350 + 15); /* "Fermer" */
    wait_for_windows(kCardTitle, 0);

    struct PlasmaCall call;
    pthread_t caller = start_plasma_dialog(lib, &call);
    click_in(kPlasmaTitle, 304 + 37, 312 + 12); /* "Annuler" */
    CHECK(pthread_join(caller, NULL) == 0);
    CHECK(call.result == 2);

    const int64_t start = now_ms();
    CHECK(dlclose(lib) == 0);
    const int64_t took = now_ms() - start;
    printf("round %d: unload %lld ms\n", round, (long long)took);
    CHECK(took < kUnloadBoundMs);
  }
  return 0;
}

static const char kMonitorTitle[] = "StatusMonitor2";

static int case_monitor(int n, const char* calls, const char* path) {
  const int card = strcmp(calls, "card") == 0;
  CHECK(n > 0 && (card || strcmp(calls, "load") == 0));
  for (int round = 1; round <= n; ++round) {
    void* lib = open_library(path);
    if (card) {
      CHECK(((ConnectFn)symbol(lib, "_CRVN_Connect"))(0) == 1);
      ((ParamsFn)symbol(lib, "_CRVN_ParametersDlg"))(1, 1, 1, "");
    }
    wait_for_windows(kMonitorTitle, 1);
    CHECK(dlclose(lib) == 0);
    wait_for_windows(kMonitorTitle, 0);
  }
  printf("the status monitor showed in %d of %d loads (%s)\n", n, n, calls);
  return 0;
}

/* The host's thread that formats and reads numbers until told to stop. */
struct NumberLoop {
  volatile int stop;
  long calls;
  long wrong;
  char first_wrong[32];
};

static void* format_numbers(void* arg) {
  struct NumberLoop* loop = (struct NumberLoop*)arg;
  while (!__atomic_load_n(&loop->stop, __ATOMIC_ACQUIRE)) {
    char text[32];
    snprintf(text, sizeof(text), "%.2f", 3.5);
    __atomic_fetch_add(&loop->calls, 1, __ATOMIC_RELAXED);
    if (strcmp(text, "3.50") != 0 || strtod("2.75", NULL) != 2.75) {
      if (loop->wrong++ == 0) snprintf(loop->first_wrong, sizeof(loop->first_wrong), "%s", text);
    }
  }
  return NULL;
}

static int case_locale(const char* path) {
  const char* environment = getenv("LC_ALL");
  CHECK(environment != NULL);
  char before[256];
  snprintf(before, sizeof(before), "%s", environment);
  struct NumberLoop loop;
  memset(&loop, 0, sizeof(loop));
  pthread_t thread;
  CHECK(pthread_create(&thread, NULL, format_numbers, &loop) == 0);
  while (__atomic_load_n(&loop.calls, __ATOMIC_RELAXED) == 0) sched_yield(); /* it runs */
  void* lib = open_library(path);
  ((VoidFn)symbol(lib, "_CRVN_UserMBBitDlg"))(); /* Qt starts here */
  CHECK(dlclose(lib) == 0);
  __atomic_store_n(&loop.stop, 1, __ATOMIC_RELEASE);
  CHECK(pthread_join(thread, NULL) == 0);
  printf("%ld numbers formatted while the first window opened, %ld wrong%s%s\n", loop.calls, loop.wrong,
         loop.wrong > 0 ? ", the first: " : "", loop.first_wrong);
  CHECK(loop.wrong == 0);
  CHECK(strcmp(setlocale(LC_ALL, NULL), "C") == 0);
  CHECK(getenv("LC_ALL") != NULL && strcmp(getenv("LC_ALL"), before) == 0);
  return 0;
}
#endif

typedef int32_t (*OneFn)(int32_t);
typedef int32_t (*OutFn)(int32_t*);
typedef int32_t (*InOutFn)(int32_t, int32_t*);
typedef int32_t (*TwoFn)(int32_t, int32_t);

/* The commands tried after the failed connect, queries and commands that
   only send: 1 when every one returned 0 (a failed query leaves its value
   at 0). */
static int failed_commands(void* lib) {
  int32_t v[4] = {7, 7, 7, 7};
  int failed = 0;
  failed += ((InOutFn)symbol(lib, "_CRVN_GetBoardStatus"))(1, v) == 0;
  failed += ((OutFn)symbol(lib, "_CRVN_GetInputAll"))(v) == 0;
  failed += ((InOutFn)symbol(lib, "_CRVN_ReadUserMem"))(0, v) == 0;
  failed += ((TwoFn)symbol(lib, "_CRVN_SetOutput"))(1, 1) == 0;
  failed += ((TwoFn)symbol(lib, "_CRVN_WriteUserMem"))(0, 5) == 0;
  failed += ((OneFn)symbol(lib, "_CRVN_SetOutputAll"))(3) == 0;
  failed += ((OneFn)symbol(lib, "_CRVN_ErrorReset"))(1) == 0;
  return failed == 7 && v[0] == 0;
}

static int case_failed_connect(const char* path) {
  void* lib = open_library(path);
  ConnectFn connect = (ConnectFn)symbol(lib, "_CRVN_Connect");
  OutFn get_inputs = (OutFn)symbol(lib, "_CRVN_GetInputAll");
  CHECK(connect(0) == 1);
  CHECK(connect(5) == 0);
  for (int round = 0; round < 3; ++round) CHECK(failed_commands(lib));
  /* A query on each board after a connect that succeeds: once it is
     answered, everything sent to that board before it is in the log. */
  int32_t v = 0;
  CHECK(connect(1) == 1);
  CHECK(get_inputs(&v) == 1);
  CHECK(connect(0) == 1);
  CHECK(get_inputs(&v) == 1);
  CHECK(((int32_t(*)(void))symbol(lib, "_CRVN_Disconnect"))() == 1);
  puts("every command failed after the failed connect");
  return 0; /* the library stays loaded: the exit ends it */
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr,
            "usage: %s exit|failed-connect|rounds N|heap W N|timers|modal|msgbox|reload|monitor N load|card|locale|"
            "early|quick-exit|step unload|step exit|jog|hook-box|hook-error|hook-spin|hook-exit|exec|param-wait|"
            "question unload|question exit [libCRVN2.so]\n",
            argv[0]);
    return 2;
  }
  const char* lib = argv[argc - 1];
  setvbuf(stdout, NULL, _IOLBF, 0); /* a hung case still shows how far it got */
  if (strcmp(argv[1], "exit") == 0) return case_exit(lib);
  if (strcmp(argv[1], "failed-connect") == 0) return case_failed_connect(lib);
#ifndef CRVN2_HOST_LINKED
  if (strcmp(argv[1], "rounds") == 0 && argc == 4) return case_rounds(atoi(argv[2]), lib);
  if (strcmp(argv[1], "heap") == 0 && argc == 5) return case_heap(atoi(argv[2]), atoi(argv[3]), lib);
  if (strcmp(argv[1], "timers") == 0) return case_timers(lib);
  if (strcmp(argv[1], "modal") == 0) return case_modal(lib);
  if (strcmp(argv[1], "msgbox") == 0) return case_msgbox(lib);
  if (strcmp(argv[1], "reload") == 0) return case_reload(lib);
  if (strcmp(argv[1], "monitor") == 0 && argc == 5) return case_monitor(atoi(argv[2]), argv[3], lib);
  if (strcmp(argv[1], "locale") == 0) return case_locale(lib);
  if (strcmp(argv[1], "early") == 0) return case_early(lib);
  if (strcmp(argv[1], "quick-exit") == 0) return case_quick_exit(lib);
  if (strcmp(argv[1], "step") == 0 && argc == 4) return case_step(argv[2], lib);
  if (strcmp(argv[1], "jog") == 0) return case_jog(lib);
  if (strcmp(argv[1], "hook-exit") == 0) return case_hook_exit(lib);
  if (strncmp(argv[1], "hook-", 5) == 0) return case_hook(argv[1] + 5, lib);
  if (strcmp(argv[1], "exec") == 0) return case_exec(lib);
  if (strcmp(argv[1], "param-wait") == 0) return case_param_wait(lib);
  if (strcmp(argv[1], "question") == 0 && argc == 4) return case_question(argv[2], lib);
#endif
  fprintf(stderr, "unknown case %s\n", argv[1]);
  return 2;
}
