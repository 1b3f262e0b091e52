// Downloads a large generated file (1 GiB unless a size in MiB is given)
// from the loopback test server twice, once with the program's HTTP stack
// and once with "curl -o", each in a child process so that its time and peak
// resident memory are its own; a smaller file shows whether memory grows
// with the size. Prints both and their ratios. The server runs in a process
// of its own: a child's peak resident memory starts from its parent's, so
// the measuring process stays small.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern char** environ;

namespace {

struct Run {
  bool ok = false;
  double seconds = 0;
  long peak_rss_kib = 0;
};

// Runs argv as a child and measures it.
Run Measure(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return run;
  int status = 0;
  struct rusage usage = {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_rss_kib = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

uint64_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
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
  close(to_server[1]);
  waitpid(server, nullptr, 0);
  if (!large.program.ok || !large.curl.ok || !little.program.ok || !little.curl.ok) {
    std::fprintf(stderr, "a download failed or arrived wrong (program %d/%d, curl %d/%d)\n", large.program.ok,
                 little.program.ok, large.curl.ok, little.curl.ok);
    return 1;
  }
  std::printf("download of %llu MiB from the loopback test server\n", static_cast<unsigned long long>(size >> 20));
  std::printf("  program's HTTP stack: %.3f s, peak RSS %ld KiB (%ld KiB for %llu MiB)\n", large.program.seconds,
              large.program.peak_rss_kib, little.program.peak_rss_kib, static_cast<unsigned long long>(small >> 20));
  std::printf("  curl -o:              %.3f s, peak RSS %ld KiB (%ld KiB for %llu MiB)\n", large.curl.seconds,
              large.curl.peak_rss_kib, little.curl.peak_rss_kib, static_cast<unsigned long long>(small >> 20));
  std::printf("  time ratio program/curl: %.3f (target <= 1.10)\n", large.program.seconds / large.curl.seconds);
  std::printf("  peak RSS ratio program/curl: %.3f\n",
              static_cast<double>(large.program.peak_rss_kib) / static_cast<double>(large.curl.peak_rss_kib));
  std::printf("  program's peak RSS, %llu MiB over %llu MiB: %.3f (flat when close to 1)\n",
              static_cast<unsigned long long>(size >> 20), static_cast<unsigned long long>(small >> 20),
              static_cast<double>(large.program.peak_rss_kib) / static_cast<double>(little.program.peak_rss_kib));
  return 0;
}
