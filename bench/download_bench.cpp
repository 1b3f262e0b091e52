// Downloads a large generated file (1 GiB unless a size in MiB is given)
// from the loopback test server (or from any server with --url URL BYTES,
// e.g. nginx), each download in a child process so that its time and peak
// resident memory are its own, every target on a RAM-backed folder
// (/dev/shm) so that no side pays the other's write-back:
// - the program's HTTP stack alone (one session streaming into a file)
//   against "curl -s -o" of the same URL;
// - the whole Downloader program as a user runs it (offscreen, its stored
//   target seeded, ended once the file is whole) against "curl -s -o";
// both in pairs that alternate which side runs first, printing the median
// of the pairs' time and user-time ratios with their 95 % intervals beside
// the goals. A file of a sixteenth of the size shows whether memory grows
// with the size. The test server runs in a process of its own: a child's
// peak resident memory starts from its parent's, so the measuring process
// stays small.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "http_test_scenario.h"
#include "http_test_server.h"
#include "temp_dir.h"
#include "wshttp/ws_http_session.h"
#ifdef DOWNLOADER_PROGRAM
#include "app/download_record.h"
#endif

extern char** environ;

namespace {

struct Run {
  bool ok = false;
  double seconds = 0;
  double user_s = 0;    // processor time of the child, user and system
  double system_s = 0;
  long peak_rss_kib = 0;
};

double Seconds(const struct timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

uint64_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Runs argv as a child and measures it. With whole_file set, the run ends
// when that file reaches whole_size bytes: the child is then sent SIGTERM
// (its time is the time to the whole file), as a user closes a program
// that has finished.
Run Measure(const std::vector<std::string>& argv, const std::string& whole_file = std::string(),
            uint64_t whole_size = 0) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return run;
  int status = 0;
  struct rusage usage = {};
  if (!whole_file.empty()) {
    const auto limit = start + std::chrono::minutes(5);
    while (FileSize(whole_file) < whole_size && std::chrono::steady_clock::now() < limit &&
           waitpid(pid, &status, WNOHANG) == 0)
      usleep(2000);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGTERM);
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.ok = FileSize(whole_file) == whole_size;
  } else {
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  run.peak_rss_kib = usage.ru_maxrss;
  run.user_s = Seconds(usage.ru_utime);
  run.system_s = Seconds(usage.ru_stime);
  return run;
}

// The file holds the generated payload at a few offsets across its length.
bool SpotCheck(const std::string& path, uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  for (uint64_t offset : {uint64_t{0}, size / 3, size / 2, size - 1}) {
    in.seekg(static_cast<std::streamoff>(offset));
    char byte = 0;
    if (!in.get(byte) || static_cast<unsigned char>(byte) != http_test::pattern_byte(offset)) return false;
  }
  return true;
}

// The child's job: one session streaming the URL into the file.
int DownloadWithSession(const char* url, const char* path) {
  try {
    WsHttpSession session;
    session.SetStreamToFile(true, path);
    WsString response;
    session.Submit(url, response);
    return 0;
  } catch (WsStatus status) {
    std::fprintf(stderr, "session failed: 0x%X\n", static_cast<unsigned>(status));
  } catch (...) {
    std::fprintf(stderr, "session failed\n");
  }
  return 1;
}

// Both sides' runs of one comparison, pair by pair.
struct Pairs {
  bool ok = true;
  std::vector<Run> mine, curl;
};

// Runs `pairs` pairs of mine() and curl(), swapping which runs first every
// pair; stops at the first run that failed or arrived wrong.
template <typename Mine, typename Curl>
Pairs Alternate(int pairs, Mine mine, Curl curl) {
  Pairs result;
  for (int i = 0; i < pairs && result.ok; ++i) {
    Run m, c;
    for (int side = 0; side < 2; ++side) ((side == 0) == (i % 2 == 0) ? m = mine() : c = curl());
    result.ok = m.ok && c.ok;
    result.mine.push_back(m);
    result.curl.push_back(c);
  }
  return result;
}

template <typename Field>
std::vector<double> Values(const std::vector<Run>& runs, Field field) {
  std::vector<double> v;
  for (const Run& r : runs) v.push_back(field(r));
  return v;
}

template <typename Field>
std::vector<double> Ratios(const Pairs& p, Field field) {
  std::vector<double> v;
  for (size_t i = 0; i < p.mine.size(); ++i) v.push_back(field(p.mine[i]) / field(p.curl[i]));
  return v;
}

long PeakRss(const std::vector<Run>& runs) {
  long peak = 0;
  for (const Run& r : runs) peak = std::max(peak, r.peak_rss_kib);
  return peak;
}

void PrintSide(const char* name, const std::vector<Run>& runs, long small_rss, uint64_t small) {
  const bench::Spread t = bench::spread_of(Values(runs, [](const Run& r) { return r.seconds; }));
  const bench::Spread u = bench::spread_of(Values(runs, [](const Run& r) { return r.user_s; }));
  const bench::Spread k = bench::spread_of(Values(runs, [](const Run& r) { return r.system_s; }));
  std::printf("  %s: median %.3f s (95%% interval %.3f .. %.3f), user %.3f s, system %.3f s, peak RSS %ld KiB"
              " (%ld KiB for %llu MiB)\n",
              name, t.median, t.median_low, t.median_high, u.median, k.median, PeakRss(runs), small_rss,
              static_cast<unsigned long long>(small >> 20));
}

// Prints one comparison: both sides, the time and user-time ratios beside
// their goals, and how the program's memory grows with the size.
void PrintPairs(const char* title, const char* name, const Pairs& large, const Pairs& little, uint64_t size,
                uint64_t small, const char* time_goal) {
  std::printf("%s, %zu pairs alternating which runs first\n", title, large.mine.size());
  PrintSide(name, large.mine, PeakRss(little.mine), small);
  PrintSide("curl -s -o", large.curl, PeakRss(little.curl), small);
  bench::print_figure("  time, program / curl", bench::spread_of(Ratios(large, [](const Run& r) { return r.seconds; })),
                      "", time_goal);
  bench::print_figure("  user processor time, program / curl",
                      bench::spread_of(Ratios(large, [](const Run& r) { return r.user_s; })), "", "<= 1.2");
  if (little.mine.empty()) return;  // another server: no file of the small size
  std::printf("  program's peak RSS, %llu MiB over %llu MiB: %.3f (flat when close to 1)\n",
              static_cast<unsigned long long>(size >> 20), static_cast<unsigned long long>(small >> 20),
              static_cast<double>(PeakRss(large.mine)) / static_cast<double>(std::max(1L, PeakRss(little.mine))));
}

std::string PathFor(uint64_t size) { return "/file-" + std::to_string(size) + ".bin"; }

// The server's job: serve the generated files of the sizes, print the port,
// and run until its input closes.
int Serve(int argc, char** argv) {
  http_test::HttpTestServer server;
  for (int i = 2; i < argc; ++i) {
    const uint64_t size = std::strtoull(argv[i], nullptr, 10);
    server.set_scenario(PathFor(size), "size=" + std::to_string(size));
  }
  std::printf("%u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

// --make-file PATH BYTES: the generated payload as a file, for another
// server (nginx) to serve.
int MakeFile(const char* path, uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (uint64_t at = 0; at < size && out;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
    for (size_t i = 0; i < n; ++i) block[i] = static_cast<char>(http_test::pattern_byte(at + i));
    out.write(block.data(), static_cast<std::streamsize>(n));
    at += n;
  }
  return out ? 0 : 1;
}

Run CurlRun(const std::string& url, const std::string& target, uint64_t size) {
  unlink(target.c_str());
  Run run = Measure({"curl", "-s", "-o", target, url});
  run.ok = run.ok && FileSize(target) == size && SpotCheck(target, size);
  unlink(target.c_str());
  return run;
}

Run SessionRun(const std::string& url, const std::string& target, uint64_t size) {
  unlink(target.c_str());
  Run run = Measure({"/proc/self/exe", "--session", url, target});
  run.ok = run.ok && FileSize(target) == size && SpotCheck(target, size);
  unlink(target.c_str());
  return run;
}

Pairs CompareSessions(const std::string& url, const std::string& folder, uint64_t size, int pairs) {
  return Alternate(
      pairs, [&] { return SessionRun(url, folder + "/session.bin", size); },
      [&] { return CurlRun(url, folder + "/curl.bin", size); });
}

#ifdef DOWNLOADER_PROGRAM
// One run of the program into a target seeded as a resumed download finds
// it: an empty file at the path stored in the program's record.
Run ProgramRun(const std::string& url, const std::string& target, uint64_t size) {
  unlink(target.c_str());
  std::ofstream(target).close();
  downloader::WriteDownloadLocation("Downloader", target);
  setenv("KV_DOWNLOADER_URL", url.c_str(), 1);
  Run run = Measure({DOWNLOADER_PROGRAM}, target, size);
  run.ok = run.ok && SpotCheck(target, size);
  unlink(target.c_str());
  return run;
}

Pairs ComparePrograms(const std::string& url, const std::string& folder, uint64_t size, int pairs) {
  return Alternate(
      pairs, [&] { return ProgramRun(url, folder + "/Desktop-program.bin", size); },
      [&] { return CurlRun(url, folder + "/curl-whole.bin", size); });
}

// The program's settings, record and report stay in the temporary home;
// it runs without a display and reports to the given host.
void SetProgramEnvironment(const std::string& folder, const std::string& report_host) {
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("DOWNLOADER_USER_SETTINGS", (folder + "/user/settings.reg").c_str(), 1);
  setenv("DOWNLOADER_MACHINE_SETTINGS", (folder + "/machine/settings.reg").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string runtime = folder + "/runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("KV_DOWNLOADER_REPORT_HOST", report_host.c_str(), 1);
}
#endif

// The loopback test server in a child process; stops when its input closes.
struct TestServer {
  int to_server = -1;
  pid_t pid = -1;
  unsigned port = 0;

  bool Start(uint64_t size, uint64_t small) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string large_size = std::to_string(size);
    std::string small_size = std::to_string(small);
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>("--serve"), large_size.data(),
                    small_size.data(), nullptr};
    const bool spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_server = in[1];
    if (!spawned) return false;
    char line[32] = {};
    const ssize_t n = read(out[0], line, sizeof line - 1);
    close(out[0]);
    port = n > 0 ? static_cast<unsigned>(std::strtoul(line, nullptr, 10)) : 0;
    return port != 0;
  }
  ~TestServer() {
    if (to_server >= 0) close(to_server);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--session") == 0) return DownloadWithSession(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0) return Serve(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--make-file") == 0)
    return MakeFile(argv[2], std::strtoull(argv[3], nullptr, 10));
  // [MiB [pairs]] with the test server, or --url URL BYTES [pairs].
  const bool outside = argc >= 4 && std::strcmp(argv[1], "--url") == 0;
  const char* pairs_arg = outside ? (argc > 4 ? argv[4] : nullptr) : (argc > 2 ? argv[2] : nullptr);
  const int pairs = pairs_arg != nullptr ? std::max(1, std::atoi(pairs_arg)) : 11;
  uint64_t size = 0;
  if (outside) {
    size = std::strtoull(argv[3], nullptr, 10);
  } else {
    const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    size = (mib == 0 ? 1024 : mib) << 20;
  }
  const uint64_t small = size / 16;
  if (size < 16) return 1;

  // Targets in RAM: no side pays for the write-back of the other's file.
  struct stat shm {};
  if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode)) setenv("TMPDIR", "/dev/shm", 1);
  crvn::testing::TempDir folder;
  // The session's own log goes under the temporary data folder.
  setenv("HOME", folder.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (folder.path() + "/data").c_str(), 1);

  TestServer server;
  std::string url, small_url, report_host;
  if (outside) {
    url = argv[2];
    report_host = "127.0.0.1:9";  // nothing listens: the report fails at once
  } else {
    if (!server.Start(size, small)) return 1;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
    url = base + PathFor(size);
    small_url = base + PathFor(small);
    report_host = "127.0.0.1:" + std::to_string(server.port);
  }
  std::printf("download of %llu MiB from %s into %s\n", static_cast<unsigned long long>(size >> 20),
              outside ? url.c_str() : "the loopback test server", folder.path().c_str());

  const Pairs sessions = CompareSessions(url, folder.path(), size, pairs);
  // The memory figure at a sixteenth of the size needs the test server.
  const Pairs little = outside ? Pairs{} : CompareSessions(small_url, folder.path(), small, 1);
  if (!sessions.ok || !little.ok) {
    std::fprintf(stderr, "a download of the HTTP stack or of curl failed or arrived wrong\n");
    return 1;
  }
  PrintPairs("program's HTTP stack against curl -s -o", "HTTP stack", sessions, little, size, small, "-");
#ifdef DOWNLOADER_PROGRAM
  SetProgramEnvironment(folder.path(), report_host);
  const Pairs programs = ComparePrograms(url, folder.path(), size, pairs);
  const Pairs little_programs = outside ? Pairs{} : ComparePrograms(small_url, folder.path(), small, 1);
  if (!programs.ok || !little_programs.ok) {
    std::fprintf(stderr, "a run of the whole program or of curl failed or arrived wrong\n");
    return 1;
  }
  PrintPairs("whole program (offscreen, until the file is whole) against curl -s -o", "program", programs,
             little_programs, size, small, "<= 1.05");
#endif
  return 0;
}
