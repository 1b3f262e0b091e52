// Status query round trips over an emulated USB board (libusb, usbdevfs
// URBs answered by a umockdev handler in this process) beside the same over
// an emulated socket board, in alternating blocks, three sides:
// - lib-usb:    _CRVN_GetBoardStatus through the library on the USB board;
// - calls-usb:  the same six bytes as _MPUSBWrite then _MPUSBRead on pipes of
//               the USB board, the two transport calls a transaction is made
//               of when the back-end cannot chain them;
// - lib-socket: _CRVN_GetBoardStatus through the library on the socket board.
// Each block connects (or opens) its side, times its queries, and closes
// again; the side that runs first turns every block. Per side: the wall time
// and the processor time of the whole process (library, libusb, umockdev's
// worker and the board alike: on a loaded machine it tells what the wall
// time would be on a machine of its own) per query, median with its 95 %
// interval; per block: the ratios of the sides; and the usbdevfs requests
// per query of the two USB sides. The load average is printed before and
// after.
//
// The program runs itself again under umockdev's preload library when it
// is not under it yet.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "crvn2/crvn2.h"
#include "temp_dir.h"
#include "usb_board_emulator/usb_bus.h"

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr const char* kRerunMark = "CRVN2_USB_BENCH_PRELOADED";
const char kVidPid[] = "vid_04d8&pid_0001";
const char kPipe[] = "\\MCHP_EP1";
// The status query of the status word: count 5, code 70, mask 1; its reply
// is six bytes.
constexpr uint8_t kStatusQuery[6] = {5, 70, 1, 0, 0, 0};
constexpr uint32_t kStatusReply = 6;

double process_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

bool library_query() {
  int32_t v[32] = {};
  return _CRVN_GetBoardStatus(1, v) == 1;
}

// One side: how to start it, one query, how to end it.
struct Side {
  const char* name;
  std::function<bool()> open;
  std::function<bool()> query;
  std::function<void()> close;
  std::vector<double> wall_s, cpu_s;  // per block
};

// Runs n queries of side between its open and close; false when one failed.
bool run_block(Side& side, int n) {
  if (!side.open()) return false;
  const double cpu = process_seconds();
  const auto t = bench::Clock::now();
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) ok = side.query();
  const double wall = bench::seconds_since(t);
  side.cpu_s.push_back(process_seconds() - cpu);
  side.wall_s.push_back(wall);
  side.close();
  return ok;
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

int rerun_preloaded(char** argv) {
  if (std::getenv(kRerunMark) != nullptr) {
    std::fprintf(stderr, "umockdev's preload library (%s) does not load\n", kPreload);
    return 1;
  }
  const char* old = std::getenv("LD_PRELOAD");
  const std::string preload = old != nullptr && *old != '\0' ? std::string(old) + ":" + kPreload : kPreload;
  ::setenv("LD_PRELOAD", preload.c_str(), 1);
  ::setenv(kRerunMark, "1", 1);
  ::execv("/proc/self/exe", argv);
  std::perror("usb_roundtrip_bench: exec");
  return 1;
}

bool device_count_is(int32_t n) {
  for (int i = 0; i < 10000; ++i) {
    if (_MPUSBGetDeviceCount(kVidPid) == n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // udev's announcement, not a measurement
  }
  return false;
}

}  // namespace

