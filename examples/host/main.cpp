// crvn2-example-host: a small host program that loads libCRVN2.so the way a
// CNC application does (dlopen, one dlsym per function), lists the boards,
// connects to one or switches to simulation, reads the status, homes,
// queues a few moves and prints every answer. An export the library does
// not have yet is reported as "not available" and skipped.
//
//   crvn2-example-host [--lib PATH] [--simulate] [--instance N] [--trace]
//                      [--dialogs] [--screenshots DIR]
//
// --dialogs opens, after the board's run and before the disconnect, every
// window the library has: the BASIC console, the parameter card, the
// user-EEPROM and user-bit editors through their exports and the plasma
// dialog through _CRVN_PlasmaSettingDlg (the status monitor comes from the
// debug settings' Monitor key, the THC window exists from the load).
// The BASIC console gets a short program written into the board's RAM and
// listed, through _CRVN_BasicControl as any host may drive the console.
// --screenshots DIR has the library write one picture per window into DIR
// (CRVN2_SCREENSHOT_DIR; Qt's offscreen platform when there is no display).
//
// The library reads "CRVN2Debug.ini" from this program's folder and writes
// its trace file "CRVN2DebugFile.txt" there; --trace switches the trace file
// on with _CRVN_SetVerboseMode(2) instead. Emulated boards are found through
// CRVN2_DEVICE_DIR (see tools/board-emulator).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kBoardVidPid = "vid_04d8&pid_0001";
constexpr int kWatchdogSeconds = 60;  // a host that waits on a board forever is stopped

struct Options {
  std::string lib;
  bool simulate = false;
  bool trace = false;
  bool dialogs = false;
  std::string screenshots;
  int32_t instance = 0;
};

int usage() {
  std::fprintf(stderr,
               "usage: crvn2-example-host [--lib PATH] [--simulate] [--instance N] [--trace] [--dialogs]"
               " [--screenshots DIR]\n");
  return 2;
}

bool parse(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lib" && i + 1 < argc) {
      opt.lib = argv[++i];
    } else if (arg == "--simulate") {
      opt.simulate = true;
    } else if (arg == "--trace") {
      opt.trace = true;
    } else if (arg == "--dialogs") {
      opt.dialogs = true;
    } else if (arg == "--screenshots" && i + 1 < argc) {
      opt.screenshots = argv[++i];
    } else if (arg == "--instance" && i + 1 < argc) {
      char* end = nullptr;
      errno = 0;
      long n = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || *end != '\0' || n < 0 || n > 126) return false;
      opt.instance = static_cast<int32_t>(n);
    } else {
      return false;
    }
  }
  return true;
}

std::string own_folder() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string path(buf.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// --lib, else the build tree's library (this program lives in
// <build>/examples/host/), else one beside this program, else the loader's
// search path.
void* load_library(const std::string& lib) {
  std::vector<std::string> candidates;
  if (!lib.empty()) {
    candidates.push_back(lib);
  } else {
    const std::string here = own_folder();
    candidates = {here + "../../Sources/libCRVN2.so", here + "libCRVN2.so", "libCRVN2.so"};
  }
  for (const std::string& path : candidates) {
    if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      std::printf("loaded %s\n", path.c_str());
      return h;
    }
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
  }
  return nullptr;
}

class Library {
 public:
  explicit Library(void* handle) : handle_(handle) {}

  // The export called name, or nullptr after printing "not available".
  template <typename Fn>
  Fn find(const char* name) const {
    auto fn = reinterpret_cast<Fn>(dlsym(handle_, name));
    if (fn == nullptr) std::printf("%-32s not available\n", name);
    return fn;
  }

 private:
  void* handle_;
};

void report(const char* call, long long result) { std::printf("%-32s = %lld\n", call, result); }

using VoidFn = void (*)();
using ParamsDlg = void (*)(int32_t, int32_t, int32_t, const char*);
using PeriodDlg = void (*)(int32_t);
using PlasmaDlg = int32_t (*)(double*, double*, double*, double*, double*, double*, int32_t*, int32_t*, int32_t*,
                              int32_t*);

using ConsoleFn = int32_t (*)(int32_t, uint8_t*);

// A short program for the board's BASIC interpreter, as a host sends it
// through the console: break, "new", the numbered lines, then "list", so
// the console window shows the program echoed and listed back.
constexpr const char* kBasicProgram =
    "\x03new\n"
    "10 ' Blink output 1 ten times\n"
    "20 FOR i = 1 TO 10\n"
    "30   OUT 1, 1 : Pause 500\n"
    "40   OUT 1, 0 : Pause 500\n"
    "50 NEXT i\n"
    "60 PRINT \"Done\"; GetPos(0); 0x1F\n"
    "list\n";
