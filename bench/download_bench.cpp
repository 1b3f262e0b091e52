// Downloads a large generated file (1 GiB unless a size in MiB is given)
// from the loopback test server, each download in a child process so that
// its time and peak resident memory are its own:
// - the program's HTTP stack alone (one session streaming into a file)
//   against "curl -o" of the same URL;
// - the whole Downloader program as a user runs it (offscreen, its stored
//   target seeded, ended once the file is whole) against "curl -o", in
//   alternating pairs, printing the median of the pairs' time ratios.
// A file of a sixteenth of the size shows whether memory grows with the
// size. The server runs in a process of its own: a child's peak resident
// memory starts from its parent's, so the measuring process stays small.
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

struct Pair {
  Run program;
  Run curl;
};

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

Pair Compare(uint16_t port, const std::string& folder, uint64_t size) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + PathFor(size);
  const std::string mine = folder + "/program" + std::to_string(size) + ".bin";
  const std::string theirs = folder + "/curl" + std::to_string(size) + ".bin";
  Pair pair;
  pair.program = Measure({"/proc/self/exe", "--session", url, mine});
  pair.curl = Measure({"curl", "-s", "-o", theirs, url});
  pair.program.ok = pair.program.ok && FileSize(mine) == size && SpotCheck(mine, size);
  pair.curl.ok = pair.curl.ok && FileSize(theirs) == size && SpotCheck(theirs, size);
  unlink(mine.c_str());
  unlink(theirs.c_str());
  return pair;
}

#ifdef DOWNLOADER_PROGRAM
// The whole program against curl, pairs alternating which runs first.
struct ProgramPairs {
  bool ok = true;
  std::vector<double> program_s, curl_s, ratios;
  std::vector<double> program_user, program_system, curl_user, curl_system;
  long program_rss = 0, curl_rss = 0;
};

// One run of the program into a target seeded as a resumed download finds
// it: an empty file at the path stored in the program's record.
Run RunProgram(const std::string& url, const std::string& target, uint64_t size) {
  unlink(target.c_str());
  std::ofstream(target).close();
  downloader::WriteDownloadLocation("Downloader", target);
  setenv("KV_DOWNLOADER_URL", url.c_str(), 1);
  return Measure({DOWNLOADER_PROGRAM}, target, size);
}

ProgramPairs ComparePrograms(uint16_t port, const std::string& folder, uint64_t size, int pairs) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + PathFor(size);
  const std::string mine = folder + "/Desktop-program.bin";
  const std::string theirs = folder + "/curl-whole.bin";
  ProgramPairs result;
  for (int i = 0; i < pairs && result.ok; ++i) {
    Run program;
    Run curl;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (i % 2 == 0)) {
        program = RunProgram(url, mine, size);
        program.ok = program.ok && SpotCheck(mine, size);
      } else {
        unlink(theirs.c_str());
        curl = Measure({"curl", "-s", "-o", theirs, url});
        curl.ok = curl.ok && FileSize(theirs) == size && SpotCheck(theirs, size);
      }
    }
    result.ok = program.ok && curl.ok;
    result.program_s.push_back(program.seconds);
    result.curl_s.push_back(curl.seconds);
    result.ratios.push_back(program.seconds / curl.seconds);
    result.program_user.push_back(program.user_s);
    result.program_system.push_back(program.system_s);
    result.curl_user.push_back(curl.user_s);
    result.curl_system.push_back(curl.system_s);
    result.program_rss = std::max(result.program_rss, program.peak_rss_kib);
    result.curl_rss = std::max(result.curl_rss, curl.peak_rss_kib);
  }
  unlink(mine.c_str());
  unlink(theirs.c_str());
  return result;
}

