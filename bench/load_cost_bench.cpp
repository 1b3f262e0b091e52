// The cost of a display for a host that never opens a window: each sample
// is a fresh process that loads libCRVN2.so, makes one call
// (_CRVN_SetSimulationMode) and unloads it; it reports the time of the three
// and its peak resident memory. Processes with a display (Qt's offscreen
// platform, which needs no server: views are possible, as with a reachable
// DISPLAY) and without one alternate, the side that runs first swapped
// every pair. Prints both sides' medians and their ratios; the views
// module and Qt are loaded only for a first window, so the ratios should
// stay near 1.
//
//   load_cost_bench [pairs] [libCRVN2.so]
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_stats.h"

namespace {

// A line of /proc/self/status in kB ("VmHWM"); -1 when missing.
long status_kb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  }
  std::fclose(f);
  return kb;
}

// In the child: load, call, unload; "<ms> <peak kB>" on stdout.
int child(const char* lib) {
  const auto t = bench::Clock::now();
  void* h = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto simulate = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(h, "_CRVN_SetSimulationMode"));
  if (simulate == nullptr || simulate(1) != 1) return 1;
  if (dlclose(h) != 0) return 1;
  const double ms = bench::seconds_since(t) * 1000;
  std::printf("%.3f %ld\n", ms, status_kb("VmHWM"));
  return 0;
}

struct Sample {
  double ms = 0;
  double peak_mb = 0;
};

// One process of one side; false when it failed.
bool sample(const char* self, const char* lib, bool display, Sample* out) {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return false;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    close(out_pipe[0]);
    close(out_pipe[1]);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (display) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
      unsetenv("QT_QPA_PLATFORM");
    }
    execl(self, self, "--child", lib, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_pipe[1]);
  char buf[128] = {0};
  const ssize_t n = read(out_pipe[0], buf, sizeof(buf) - 1);
  close(out_pipe[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) return false;
  long kb = 0;
  if (std::sscanf(buf, "%lf %ld", &out->ms, &kb) != 2) return false;
  out->peak_mb = kb / 1024.0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2]);
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 20;
  const char* lib = argc > 2 ? argv[2] : CRVN2_SO;
  std::vector<double> with_ms, without_ms, with_mb, without_mb, time_ratio, rss_ratio;
  // One process of each side first, unmeasured: the files are in the page
  // cache for both.
  Sample warm;
  if (!sample(argv[0], lib, true, &warm) || !sample(argv[0], lib, false, &warm)) {
    std::fprintf(stderr, "load_cost_bench: a process failed\n");
    return 1;
  }
  for (int k = 0; k < pairs; ++k) {
    Sample s[2];
    for (int i = 0; i < 2; ++i) {
      const bool display = (k % 2 == 0) == (i == 0);
      if (!sample(argv[0], lib, display, &s[display ? 0 : 1])) {
        std::fprintf(stderr, "load_cost_bench: a process failed\n");
        return 1;
      }
    }
    with_ms.push_back(s[0].ms);
    without_ms.push_back(s[1].ms);
    with_mb.push_back(s[0].peak_mb);
    without_mb.push_back(s[1].peak_mb);
    time_ratio.push_back(s[0].ms / s[1].ms);
    rss_ratio.push_back(s[0].peak_mb / s[1].peak_mb);
  }
  bench::print_figure("load, one call and unload, with a display", bench::spread_of(with_ms), " ms", "reported");
  bench::print_figure("load, one call and unload, without a display", bench::spread_of(without_ms), " ms", "reported");
  bench::print_figure("the same, with against without a display", bench::spread_of(time_ratio), "x",
                      "about 1 (no Qt without a window)");
  bench::print_figure("peak resident memory, with a display", bench::spread_of(with_mb), " MB", "reported");
  bench::print_figure("peak resident memory, without a display", bench::spread_of(without_mb), " MB", "reported");
  bench::print_figure("peak resident memory, with against without a display", bench::spread_of(rss_ratio), "x",
                      "about 1 (no Qt without a window)");
  return 0;
}