constexpr size_t kConsoleChunk = 59;
constexpr int kConsoleShowMs = 300;  // the console window's reader and drain show it meanwhile

void send_basic_program(const Library& lib) {
  auto console = lib.find<ConsoleFn>("_CRVN_BasicControl");
  if (!console) return;
  const std::string text = kBasicProgram;
  int32_t r = 1;
  for (size_t at = 0; at < text.size() && r == 1; at += kConsoleChunk) {
    uint8_t buffer[64] = {};
    const std::string chunk = text.substr(at, kConsoleChunk);
    buffer[0] = static_cast<uint8_t>(chunk.size());
    std::memcpy(buffer + 1, chunk.data(), chunk.size());
    r = console(1, buffer);
  }
  report("_CRVN_BasicControl(1, program)", r);
  usleep(kConsoleShowMs * 1000);
}

// Every window of the library, through its export.
void open_dialogs(const Library& lib) {
  if (auto f = lib.find<VoidFn>("_CRVN_BasicControlDlg")) {
    f();
    std::printf("%-32s shown\n", "_CRVN_BasicControlDlg");
    send_basic_program(lib);
  }
  if (auto f = lib.find<ParamsDlg>("_CRVN_ParametersDlg")) {
    f(1, 1, 1, "");
    std::printf("%-32s shown\n", "_CRVN_ParametersDlg(1, 1, 1, \"\")");
  }
  if (auto f = lib.find<PeriodDlg>("_CRVN_UserEEPROMDlg")) {
    f(200);
    std::printf("%-32s shown\n", "_CRVN_UserEEPROMDlg(200)");
  }
  if (auto f = lib.find<VoidFn>("_CRVN_UserMBBitDlg")) {
    f();
    std::printf("%-32s shown\n", "_CRVN_UserMBBitDlg");
  }
  if (auto f = lib.find<PlasmaDlg>("_CRVN_PlasmaSettingDlg")) {
    double d[6] = {};
    int32_t k[4] = {};
    const int32_t r = f(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &k[0], &k[1], &k[2], &k[3]);
    report("_CRVN_PlasmaSettingDlg", r);
    if (r == 1) {
      std::printf("    pierce %.2f mm %.2f s, cut %.2f mm %.2f mm/s, arc %.1f V, %.0f A\n", d[0], d[1], d[2], d[3],
                  d[4], d[5]);
    }
  }
}

using NoArg = int32_t (*)();
using OneArg = int32_t (*)(int32_t);
using TwoArgs = int32_t (*)(int32_t, int32_t);
using Status = int32_t (*)(int32_t, int32_t*);
using Count = int32_t (*)(const char*);
using Home = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using RelMove = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*);
using AbsMove = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*);
using GetBits = int32_t (*)(int32_t*);

// Status word, free buffer, the five positions and the inputs.
constexpr int32_t kStatusMask = 0xFF;
constexpr const char* kStatusNames[] = {"status word", "free buffer", "X", "Y", "Z", "A", "B", "inputs"};

void print_status(const Library& lib) {
  auto get = lib.find<Status>("_CRVN_GetBoardStatus");
  if (!get) return;
  int32_t values[15] = {};
  int32_t r = get(kStatusMask, values);
  report("_CRVN_GetBoardStatus(0xFF)", r);
  if (r != 1) return;
  for (int i = 0; i < 8; ++i) {
    if (i == 0 || i == 7) {
      std::printf("    %-12s 0x%08X\n", kStatusNames[i], static_cast<uint32_t>(values[i]));
    } else {
      std::printf("    %-12s %d\n", kStatusNames[i], values[i]);
    }
  }
}

