// Emulated boards for one test: a temporary device folder that
// CRVN2_DEVICE_DIR names while the object lives, with in-process boards in
// it. Real USB boards are switched off (the null back-end) so that a board
// plugged into the test machine cannot shift the device numbering.
#pragma once
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_emulator/board.h"
#include "core/usb/usb_driver.h"
#include "temp_dir.h"

namespace crvn::testing {

class EmulatedBoards {
 public:
  EmulatedBoards() {
    if (const char* old = std::getenv("CRVN2_DEVICE_DIR")) saved_ = old;
    ::setenv("CRVN2_DEVICE_DIR", dir_.path().c_str(), 1);
    usb::set_real_board_driver(&usb::null_driver());
  }
  ~EmulatedBoards() {
    boards_.clear();
    usb::set_real_board_driver(nullptr);
    if (saved_) {
      ::setenv("CRVN2_DEVICE_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("CRVN2_DEVICE_DIR");
    }
  }
  EmulatedBoards(const EmulatedBoards&) = delete;
  EmulatedBoards& operator=(const EmulatedBoards&) = delete;

  // Adds the board <folder>/<name>.sock; processor may be null.
  emu::Board& add(const std::string& name, emu::CommandProcessor* processor = nullptr) {
    boards_.push_back(std::make_unique<emu::Board>(dir_.path(), name, processor));
    return *boards_.back();
  }

  // Removes a board: its socket goes, its pipes close (the host's next
  // transfer on them fails with error 6), and a board of the same name may
  // be added again later.
  void remove(const emu::Board* board) {
    for (auto it = boards_.begin(); it != boards_.end(); ++it) {
      if (it->get() == board) {
        boards_.erase(it);
        return;
      }
    }
  }

  const std::string& folder() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
  std::vector<std::unique_ptr<emu::Board>> boards_;
};

}  // namespace crvn::testing
