// The trace's cost with its file. A simulated _CRVN_SetOutput (traced before
// the simulation test: one line a call, "SetOutput 1 to 0") in blocks of
// three sides, the side that runs first turning every block:
// - trace on with the file (mode 2): each line goes to the file in one
//   system call, as the library writes it;
// - trace off (mode 0): one pointer test;
// - the older buffered form, for comparison: the same line, tags and line
//   end through a 4 KB stdio buffer under a lock, so a line reached the file
//   only when the buffer filled (and was lost when the host died first).
// The files lie in a temporary folder (TMPDIR, else /tmp); each block starts
// with an empty file. Every figure is the median of the per-block values
// with its 95 % interval, beside its goal. Then the system calls per traced
// call of the file and of the buffered form, counted under strace in runs of
// their own.
//
//   trace_file_bench [calls per block]
//   trace_file_bench --count file|buffered N   N calls between strace markers
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "bench_stats.h"
#include "syscall_count.h"
#include "core/runtime/script_activity.h"
#include "core/runtime/timer.h"
#include "core/runtime/trace.h"
#include "crvn2/crvn2.h"
#include "platform/host_folder.h"
#include "temp_dir.h"

namespace {

using crvn::trace::g_sink;

// The older sink: line, tags and line end into a stdio stream whose buffer
// holds them until it is full.
std::mutex g_buffered_mu;
std::FILE* g_buffered = nullptr;
char g_buffered_space[4096];

int buffered_sink(const char* line) {
  std::lock_guard<std::mutex> lock(g_buffered_mu);
  std::fwrite(line, 1, std::strlen(line), g_buffered);
  const int depth = crvn::ScriptCallDepth.load(std::memory_order_relaxed);
  if (depth != 0) std::fprintf(g_buffered, " (INLUA=%d) ", depth);
  if (crvn::InEvent.load(std::memory_order_relaxed)) std::fputs(" (USING LUA)", g_buffered);
  if (crvn::InTimerCall.load(std::memory_order_relaxed)) std::fputs(" (IN TIMER)", g_buffered);
  std::fputc('\n', g_buffered);
  return 1;
}

enum Side { kFile, kOff, kBuffered, kSides };
const char* const kSideNames[kSides] = {"trace on, file", "trace off", "older buffered form"};

// Puts the trace in the side's state with an empty file.
void enter(Side side) {
  switch (side) {
    case kFile: _CRVN_SetVerboseMode(2); break;
    case kOff: _CRVN_SetVerboseMode(0); break;
    case kBuffered:
      std::fflush(g_buffered);
      if (::ftruncate(fileno(g_buffered), 0) != 0) std::perror("ftruncate");
      std::rewind(g_buffered);
      _CRVN_SetVerboseMode(0);
      g_sink.store(&buffered_sink);
      break;
    case kSides: break;
  }
}

bool calls(int n) {
  for (int i = 0; i < n; ++i)
    if (_CRVN_SetOutput(1, i & 1) != 1) return false;
  return true;
}

// Sets the folder, the clock and the buffered form's file up.
bool set_up(const crvn::testing::TempDir& dir) {
  crvn::platform::set_host_folder_for_tests(dir.path());
  crvn::global_timer().Init(false);
  g_buffered = std::fopen(dir.file("buffered.txt").c_str(), "wb");
  if (g_buffered == nullptr || std::setvbuf(g_buffered, g_buffered_space, _IOFBF, sizeof g_buffered_space) != 0) {
    std::fprintf(stderr, "cannot open the buffered form's file\n");
    return false;
  }
  _CRVN_SetSimulationMode(1);
  return true;
}

int count_run(const char* side, int n) {
  crvn::testing::TempDir dir;
  if (!set_up(dir)) return 1;
  enter(std::strcmp(side, "file") == 0 ? kFile : kBuffered);
  calls(100);  // warm-up
  bench::mark_begin();
  const bool ok = calls(n);
  bench::mark_end();
  _CRVN_SetVerboseMode(0);
  crvn::trace::close_file();
  std::fclose(g_buffered);
  return ok ? 0 : 1;
}

void print_syscalls(const char* side, const char* what, const char* goal) {
  constexpr int kCalls = 20000;
  crvn::testing::TempDir folder;
  const bench::SyscallCounts c =
      bench::count_syscalls({bench::own_path(), "--count", side, std::to_string(kCalls)}, folder.path());
  if (!c.ok) {
    std::printf("  system calls per traced call, %s: not counted (strace did not run)\n", what);
    return;
  }
  std::printf("  system calls per traced call, %s: %.4f (", what, double(c.total()) / kCalls);
  const char* sep = "";
  for (const auto& [name, count] : c.by_name) {
    std::printf("%s%s %.4f", sep, name.c_str(), double(count) / kCalls);
    sep = ", ";
  }
  std::printf("); goal %s\n", goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) return count_run(argv[2], std::atoi(argv[3]));
  const int per_block = argc > 1 ? std::atoi(argv[1]) : 20000;
  constexpr int kBlocks = 30;
  if (per_block <= 0) {
    std::fprintf(stderr, "usage: %s [calls per block]\n", argv[0]);
    return 2;
  }
  crvn::testing::TempDir dir;
  if (!set_up(dir)) return 1;
  for (int s = 0; s < kSides; ++s) {  // warm-up
    enter(static_cast<Side>(s));
    calls(1000);
  }

  std::vector<double> seconds[kSides];
  for (int k = 0; k < kBlocks; ++k) {
    for (int j = 0; j < kSides; ++j) {
      const Side side = static_cast<Side>((k + j) % kSides);
      enter(side);
      const auto t = bench::Clock::now();
      if (!calls(per_block)) {
        std::fprintf(stderr, "a simulated call failed\n");
        return 1;
      }
      seconds[side].push_back(bench::seconds_since(t));
    }
  }
  _CRVN_SetVerboseMode(0);
  _CRVN_SetSimulationMode(0);
  crvn::trace::close_file();
  std::fclose(g_buffered);

  std::printf("simulated _CRVN_SetOutput, one trace line a call, %d blocks of %d per side, files in %s\n", kBlocks,
              per_block, dir.path().c_str());
  for (int s = 0; s < kSides; ++s)
    bench::print_figure((std::string("  ") + kSideNames[s] + ", per call").c_str(),
                        bench::spread_of(bench::per_call(seconds[s], per_block, 1e-6)), " us", "-");
  auto ratio = [&](Side a, Side b) {
    std::vector<double> r;
    for (size_t i = 0; i < seconds[a].size(); ++i) r.push_back(seconds[a][i] / seconds[b][i]);
    return bench::spread_of(r);
  };
  bench::print_figure("  trace on with the file / trace off, per block", ratio(kFile, kOff), "",
                      "- (a formatted line, a clock reading and a file write against a pointer test)");
  bench::print_figure("  trace on with the file / older buffered form, per block", ratio(kFile, kBuffered), "",
                      "- (the price of one system call a line, where the older form made one per 4 KB)");
  print_syscalls("file", "trace on with the file", "1 (the line's one write)");
  print_syscalls("buffered", "older buffered form", "- (one write per 4 KB)");
  return 0;
}
