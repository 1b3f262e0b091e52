// crvn2-usb-board-emulator: plugs emulated USB boards into an emulated bus
// and runs a command that sees them as real boards through libusb (the
// command runs under umockdev's preload library). Returns the command's
// exit status.
//
//   crvn2-usb-board-emulator [--boards N] -- <command> [arguments...]
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "board_emulator/demo_board.h"
#include "usb_board_emulator/usb_bus.h"

namespace {

constexpr int kMaxBoards = 14;  // ports 2 to 15 of the root hub
constexpr const char* kPreload = "libumockdev-preload.so.0";

int usage() {
  std::fprintf(stderr, "usage: crvn2-usb-board-emulator [--boards N] -- <command> [arguments...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int boards = 1;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--boards") != 0 || i + 1 >= argc) return usage();
    char* end = nullptr;
    const long n = std::strtol(argv[++i], &end, 10);
    if (*end != '\0' || n < 1 || n > kMaxBoards) return usage();
    boards = int(n);
  }
  if (i + 1 >= argc) return usage();
  char** command = argv + i + 1;

  std::vector<std::unique_ptr<emu::BoardModel>> models;
  std::unique_ptr<emu::UsbBus> bus;
  try {
    bus = std::make_unique<emu::UsbBus>();
    for (int b = 0; b < boards; ++b) {
      models.push_back(emu::make_demo_board_model());
      const emu::UsbDevice& dev = bus->plug(2 + b, "board" + std::to_string(b), models.back().get());
      std::printf("%s\n", dev.path().c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crvn2-usb-board-emulator: %s\n", e.what());
    return 1;
  }
  std::fflush(stdout);

  // The bus has set UMOCKDEV_DIR; the preload library makes the command use
  // it. It goes after what is preloaded already: a sanitizer's runtime must
  // stay first.
  const char* old = std::getenv("LD_PRELOAD");
  const std::string preload = old != nullptr && *old != '\0' ? std::string(old) + ":" + kPreload : kPreload;
  const pid_t child = fork();
  if (child < 0) {
    std::perror("crvn2-usb-board-emulator: fork");
    return 1;
  }
  if (child == 0) {
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    execvp(command[0], command);
    std::fprintf(stderr, "crvn2-usb-board-emulator: %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  bus.reset();  // before the boards' models
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
