/* A host with the trace and its file switched on by its debug settings
   (Verbose=2 in CRVN2Debug.ini beside it), loading the library with dlopen:
     trace-fifo LIB   a FIFO nobody reads at the trace file's name: the load
                      and a later _CRVN_SetVerboseMode(2) return, the trace
                      goes on without a file, the FIFO stays a FIFO;
     trace-crash LIB  a child process loads the library, traces n calls
                      (simulated _CRVN_SetOutput) and dies by abort(),
                      _exit() or SIGKILL: the file holds its n lines, whole. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "c_check.h"

typedef int32_t (*OneFn)(int32_t);
typedef int32_t (*TwoFn)(int32_t, int32_t);

static char g_folder[PATH_MAX];

/* The host's folder, where the library looks for its settings. */
static void find_folder(void) {
  const ssize_t n = readlink("/proc/self/exe", g_folder, sizeof g_folder - 1);
  CHECK(n > 0);
  g_folder[n] = '\0';
  char* slash = strrchr(g_folder, '/');
  CHECK(slash != NULL);
  *slash = '\0';
}

static void path_of(const char* name, char* out, size_t size) {
  CHECK((size_t)snprintf(out, size, "%s/%s", g_folder, name) < size);
}

static void write_settings(void) {
  char path[PATH_MAX];
  path_of("CRVN2Debug.ini", path, sizeof path);
  FILE* f = fopen(path, "wb");
  CHECK(f != NULL);
  fputs("[Debug]\r\nVerbose=2\r\n", f);
  CHECK(fclose(f) == 0);
}

static void* symbol(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  if (p == NULL) {
    fprintf(stderr, "no symbol %s\n", name);
    exit(1);
  }
  return p;
}

/* n simulated calls, each traced as "SetOutput 1 to <i & 1>". */
static void trace_calls(void* lib, int n) {
  OneFn simulate = (OneFn)symbol(lib, "_CRVN_SetSimulationMode");
  TwoFn set_output = (TwoFn)symbol(lib, "_CRVN_SetOutput");
  CHECK(simulate(1) == 1);
  for (int i = 0; i < n; ++i) CHECK(set_output(1, i & 1) == 1);
}

static int is_fifo(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

static int case_fifo(const char* lib_path) {
  char trace[PATH_MAX];
  path_of("CRVN2DebugFile.txt", trace, sizeof trace);
  write_settings();
  CHECK(mkfifo(trace, 0600) == 0);
  void* lib = dlopen(lib_path, RTLD_NOW | RTLD_LOCAL); /* waited for a reader for good */
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  CHECK(((OneFn)symbol(lib, "_CRVN_SetVerboseMode"))(2) == 1); /* the same at run time */
  trace_calls(lib, 3);
  CHECK(is_fifo(trace));
  CHECK(dlclose(lib) == 0);
  CHECK(is_fifo(trace));
  puts("the load and the trace switch left the FIFO alone");
  return 0;
}

enum Death { kAbort, kExit, kKill };
static const char* const kDeathNames[] = {"abort()", "_exit()", "SIGKILL"};

static void child(const char* lib_path, int n, enum Death death) {
  void* lib = dlopen(lib_path, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) _exit(3);
  trace_calls(lib, n);
  switch (death) {
    case kAbort: signal(SIGABRT, SIG_DFL); abort();
    case kKill: kill(getpid(), SIGKILL); break;
    case kExit: break;
  }
  _exit(0);
}

/* Whole lines "<stamp> SetOutput 1 to <i & 1>" in order; -1 at the first
   line that is not, or at a cut last line. */
static int whole_lines(const char* path) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return -1;
  char line[256];
  int n = 0;
  while (fgets(line, sizeof line, f) != NULL) {
    const size_t len = strlen(line);
    char expected[32];
    snprintf(expected, sizeof expected, " SetOutput 1 to %d\n", n & 1);
    const char* text = strchr(line + strspn(line, " "), ' ');
    if (len == 0 || line[len - 1] != '\n' || text == NULL || strcmp(text, expected) != 0) {
      fprintf(stderr, "line %d: %s\n", n + 1, line);
      n = -1;
      break;
    }
    ++n;
  }
  fclose(f);
  return n;
}

static int case_crash(const char* lib_path) {
  char trace[PATH_MAX];
  path_of("CRVN2DebugFile.txt", trace, sizeof trace);
  write_settings();
  static const int kCounts[] = {14, 1004};
  for (int d = kAbort; d <= kKill; ++d) {
    for (size_t c = 0; c < sizeof kCounts / sizeof kCounts[0]; ++c) {
      const int n = kCounts[c];
      unlink(trace);
      const pid_t pid = fork();
      CHECK(pid >= 0);
      if (pid == 0) child(lib_path, n, (enum Death)d);
      int status = 0;
      CHECK(waitpid(pid, &status, 0) == pid);
      const int died = d == kExit ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                  : WIFSIGNALED(status) && WTERMSIG(status) == (d == kAbort ? SIGABRT : SIGKILL);
      if (!died) {
        fprintf(stderr, "the child of %s after %d calls ended with status 0x%x\n", kDeathNames[d], n, status);
        return 1;
      }
      const int lines = whole_lines(trace);
      printf("%s after %d traced calls: %d whole lines\n", kDeathNames[d], n, lines);
      CHECK(lines == n);
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s trace-fifo|trace-crash libCRVN2.so\n", argv[0]);
    return 2;
  }
  setvbuf(stdout, NULL, _IOLBF, 0); /* a hung case still shows how far it got */
  find_folder();
  if (strcmp(argv[1], "trace-fifo") == 0) return case_fifo(argv[2]);
  if (strcmp(argv[1], "trace-crash") == 0) return case_crash(argv[2]);
  fprintf(stderr, "unknown case %s\n", argv[1]);
  return 2;
}
