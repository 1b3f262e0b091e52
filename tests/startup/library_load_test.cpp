// The real libCRVN2.so loaded and unloaded by a host, as a host program
// does it: dlopen runs the start-up (the debug settings next to this test
// program switch the trace file on), dlclose the unload; the library's
// internals stay hidden. Twice, since a host may load it again. The start-up
// must run after the library's static initialisers: the host folder it
// found is still known to a later call. A host may also exit without
// dlclose: the unload then still runs with every object of the library alive.
// Another process stopped while it holds the board mutex does not hang the
// unload.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "platform/named_mutex.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string own_folder() { return fs::read_symlink("/proc/self/exe").parent_path().string() + "/"; }

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The library in the build tree, and the settings and trace files it reads
// and writes in the folder of the program that loads it.
struct LibraryPaths {
  std::string so, settings, trace;
};

LibraryPaths library_paths(const char* binary_dir) {
  return {std::string(binary_dir) + "/Sources/libCRVN2.so", own_folder() + "CRVN2Debug.ini",
          own_folder() + "CRVN2DebugFile.txt"};
}

// Whether the board saw its write pipe closed; the board reads every write
// before it sees the close, so its log is whole once this is true.
bool WritePipeClosed(emu::Board& board) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (board.write_pipe_open() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return !board.write_pipe_open();
}

TEST(LibraryLoad, DlopenRunsTheStartUpAndDlcloseTheUnload) {
  const char* bin = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(bin, nullptr) << "CRVN2_TEST_BINARY_DIR is not set";
  const auto [so, settings, trace] = library_paths(bin);
  // Elsewhere than the program's folder, so a file made relative to the
  // current folder is not mistaken for the trace file.
  const fs::path old_cwd = fs::current_path();
  const fs::path cwd = fs::temp_directory_path() / ("crvn2-load-test-" + std::to_string(::getpid()));
  fs::create_directories(cwd);
  fs::current_path(cwd);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    fs::remove(trace);
    std::ofstream(settings) << "[Debug]\nVerbose=2\n";

    void* lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_TRUE(fs::exists(trace)) << "the start-up did not switch the trace file on";
    EXPECT_EQ(fs::file_size(trace), 0u);

    using SetMode = int32_t (*)(int32_t);
    auto set_verbose = reinterpret_cast<SetMode>(dlsym(lib, "_CRVN_SetVerboseMode"));
    ASSERT_NE(set_verbose, nullptr);
    fs::remove(trace);
    EXPECT_EQ(set_verbose(2), 1);  // a new trace file, in the host folder again
    EXPECT_TRUE(fs::exists(trace));
    EXPECT_FALSE(fs::exists(cwd / "CRVN2DebugFile.txt"));
    // A setter in simulation mode traces its call (when those exports exist).
    using SetOutput = int32_t (*)(int32_t, int32_t);
    auto set_sim = reinterpret_cast<SetMode>(dlsym(lib, "_CRVN_SetSimulationMode"));
    auto set_output = reinterpret_cast<SetOutput>(dlsym(lib, "_CRVN_SetOutput"));
    const bool traced_call = set_sim != nullptr && set_output != nullptr;
    if (traced_call) {
      set_sim(1);
      EXPECT_EQ(set_output(3, 1), 1);
    }
    // Only the contracted symbols are visible.
    EXPECT_EQ(dlsym(lib, "_ZN4crvn7startupEv"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN4crvn8shutdownEv"), nullptr);

    EXPECT_EQ(dlclose(lib), 0);
    // The unload closed (and so flushed) the trace file.
    if (traced_call) {
      std::string text = read_all(trace);
      EXPECT_NE(text.find(" SetOutput 3 to 1\n"), std::string::npos) << text;
    }
  }
  fs::remove(settings);
  fs::remove(trace);
  fs::current_path(old_cwd);
  fs::remove_all(cwd);
}

// exit() destroys the library's static objects before the ELF destructor
// runs; an unload run from there used a destroyed clock, timer and hook host
// (undefined behaviour: a pure virtual call or a sanitizer report).
TEST(LibraryLoad, HostThatExitsWithoutDlcloseStillUnloadsWithItsObjectsAlive) {
  const char* bin = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(bin, nullptr) << "CRVN2_TEST_BINARY_DIR is not set";
  const auto [so, settings, trace] = library_paths(bin);
  fs::remove(trace);
  // The trace file, and a poller whose stop the unload waits for.
  std::ofstream(settings) << "[Debug]\nVerbose=2\nMonitor=3\nMonitorPeriode=10\n";
  crvn::testing::TempDir devices;

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A host with one connected board that ends by returning from main.
    ::setenv("CRVN2_DEVICE_DIR", devices.path().c_str(), 1);
    new emu::Board(devices.path(), "board0", new emu::BoardModel);  // lives until the process ends
    void* lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) _exit(10);
    using Connect = int32_t (*)(int32_t);
    auto connect = reinterpret_cast<Connect>(dlsym(lib, "_CRVN_Connect"));
    if (connect == nullptr || connect(0) != 1) _exit(11);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the host died at exit, signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  // The unload disconnected the board and closed the trace file.
  const std::string text = read_all(trace);
  const std::string last = " Disconnect\n";
  EXPECT_TRUE(text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0) << text;
  fs::remove(settings);
  fs::remove(trace);
}