void queue_moves(const Library& lib) {
  int32_t use = -1;
  if (auto f = lib.find<AbsMove>("_CRVN_MoveProfileAbsBuf")) {
    report("_CRVN_MoveProfileAbsBuf(X,Y)", f(0x03, 2000, 1000, 500, 0, 0, 0, &use));
    std::printf("    buffer use %d\n", use);
  }
  if (auto f = lib.find<RelMove>("_CRVN_MoveSpeedRelBuf")) {
    report("_CRVN_MoveSpeedRelBuf(+300 X)", f(1500, 300, 0, 0, 0, 0, &use));
    std::printf("    buffer use %d\n", use);
  }
  if (auto f = lib.find<AbsMove>("_CRVN_MoveSpeedAbsBuf")) {
    report("_CRVN_MoveSpeedAbsBuf(XYZ)", f(0x07, 1000, 0, 0, -200, 0, 0, &use));
    std::printf("    buffer use %d\n", use);
  }
  if (auto f = lib.find<TwoArgs>("_CRVN_SetOutputBuf")) report("_CRVN_SetOutputBuf(1, 1)", f(1, 1));
  if (auto f = lib.find<OneArg>("_CRVN_WaitBuf")) report("_CRVN_WaitBuf(5)", f(5));
}

// The cutting sequence of the host folder's main script: each step is
// announced and runs on a worker of the library; the next one is announced
// once the step has left its state (0 success, 0xFFFF interrupted).
void run_cutting_sequence(const Library& lib) {
  auto announce = lib.find<OneArg>("_CRVN_ProcessEvent");
  auto state = lib.find<NoArg>("_CRVN_EventProcessing");
  if (!announce || !state) return;
  for (int32_t step = 1; step <= 8; ++step) {
    announce(step);
    int32_t now = state();
    for (int i = 0; i < 1000 && now == step; ++i) {
      usleep(10000);
      now = state();
    }
    std::printf("%-32s -> state 0x%X\n", ("_CRVN_ProcessEvent(" + std::to_string(step) + ")").c_str(),
                static_cast<uint32_t>(now));
    if (now != 0) break;
  }
}

int run(const Options& opt, const Library& lib) {
  if (auto f = lib.find<NoArg>("_CRVN_GetDLLVersion")) {
    uint32_t v = static_cast<uint32_t>(f());
    std::printf("%-32s = 0x%08X (%u.%u.%u.%u)\n", "_CRVN_GetDLLVersion", v, v >> 24, (v >> 16) & 0xFF,
                (v >> 8) & 0xFF, v & 0xFF);
  }
  if (opt.trace) {
    if (auto f = lib.find<OneArg>("_CRVN_SetVerboseMode")) report("_CRVN_SetVerboseMode(2)", f(2));
  }
  int32_t boards = 0;
  if (auto f = lib.find<Count>("_MPUSBGetDeviceCount")) {
    boards = f(kBoardVidPid);
    report("_MPUSBGetDeviceCount", boards);
  }
  if (opt.simulate) {
    if (auto f = lib.find<OneArg>("_CRVN_SetSimulationMode")) report("_CRVN_SetSimulationMode(1)", f(1));
  } else if (boards == 0) {
    std::printf("no board found (set CRVN2_DEVICE_DIR for emulated boards, or use --simulate)\n");
    return 1;
  }

  auto connect = lib.find<OneArg>("_CRVN_Connect");
  if (!connect) return 1;
  int32_t connected = connect(opt.instance);
  report(("_CRVN_Connect(" + std::to_string(opt.instance) + ")").c_str(), connected);
  if (connected != 1) return 1;

  print_status(lib);
  if (auto f = lib.find<Home>("_CRVN_MachineHome")) report("_CRVN_MachineHome(X,Y,Z)", f(0x07, 100000, 100000, 50000, 0, 0));
  queue_moves(lib);
  run_cutting_sequence(lib);
  if (opt.dialogs) open_dialogs(lib);
  print_status(lib);
  if (auto f = lib.find<GetBits>("_CRVN_GetOutputAll")) {
    int32_t bits = 0;
    int32_t r = f(&bits);
    report("_CRVN_GetOutputAll", r);
    if (r == 1) std::printf("    outputs      0x%08X\n", static_cast<uint32_t>(bits));
  }
  if (auto f = lib.find<NoArg>("_CRVN_Disconnect")) report("_CRVN_Disconnect", f());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt)) return usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  alarm(kWatchdogSeconds);  // SIGALRM ends a run stuck on a board that never answers

  if (!opt.screenshots.empty()) {
    // Read by the library when it shows its first window.
    setenv("CRVN2_SCREENSHOT_DIR", opt.screenshots.c_str(), 1);
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x == nullptr || *x == '\0') && (w == nullptr || *w == '\0')) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  void* handle = load_library(opt.lib);
  if (!handle) return 1;
  int rc = run(opt, Library(handle));
  if (dlclose(handle) != 0) std::fprintf(stderr, "dlclose: %s\n", dlerror());
  std::printf("unloaded\n");
  return rc;
}
