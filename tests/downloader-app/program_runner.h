// Running the real Downloader program in a test: where it is built, starting
// it with the environment of the test (a TestHome, the URL and report host
// of a loopback server), waiting for its end, and reading what it left: the
// target file's size and the closing reports the server received.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/build_target.h"
#include "app/download_record.h"
#include "downloader_test_home.h"
#include "http_test_server.h"
#include "wshttp/library_log_switch.h"
#include "wshttp/ws_registry.h"

extern char** environ;

namespace dltest {

inline std::string ProgramPath() {
  const char* dir = std::getenv("CRVN2_TEST_BINARY_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/downloader/Downloader";
}

inline uint64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// The text with its %XX escapes decoded.
inline std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Points a run of the program at the server's kFile: the Qt platform, the
// download URL and report host, and a stored target that still opens, so
// the program uses it without asking. The target's path.
constexpr char kFile[] = "/CorvaneSetup.exe";
inline std::string PrepareRun(TestHome& home, const http_test::HttpTestServer& server, const std::string& platform) {
  home.set("QT_QPA_PLATFORM", platform);
  home.set(downloader::kUrlOverrideVariable, server.url(kFile));
  home.set(downloader::kReportHostOverrideVariable, "127.0.0.1:" + std::to_string(server.port()));
  const std::string target = home.home() + "/Desktop/CorvaneSetup.exe";
  TestHome::write_file(target, "");
  downloader::WriteDownloadLocation("Downloader", target);
  return target;
}

// Starts the program with these arguments after its path; -1 on failure.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args = {}) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the child to end; its exit status (128 + the signal when a
// signal ended it), or -1 after the time-out, when it is killed.
inline int WaitForExit(pid_t pid, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// True while the child runs (it has not ended and been reaped).
inline bool IsRunning(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// The closing reports the server received, decoded, in order.
inline std::vector<std::string> Reports(const http_test::HttpTestServer& server) {
  std::vector<std::string> reports;
  for (const http_test::RecordedRequest& request : server.requests())
    if (request.path.rfind("/cgi-bin/redirect.cgi", 0) == 0) reports.push_back(PercentDecoded(request.path));
  return reports;
}

// Switches the HTTP library's log on for the program's runs (each run
// recreates it); its path.
inline std::string SwitchOnLibraryLog(const TestHome& home) {
  const std::string path = home.home() + "/wshttp.log";
  RegSetString(GetLibraryLogSwitchKey(), kLibraryLogSwitchValue, path, kWsRegLocalMachine);
  return path;
}

// Waits until the file holds the text; false after the time-out.
inline bool WaitForFileText(const std::string& path, const std::string& text, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (TestHome::read_file(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// What the library log says when a transfer has ended complete (its
// session closes with WsStatusComplete), before the dialog can see it.
constexpr char kTransferCompleteLogLine[] = "\tStatus: 0x40002005";

// Requests for that path the server has seen so far.
inline size_t RequestsFor(const http_test::HttpTestServer& server, const std::string& path) {
  size_t n = 0;
  for (const http_test::RecordedRequest& request : server.requests())
    if (request.path == path) ++n;
  return n;
}

}  // namespace dltest