// A move the host left in the local packet still reaches the board when
// the library unloads, also when the host switched simulation on last:
// simulation leaves the real connection open, and the unload leaves it
// with what was queued for it (and closes the pipes the load opened).
TEST(LibraryLoad, UnloadSendsAPendingLocalMoveToItsBoard) {
  const char* bin = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(bin, nullptr) << "CRVN2_TEST_BINARY_DIR is not set";
  const auto paths = library_paths(bin);
  crvn::testing::TempDir devices;
  ::setenv("CRVN2_DEVICE_DIR", devices.path().c_str(), 1);
  for (const bool simulating_at_unload : {false, true}) {
    SCOPED_TRACE(simulating_at_unload ? "simulation on at the unload" : "simulation off");
    emu::BoardModel model;
    emu::Board board(devices.path(), "board0", &model);
    void* lib = dlopen(paths.so.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Connect = int32_t (*)(int32_t);
    using SetMode = int32_t (*)(int32_t);
    using LocalMove = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*);
    auto connect = reinterpret_cast<Connect>(dlsym(lib, "_CRVN_Connect"));
    auto set_sim = reinterpret_cast<SetMode>(dlsym(lib, "_CRVN_SetSimulationMode"));
    auto local_move = reinterpret_cast<LocalMove>(dlsym(lib, "_CRVN_MoveSpeedRelLocalBuf"));
    ASSERT_TRUE(connect && set_sim && local_move);
    ASSERT_EQ(connect(0), 1);
    int32_t use = 0;
    ASSERT_EQ(local_move(100, 77, 0, 0, 0, 0, &use), 1);
    if (simulating_at_unload) set_sim(1);
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_TRUE(WritePipeClosed(board));
    const std::vector<std::string> log = model.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "MoveSpeedRelBuf mask=0x1 X=77 speed=100"), 1);
  }
  ::unsetenv("CRVN2_DEVICE_DIR");
}