bool PrintProgramComparison(uint16_t port, const std::string& folder, uint64_t size, uint64_t small) {
  // The program's settings, record and report stay in the temporary home;
  // it runs without a display and reports to the loopback server.
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("DOWNLOADER_USER_SETTINGS", (folder + "/user/settings.reg").c_str(), 1);
  setenv("DOWNLOADER_MACHINE_SETTINGS", (folder + "/machine/settings.reg").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string runtime = folder + "/runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("KV_DOWNLOADER_REPORT_HOST", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  constexpr int kPairs = 5;
  const ProgramPairs large = ComparePrograms(port, folder, size, kPairs);
  const ProgramPairs little = ComparePrograms(port, folder, small, 1);
  if (!large.ok || !little.ok) {
    std::fprintf(stderr, "a run of the whole program or of curl failed or arrived wrong\n");
    return false;
  }
  std::vector<double> sorted = large.ratios;
  std::sort(sorted.begin(), sorted.end());
  std::printf("whole program (offscreen, until the file is whole) against curl -o, %d alternating pairs\n", kPairs);
  std::printf("  program: median %.3f s (user %.3f s, system %.3f s), peak RSS %ld KiB (%ld KiB for %llu MiB)\n",
              Median(large.program_s), Median(large.program_user), Median(large.program_system), large.program_rss,
              little.program_rss, static_cast<unsigned long long>(small >> 20));
  std::printf("  curl -o: median %.3f s (user %.3f s, system %.3f s), peak RSS %ld KiB (%ld KiB for %llu MiB)\n",
              Median(large.curl_s), Median(large.curl_user), Median(large.curl_system), large.curl_rss,
              little.curl_rss, static_cast<unsigned long long>(small >> 20));
  std::printf("  time ratio program/curl: median %.3f (pairs from %.3f to %.3f; target <= 1.05)\n",
              Median(large.ratios), sorted.front(), sorted.back());
  std::printf("  program's peak RSS, %llu MiB over %llu MiB: %.3f (flat when close to 1)\n",
              static_cast<unsigned long long>(size >> 20), static_cast<unsigned long long>(small >> 20),
              static_cast<double>(large.program_rss) / static_cast<double>(little.program_rss));
  return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--session") == 0) return DownloadWithSession(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0) return Serve(argc, argv);
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const uint64_t size = (mib == 0 ? 1024 : mib) << 20;
  const uint64_t small = size / 16;

  crvn::testing::TempDir folder;
  // The session's own log goes under the temporary data folder.
  setenv("HOME", folder.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (folder.path() + "/data").c_str(), 1);

  // The server process: its input is a pipe whose closing ends it.
  int to_server[2];
  int from_server[2];
  if (pipe(to_server) != 0 || pipe(from_server) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
  posix_spawn_file_actions_addclose(&actions, to_server[1]);
  posix_spawn_file_actions_addclose(&actions, from_server[0]);
  const std::string large_size = std::to_string(size);
  const std::string small_size = std::to_string(small);
  char* server_argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>("--serve"),
                         const_cast<char*>(large_size.c_str()), const_cast<char*>(small_size.c_str()), nullptr};
  pid_t server = -1;
  if (posix_spawn(&server, "/proc/self/exe", &actions, nullptr, server_argv, environ) != 0) return 1;
  posix_spawn_file_actions_destroy(&actions);
  close(to_server[0]);
  close(from_server[1]);
  char line[32] = {};
  const ssize_t n = read(from_server[0], line, sizeof line - 1);
  const unsigned port = n > 0 ? static_cast<unsigned>(std::strtoul(line, nullptr, 10)) : 0;
  if (port == 0) return 1;

  const Pair large = Compare(static_cast<uint16_t>(port), folder.path(), size);
  const Pair little = Compare(static_cast<uint16_t>(port), folder.path(), small);
  if (!large.program.ok || !large.curl.ok || !little.program.ok || !little.curl.ok) {
    std::fprintf(stderr, "a download failed or arrived wrong (program %d/%d, curl %d/%d)\n", large.program.ok,
                 little.program.ok, large.curl.ok, little.curl.ok);
    close(to_server[1]);
    waitpid(server, nullptr, 0);
    return 1;
  }
  std::printf("download of %llu MiB from the loopback test server\n", static_cast<unsigned long long>(size >> 20));
  std::printf("  program's HTTP stack: %.3f s (user %.3f s, system %.3f s), peak RSS %ld KiB (%ld KiB for %llu MiB)\n",
              large.program.seconds, large.program.user_s, large.program.system_s, large.program.peak_rss_kib,
              little.program.peak_rss_kib, static_cast<unsigned long long>(small >> 20));
  std::printf("  curl -o:              %.3f s (user %.3f s, system %.3f s), peak RSS %ld KiB (%ld KiB for %llu MiB)\n",
              large.curl.seconds, large.curl.user_s, large.curl.system_s, large.curl.peak_rss_kib,
              little.curl.peak_rss_kib, static_cast<unsigned long long>(small >> 20));
  std::printf("  time ratio HTTP stack/curl: %.3f\n", large.program.seconds / large.curl.seconds);
  std::printf("  peak RSS ratio program/curl: %.3f\n",
              static_cast<double>(large.program.peak_rss_kib) / static_cast<double>(large.curl.peak_rss_kib));
  std::printf("  program's peak RSS, %llu MiB over %llu MiB: %.3f (flat when close to 1)\n",
              static_cast<unsigned long long>(size >> 20), static_cast<unsigned long long>(small >> 20),
              static_cast<double>(large.program.peak_rss_kib) / static_cast<double>(little.program.peak_rss_kib));
  bool ok = true;
#ifdef DOWNLOADER_PROGRAM
  ok = PrintProgramComparison(static_cast<uint16_t>(port), folder.path(), size, small);
#endif
  close(to_server[1]);
  waitpid(server, nullptr, 0);
  return ok ? 0 : 1;
}