int main(int, char** argv) {
  if (!emu::UsbBus::preloaded()) return rerun_preloaded(argv);
  std::printf("load average before: %s\n", load_average().c_str());

  emu::UsbBus bus(/*hosts_in_process=*/true);
  emu::BoardModel usb_model, socket_model;
  emu::UsbDevice& usb_board = bus.plug(2, "board0", &usb_model);
  crvn::testing::TempDir folder;
  ::setenv("CRVN2_DEVICE_DIR", folder.path().c_str(), 1);
  emu::Board socket_board(folder.path(), "board1", &socket_model);
  if (!device_count_is(2)) {
    std::fprintf(stderr, "the emulated boards were not found\n");
    return 1;
  }

  MPUSB_HANDLE w = MPUSB_INVALID_HANDLE, r = MPUSB_INVALID_HANDLE;
  Side lib_usb{"lib-usb", [] { return _CRVN_Connect(0) == 1; }, library_query, [] { _CRVN_Disconnect(); }, {}, {}};
  Side calls_usb{"calls-usb",
                 [&] {
                   w = _MPUSBOpen(0, kVidPid, kPipe, 0, 0);
                   r = _MPUSBOpen(0, kVidPid, kPipe, 1, 0);
                   return w != MPUSB_INVALID_HANDLE && r != MPUSB_INVALID_HANDLE;
                 },
                 [&] {
                   uint32_t n = 0;
                   uint8_t reply[64];
                   return _MPUSBWrite(w, kStatusQuery, sizeof kStatusQuery, &n, 1000) == 1 &&
                          n == sizeof kStatusQuery && _MPUSBRead(r, reply, kStatusReply, &n, 1000) == 1 &&
                          n == kStatusReply && reply[1] == 70;
                 },
                 [&] {
                   _MPUSBClose(w);
                   _MPUSBClose(r);
                 },
                 {},
                 {}};
  Side lib_socket{"lib-socket", [] { return _CRVN_Connect(1) == 1; }, library_query, [] { _CRVN_Disconnect(); },
                  {}, {}};
  Side* sides[] = {&lib_usb, &calls_usb, &lib_socket};

  // usbdevfs requests per query, in a block of their own.
  constexpr int kCounted = 200;
  double requests[2] = {};
  for (int s = 0; s < 2; ++s) {
    if (!sides[s]->open()) return 1;
    const long before = usb_board.requests();
    for (int i = 0; i < kCounted; ++i)
      if (!sides[s]->query()) return 1;
    requests[s] = double(usb_board.requests() - before) / kCounted;
    sides[s]->close();
  }

  constexpr int kBlocks = 60, kPerBlock = 50;
  for (int k = 0; k < kBlocks; ++k) {
    for (int j = 0; j < 3; ++j) {
      Side& side = *sides[(k + j) % 3];
      if (!run_block(side, kPerBlock)) {
        std::fprintf(stderr, "%s: a query failed\n", side.name);
        return 1;
      }
    }
  }

  std::printf("status query round trips, %d blocks of %d per side, the first side turning every block\n", kBlocks,
              kPerBlock);
  for (Side* side : sides) {
    const std::string wall = std::string("  ") + side->name + ", wall per query";
    const std::string cpu = std::string("  ") + side->name + ", processor per query";
    bench::print_figure(wall.c_str(), bench::spread_of(bench::per_call(side->wall_s, kPerBlock, 1e-6)), " us",
                        side == &lib_usb ? "< 1000 us" : "-");
    bench::print_figure(cpu.c_str(), bench::spread_of(bench::per_call(side->cpu_s, kPerBlock, 1e-6)), " us", "-");
  }
  bench::print_figure("  lib-usb / calls-usb, wall per block", bench::spread_of(ratios(lib_usb.wall_s, calls_usb.wall_s)),
                      "", "< 1");
  bench::print_figure("  lib-usb / calls-usb, processor per block",
                      bench::spread_of(ratios(lib_usb.cpu_s, calls_usb.cpu_s)), "", "< 1");
  bench::print_figure("  lib-usb / lib-socket, wall per block", bench::spread_of(ratios(lib_usb.wall_s, lib_socket.wall_s)),
                      "", "-");
  std::printf("usbdevfs requests per query: lib-usb %.2f, calls-usb %.2f\n", requests[0], requests[1]);
  std::printf("load average after: %s\n", load_average().c_str());
  ::unsetenv("CRVN2_DEVICE_DIR");
  return 0;
}