// A host unloads the library while another process, stopped, holds the
// board mutex: the unload gives up on the disconnection within its bound,
// still closes the pipes once its threads have ended (the pending move,
// which could have fallen between the other process's request and its
// reply, is not sent) and returns. The lock files live in a folder of the
// test's own, so the stopped process holds no lock of another program.
TEST(LibraryLoad, UnloadEndsWhileAStoppedProcessHoldsTheBoardMutex) {
  const char* bin = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(bin, nullptr) << "CRVN2_TEST_BINARY_DIR is not set";
  const auto paths = library_paths(bin);
  crvn::testing::TempDir devices, locks;
  const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_runtime = old_runtime ? old_runtime : "";
  ::setenv("XDG_RUNTIME_DIR", locks.path().c_str(), 1);
  ::setenv("CRVN2_DEVICE_DIR", devices.path().c_str(), 1);
  emu::BoardModel model;
  emu::Board board(devices.path(), "board0", &model);

  // The holder is forked before the library opens the board's pipes, so
  // it holds none of them; it takes the mutex once told to, then stops.
  int go[2], held[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(held), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    char g = 0;
    if (::read(go[0], &g, 1) != 1) _exit(1);
    crvn::platform::NamedMutex mutex("CRVN2Mutex");
    if (!mutex.wait(crvn::platform::kInfinite) || ::write(held[1], "H", 1) != 1) _exit(1);
    ::raise(SIGSTOP);
    for (;;) ::pause();
  }

  void* lib = dlopen(paths.so.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Connect = int32_t (*)(int32_t);
  using LocalMove = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*);
  auto connect = reinterpret_cast<Connect>(dlsym(lib, "_CRVN_Connect"));
  auto local_move = reinterpret_cast<LocalMove>(dlsym(lib, "_CRVN_MoveSpeedRelLocalBuf"));
  ASSERT_TRUE(connect && local_move);
  ASSERT_EQ(connect(0), 1);
  int32_t use = 0;
  ASSERT_EQ(local_move(100, 77, 0, 0, 0, 0, &use), 1);
  ASSERT_EQ(::write(go[1], "G", 1), 1);
  char c = 0;
  ASSERT_EQ(::read(held[0], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(dlclose(lib), 0);
  EXPECT_TRUE(WritePipeClosed(board));
  const std::vector<std::string> log = model.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "MoveSpeedRelBuf mask=0x1 X=77 speed=100"), 0);
  ::kill(holder, SIGKILL);
  waitpid(holder, &status, 0);
  for (int fd : {go[0], go[1], held[0], held[1]}) ::close(fd);
  ::unsetenv("CRVN2_DEVICE_DIR");
  if (old_runtime) {
    ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

// A host that unloads the library while a script timer runs a loop that
// never ends by itself: the unload breaks the call off within its budget,
// so nothing of the library runs once it is unmapped and the host lives on
// (it loads and unloads the library once more to show it).
TEST(LibraryLoad, UnloadWhileAScriptTimerNeverReturnsLeavesTheHostAlive) {
  const char* bin = std::getenv("CRVN2_TEST_BINARY_DIR");
  ASSERT_NE(bin, nullptr) << "CRVN2_TEST_BINARY_DIR is not set";
  const auto [so, settings, trace] = library_paths(bin);
  crvn::testing::TempDir devices;
  const std::string in_call = devices.file("in-call");
  ASSERT_EQ(::mkfifo(in_call.c_str(), 0600), 0);
  const std::string timer_script = own_folder() + "CRVN2DLLScriptTimer.lua";
  // The timer says it is in its call through the pipe, then spins.
  std::ofstream(timer_script) << "function CRVNScriptTimer()\n"
                                 "  local f = io.open('" << in_call << "', 'w') f:write('in\\n') f:close()\n"
                                 "  while true do end\n"
                                 "end\n";
  std::ofstream(settings) << "[DllControl]\nScriptTimerPeriod=5\n";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("CRVN2_DEVICE_DIR", devices.path().c_str(), 1);
    new emu::Board(devices.path(), "board0", new emu::BoardModel);  // lives until the process ends
    for (int round = 0; round < 2; ++round) {
      void* lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (lib == nullptr) _exit(10);
      using Connect = int32_t (*)(int32_t);
      auto connect = reinterpret_cast<Connect>(dlsym(lib, "_CRVN_Connect"));
      if (connect == nullptr || connect(0) != 1) _exit(11);
      std::ifstream pipe(in_call);  // returns once the timer has written
      std::string line;
      if (!std::getline(pipe, line)) _exit(12);
      if (dlclose(lib) != 0) _exit(13);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the host died after the unload, signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  fs::remove(timer_script);
  fs::remove(settings);
  fs::remove(trace);
}

}  // namespace
