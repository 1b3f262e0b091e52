// Board round trips against in-process emulated boards:
// - the status query _CRVN_GetBoardStatus through the whole library against
//   a raw client of this program's own that speaks the emulated board's
//   socket contract directly (its own write and read connections, the same
//   six bytes the library sends, a blocking send and recv), each on a board
//   of its own, in alternating blocks;
// - the system calls per query of each side, counted under strace in a run
//   of their own;
// - a simulated board call with the trace off against an empty exported
//   call, in alternating blocks.
// Every figure is the median of the per-block values with its 95 % interval,
// printed beside its goal.
//
//   board_roundtrip_bench                 all figures
//   board_roundtrip_bench --count SIDE N  N queries of one side (lib or raw)
//                                         between strace markers
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/runtime/timer.h"
#include "core/runtime/trace.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"
#include "syscall_count.h"
#include "temp_dir.h"

// An empty function exported like the library's calls, for the simulated
// call to be measured against.
extern "C" __attribute__((visibility("default"), noinline)) int32_t crvn2_bench_empty_call(int32_t a, int32_t b) {
  asm volatile("" ::: "memory");
  return a + b > 0 ? 1 : 1;
}

namespace {

// The status query of the status word: count 5, code 70, mask 1.
constexpr uint8_t kStatusQuery[6] = {5, 70, 1, 0, 0, 0};
constexpr size_t kStatusReply = 6;

// A client of the board socket contract: one write and one read connection.
class RawClient {
 public:
  bool open(const std::string& socket_path) {
    write_fd_ = connect_pipe(socket_path, "W0");
    read_fd_ = connect_pipe(socket_path, "R0");
    return write_fd_ >= 0 && read_fd_ >= 0;
  }
  ~RawClient() {
    if (write_fd_ >= 0) ::close(write_fd_);
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  bool round_trip() {
    uint8_t reply[64];
    if (::send(write_fd_, kStatusQuery, sizeof kStatusQuery, MSG_NOSIGNAL) != sizeof kStatusQuery) return false;
    return ::recv(read_fd_, reply, kStatusReply, 0) == static_cast<ssize_t>(kStatusReply) && reply[1] == 70;
  }

 private:
  static int connect_pipe(const std::string& path, const char* hello) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    char answer[2] = {};
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(fd, hello, 2, MSG_NOSIGNAL) != 2 || ::recv(fd, answer, 2, 0) != 2 || answer[0] != 'O' ||
        answer[1] != 'K') {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    return fd;
  }
  int write_fd_ = -1, read_fd_ = -1;
};

bool library_round_trip() {
  int32_t status = 0;
  return _CRVN_GetBoardStatus(1, &status) == 1;
}

// The two boards: the library connects to the first ("a-lib"), the raw
// client to the second ("b-raw"); both emulated alike.
struct Boards {
  Boards() {
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    crvn::global_timer().Init(false);
    crvn::trace::g_sink = nullptr;
    boards.add("a-lib", &lib_model);
    raw_board = &boards.add("b-raw", &raw_model);
  }
  bool connect() {
    if (_CRVN_Connect(0) != 1 || !raw.open(raw_board->socket_path())) {
      std::fprintf(stderr, "cannot connect to the emulated boards\n");
      return false;
    }
    return true;
  }
  crvn::testing::TempDir runtime;
  crvn::testing::EmulatedBoards boards;
  emu::BoardModel lib_model, raw_model;
  emu::Board* raw_board = nullptr;
  RawClient raw;
};

// --count SIDE N: N queries of one side between the markers.
int count_run(const char* side, int n) {
  Boards b;
  if (!b.connect()) return 1;
  const bool lib = std::strcmp(side, "lib") == 0;
  for (int i = 0; i < 100; ++i) (lib ? library_round_trip() : b.raw.round_trip());  // warm-up
  bench::mark_begin();
  for (int i = 0; i < n; ++i)
    if (!(lib ? library_round_trip() : b.raw.round_trip())) return 1;
  bench::mark_end();
  _CRVN_Disconnect();
  return 0;
}

void print_syscalls(const char* side, const char* what) {
  constexpr int kQueries = 2000;
  crvn::testing::TempDir folder;
  const bench::SyscallCounts c =
      bench::count_syscalls({bench::own_path(), "--count", side, std::to_string(kQueries)}, folder.path());
  if (!c.ok) {
    std::printf("system calls per query, %s: not counted (strace did not run)\n", what);
    return;
  }
  std::printf("system calls per query, %s: %.2f (", what, double(c.total()) / kQueries);
  const char* sep = "";
  for (const auto& [name, count] : c.by_name) {
    std::printf("%s%s %.2f", sep, name.c_str(), double(count) / kQueries);
    sep = ", ";
  }
  std::printf(")\n");
}

int round_trips() {
  Boards b;
  if (!b.connect()) return 1;
  constexpr int kBlocks = 400, kPerBlock = 50;
  bench::Sides sides;
  auto raw = [&] { return b.raw.round_trip(); };
  for (int i = 0; i < 200; ++i)
    if (!library_round_trip() || !raw()) return 1;  // warm-up
  if (!bench::alternate(kBlocks, kPerBlock, library_round_trip, raw, &sides)) {
    std::fprintf(stderr, "a round trip failed\n");
    return 1;
  }
  _CRVN_Disconnect();
  std::printf("status query round trips, %d alternating blocks of %d\n", kBlocks, kPerBlock);
  bench::print_figure("  library", bench::spread_of(bench::per_call(sides.a_s, kPerBlock, 1e-6)), " us", "-");
  bench::print_figure("  raw client", bench::spread_of(bench::per_call(sides.b_s, kPerBlock, 1e-6)), " us", "-");
  bench::print_figure("  library / raw client, per block", bench::spread_of(sides.ratios()), "", "<= 1.05");
  return 0;
}

int simulated_calls() {
  crvn::trace::g_sink = nullptr;
  _CRVN_SetSimulationMode(1);
  int32_t (*volatile sim_call)(int32_t, int32_t) = &_CRVN_SetOutput;
  int32_t (*volatile bare_call)(int32_t, int32_t) = &crvn2_bench_empty_call;
  int32_t sink = 0;
  int i = 0;
  auto sim = [&] { return (sink += sim_call(1, ++i & 1)) != 0; };
  auto bare = [&] { return (sink += bare_call(1, ++i & 1)) != 0; };
  constexpr int kBlocks = 400, kPerBlock = 5000;
  bench::Sides sides;
  bench::alternate(kBlocks, kPerBlock, sim, bare, &sides);
  _CRVN_SetSimulationMode(0);
  std::printf("simulated _CRVN_SetOutput with the trace off against an empty exported call, %d blocks of %d\n",
              kBlocks, kPerBlock);
  bench::print_figure("  simulated call", bench::spread_of(bench::per_call(sides.a_s, kPerBlock, 1e-9)), " ns", "-");
  bench::print_figure("  empty call", bench::spread_of(bench::per_call(sides.b_s, kPerBlock, 1e-9)), " ns", "-");
  bench::print_figure("  simulated / empty, per block", bench::spread_of(sides.ratios()), "", "<= 3");
  return sink == 3 ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) return count_run(argv[2], std::atoi(argv[3]));
  if (const int r = round_trips(); r != 0) return r;
  print_syscalls("lib", "library");
  print_syscalls("raw", "raw client");
  std::printf("  goal: the library makes the raw client's calls and no more\n");
  return simulated_calls();
}
