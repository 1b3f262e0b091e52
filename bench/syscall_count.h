// System calls of one thread between two markers, counted by running a
// program under strace in a run of its own (never inside a timed loop).
// The measured code calls mark_begin() and mark_end() on the thread whose
// calls count; each writes a tagged message to descriptor -1, which strace
// shows and which does nothing else.
#pragma once
#include <dirent.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

constexpr char kBeginMark[] = "crvn2-bench-begin";
constexpr char kEndMark[] = "crvn2-bench-end";

inline void mark(const char* tag) { ::syscall(SYS_write, -1, tag, std::strlen(tag)); }
inline void mark_begin() { mark(kBeginMark); }
inline void mark_end() { mark(kEndMark); }

// Calls by name between the markers; empty when strace could not run.
struct SyscallCounts {
  bool ok = false;
  std::map<std::string, long> by_name;
  long total() const {
    long n = 0;
    for (const auto& [name, count] : by_name) n += count;
    return n;
  }
};

// This program's own path (under strace, /proc/self/exe is strace).
inline std::string own_path() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Runs argv under "strace -f -ff" with its output in folder and counts the
// calls of the thread that wrote the markers.
inline SyscallCounts count_syscalls(const std::vector<std::string>& argv, const std::string& folder) {
  SyscallCounts result;
  const std::string prefix = folder + "/strace";
  std::vector<std::string> full = {"strace", "-f", "-ff", "-qq", "-o", prefix};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& a : full) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "strace", nullptr, nullptr, args.data(), environ) != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return result;
  std::vector<std::string> files;
  while (const dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, "strace.", 7) == 0) files.push_back(folder + "/" + e->d_name);
  ::closedir(d);
  for (const std::string& file : files) {
    std::ifstream in(file);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (line.find(kBeginMark) != std::string::npos) {
        inside = true;
        continue;
      }
      if (line.find(kEndMark) != std::string::npos) {
        result.ok = inside;
        inside = false;
        continue;
      }
      const size_t paren = line.find('(');
      if (inside && paren != std::string::npos && paren > 0) ++result.by_name[line.substr(0, paren)];
    }
    ::unlink(file.c_str());
  }
  return result;
}

}  // namespace bench
