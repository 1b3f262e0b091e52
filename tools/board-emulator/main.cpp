// crvn2-board-emulator: makes emulated boards in a folder and serves them
// until SIGINT or SIGTERM. Point the library at the folder with
// CRVN2_DEVICE_DIR=<folder>.
//
//   crvn2-board-emulator --dir <folder> [--boards N | --name NAME...] [--log FILE]
//                        [--busy-writes]
//
// Prints the socket path of every board it made, one per line. With --log,
// every command a board decodes goes to FILE as it arrives, one line each,
// after the board's name ("board0: SlowStopAllAndClear"). With
// --busy-writes every EEPROM and parameter write stays under way for good
// (the status word keeps EEWriting), for the library's completion waits.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "board_emulator/command_processor.h"
#include "board_emulator/demo_board.h"

namespace {

constexpr int kMaxBoards = 127;  // the library scans 127 device instances

int usage() {
  std::fprintf(stderr,
               "usage: crvn2-board-emulator --dir <folder> [--boards N | --name NAME...] [--log FILE] "
               "[--busy-writes]\n");
  return 2;
}

struct Options {
  std::string dir;
  std::string log;
  std::vector<std::string> names;
  bool busy_writes = false;
};

// A board's command side that hands each decoded command to the log file as
// soon as the model has taken it (a test watching the file sees the board's
// traffic while it happens), so the model's own log never grows.
class LoggedSide : public emu::CommandProcessor {
 public:
  LoggedSide(std::unique_ptr<emu::BoardModel> model, std::string board, std::FILE* log)
      : model_(std::move(model)), board_(std::move(board)), log_(log) {}

  std::vector<emu::Bytes> on_write(const uint8_t* data, size_t size) override {
    std::vector<emu::Bytes> replies = model_->on_write(data, size);
    const std::vector<std::string> lines = model_->log();
    model_->clear_log();
    for (const std::string& line : lines) std::fprintf(log_, "%s: %s\n", board_.c_str(), line.c_str());
    std::fflush(log_);
    return replies;
  }

 private:
  std::unique_ptr<emu::BoardModel> model_;
  std::string board_;
  std::FILE* log_;
};

bool parse(int argc, char** argv, Options& opt) {
  int count = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--dir" && has_value) {
      opt.dir = argv[++i];
    } else if (arg == "--boards" && has_value) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > kMaxBoards) return false;
      count = static_cast<int>(n);
    } else if (arg == "--busy-writes") {
      opt.busy_writes = true;
    } else if (arg == "--log" && has_value) {
      opt.log = argv[++i];
    } else if (arg == "--name" && has_value) {
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) opt.names.emplace_back(argv[++i]);
    } else {
      return false;
    }
  }
  if (opt.dir.empty() || (count > 0 && !opt.names.empty())) return false;
  if (opt.names.empty()) {
    for (int i = 0; i < (count > 0 ? count : 1); ++i) opt.names.push_back("board" + std::to_string(i));
  }
  return opt.names.size() <= static_cast<size_t>(kMaxBoards);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt)) return usage();
  if (::mkdir(opt.dir.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "crvn2-board-emulator: %s: %s\n", opt.dir.c_str(), std::strerror(errno));
    return 1;
  }
  // Block the stop signals before any board thread starts, then wait for them here.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::FILE* log = nullptr;
  if (!opt.log.empty() && (log = std::fopen(opt.log.c_str(), "a")) == nullptr) {
    std::fprintf(stderr, "crvn2-board-emulator: %s: %s\n", opt.log.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<std::unique_ptr<emu::CommandProcessor>> sides;
  std::vector<std::unique_ptr<emu::Board>> boards;
  try {
    for (const auto& name : opt.names) {
      std::unique_ptr<emu::BoardModel> model = emu::make_demo_board_model();
      if (opt.busy_writes) model->set_write_completion(-1);
      if (log != nullptr) {
        sides.push_back(std::make_unique<LoggedSide>(std::move(model), name, log));
      } else {
        sides.push_back(std::move(model));
      }
      boards.push_back(std::make_unique<emu::Board>(opt.dir, name, sides.back().get()));
      std::printf("%s\n", boards.back()->socket_path().c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crvn2-board-emulator: %s\n", e.what());
    return 1;
  }
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop_signals, &sig);
  boards.clear();  // before their command sides
  sides.clear();
  if (log != nullptr) std::fclose(log);
  return 0;
}
