// A scripted board for the live-state windows' tests: installs itself as
// the windows' board table while it lives, answers each call from a
// per-call std::function (default: result 0) and records every call as one
// readable line ("GetBoardStatus 0x680", "SetOutput 32 1", "MBControl 2
// 01 4a 00").
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "forms/board_api.h"

namespace crvn::testing {

// At most one board should live at a time: current() holds only the newest one, and any destructor
// removes the table and clears that pointer. Each call's log line and its std::function hook go
// through current(), so the table's functions can be plain function pointers.
class ScriptedBoard {
 public:
  // A hook left empty makes its call return 0 and leave the pointed-to values untouched.
  std::function<int32_t(int32_t mask, int32_t* values)> status;
  std::function<int32_t(int32_t* bits)> outputs;
  std::function<int32_t(int32_t number, int32_t* value)> read_parameter;
  std::function<int32_t(int32_t kind, uint8_t* area)> mb_control;

  ScriptedBoard() {
    // The pointer is set before the table is installed, so a call arriving at once already finds
    // its board.
    current() = this;
    forms::SetBoardApiForTesting(&kApi);
  }
  ~ScriptedBoard() {
    // The table is removed before the pointer is cleared, so no call can reach a null current().
    forms::SetBoardApiForTesting(nullptr);
    current() = nullptr;
  }
  ScriptedBoard(const ScriptedBoard&) = delete;
  ScriptedBoard& operator=(const ScriptedBoard&) = delete;

  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mu_);
    // The lines are copied under the lock, so a test can read them while other threads still
    // record.
    return calls_;
  }
  void clear_calls() {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.clear();
  }

 private:
  static ScriptedBoard*& current() {
    static ScriptedBoard* b = nullptr;
    return b;
  }
  // The format attribute lets the compiler check each caller's arguments; vsnprintf cuts a line
  // longer than 127 characters and still ends it with a null.
  __attribute__((format(printf, 1, 2))) static void record(const char* fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(current()->mu_);
    current()->calls_.push_back(buf);
  }
  static int32_t GetBoardStatus(int32_t mask, int32_t* values) {
    record("GetBoardStatus 0x%X", static_cast<unsigned>(mask));
    return current()->status ? current()->status(mask, values) : 0;
  }
  static int32_t GetOutputAll(int32_t* bits) {
    record("GetOutputAll");
    return current()->outputs ? current()->outputs(bits) : 0;
  }
  // SetOutput and SetTHCTarget have no hook: they only record and always return 1.
  static int32_t SetOutput(int32_t n, int32_t s) {
    record("SetOutput %d %d", n, s);
    return 1;
  }
  static int32_t ReadParameter(int32_t n, int32_t* v) {
    record("ReadParameter %d", n);
    return current()->read_parameter ? current()->read_parameter(n, v) : 0;
  }
  static int32_t SetTHCTarget(int32_t t) {
    record("SetTHCTarget %d", t);
    return 1;
  }
  static int32_t MBControl(int32_t kind, uint8_t* area) {
    // A write request logs its first three bytes in hex: the area {0x01, 0x4A, 0x00} becomes
    // "MBControl 2 01 4a 00"; any other kind logs only its number.
    if (kind == 2) {
      record("MBControl 2 %02x %02x %02x", area[0], area[1], area[2]);
    } else {
      record("MBControl %d", kind);
    }
    return current()->mb_control ? current()->mb_control(kind, area) : 0;
  }
  static int32_t Unused() { return 0; }

  // The entries must follow forms::BoardApi's member order; the captureless lambdas convert to
  // function pointers and return 0 without recording, so those calls leave no line.
  static constexpr forms::BoardApi kApi = {
      GetBoardStatus,
      GetOutputAll,
      SetOutput,
      [](int32_t, int32_t, uint8_t*) { return Unused(); },
      [](int32_t, int32_t, const uint8_t*, int32_t, int32_t) { return Unused(); },
      ReadParameter,
      [](int32_t, int32_t, int32_t, int32_t) { return Unused(); },
      [] { return Unused(); },
      SetTHCTarget,
      [] { return Unused(); },
      [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*) { return Unused(); },
      [](int32_t, uint8_t*) { return Unused(); },
      MBControl,
  };

  // Mutable so that the const calls() can still lock it.
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
};

}  // namespace crvn::testing
