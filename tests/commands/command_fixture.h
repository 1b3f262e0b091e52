// Fixture of the board-command suites: the real exports against one
// in-process emulated board ("board0", instance 0) with the command model,
// connected at the start of each test. Lock files go to a private
// XDG_RUNTIME_DIR for the whole process (the board mutex is created once),
// the trace is captured line by line, the UI port records, and a scripted
// hook host stands in for the script.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/motion/axis_mask.h"
#include "core/commands/board_link.h"
#include "core/commands/command_packet.h"
#include "core/runtime/hooks.h"
#include "core/commands/simulation_state.h"
#include "core/runtime/timer.h"
#include "core/runtime/trace.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"
#include "platform/ui_port.h"
#include "temp_dir.h"

namespace crvn::testing {

// The process-wide runtime folder of the lock files.
inline const std::string& runtime_dir() {
  static TempDir* dir = [] {
    auto* d = new TempDir;
    ::setenv("XDG_RUNTIME_DIR", d->path().c_str(), 1);
    return d;
  }();
  return dir->path();
}

// Trace lines without their "%6d " stamp.
class TraceCapture {
 public:
  static TraceCapture& get() {
    static TraceCapture c;
    return c;
  }
  void start() {
    clear();
    trace::g_sink = &TraceCapture::sink;
  }
  void stop() { trace::g_sink = nullptr; }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.clear();
  }

 private:
  static int sink(const char* line) {
    TraceCapture& c = get();
    std::lock_guard<std::mutex> lock(c.mu_);
    std::string s(line);
    c.lines_.push_back(s.size() > 7 ? s.substr(7) : s);
    return 1;
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Hook host whose answers a test scripts; records every call.
class ScriptedHooks : public hooks::HookHost {
 public:
  std::function<hooks::HookResult(int32_t, int32_t)> on_write_parameter;
  std::function<hooks::HookResult(int32_t, int32_t)> on_get_input;
  std::function<hooks::HookResult(uint32_t, bool)> on_set_output_all;
  std::vector<std::string> calls;

  hooks::HookResult connect() override {
    record("Connect");
    if (on_connect) on_connect();
    return hooks::HookResult::ran();
  }
  hooks::HookResult disconnect() override {
    record("DisConnect");
    if (on_disconnect) on_disconnect();
    return hooks::HookResult::ran();
  }
  hooks::HookResult get_input(int32_t n, int32_t s) override {
    record("GetInput " + std::to_string(n) + " " + std::to_string(s));
    return on_get_input ? on_get_input(n, s) : hooks::HookResult::no_hook();
  }
  hooks::HookResult set_output_all(uint32_t bits, bool buffered) override {
    record("SetOutputAll " + std::to_string(bits) + (buffered ? " true" : " false"));
    return on_set_output_all ? on_set_output_all(bits, buffered) : hooks::HookResult::no_hook();
  }
  hooks::HookResult write_parameter(int32_t n, int32_t v) override {
    record("WriteParameter " + std::to_string(n) + " " + std::to_string(v));
    return on_write_parameter ? on_write_parameter(n, v) : hooks::HookResult::no_hook();
  }
  std::function<void()> on_connect;
  std::function<void()> on_disconnect;

 private:
  void record(const std::string& s) {
    std::lock_guard<std::mutex> lock(mu_);
    calls.push_back(s);
  }
  std::mutex mu_;
};

// Records the monitor mirrors.
class MonitorUi : public platform::RecordingUi {
 public:
  void show_monitor_outputs(uint32_t bits) override {
    std::lock_guard<std::mutex> lock(mu_);
    outputs.push_back(bits);
  }
  void show_monitor_status(uint32_t status) override {
    std::lock_guard<std::mutex> lock(mu_);
    statuses.push_back(status);
  }
  std::vector<uint32_t> outputs, statuses;

 private:
  std::mutex mu_;
};

using Bytes = emu::Bytes;

// Resets the command layer to its load state.
inline void reset_command_layer() {
  if (connected()) close_pipes();
  reset_command_packet();
  reset_connection_state();
  reset_simulation_state();
  reset_axis_enable_mask();
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_dir();
    global_timer().Init(false);
    reset_command_layer();
    hooks::set_hook_host(&hooks_);
    platform::set_ui(&ui_);
    board_ = &boards_.add("board0", &model_);
    if (connect_at_start_) {
      ASSERT_EQ(_CRVN_Connect(0), 1);
      board_->clear_writes();
      model_.clear_log();
      hooks_.calls.clear();
    }
    TraceCapture::get().start();
  }

  void TearDown() override {
    TraceCapture::get().stop();
    set_transfer_timeout_ms(kTransferMs);
    _CRVN_SetSimulationMode(0);
    _CRVN_Disconnect();
    reset_command_layer();
    hooks::set_hook_host(nullptr);
    platform::set_ui(nullptr);
  }

  // The writes the board received so far, waiting until at least n arrived.
  std::vector<Bytes> writes(size_t n = 1) {
    board_->wait_for_writes(n, std::chrono::seconds(5));
    return board_->writes();
  }
  // True when the board receives no write within a short while.
  bool nothing_written() {
    return !board_->wait_for_writes(1, std::chrono::milliseconds(50));
  }
  std::vector<std::string> trace_lines() { return TraceCapture::get().lines(); }
  // After a reply that was not its query's own, the next query (here one of
  // a value set just before) first brings the link back in step and then
  // reads its own reply. A fault injected next then meets a query's reply,
  // not the probe's.
  void expect_back_in_step() {
    static int32_t next = 500;
    const int32_t want = ++next;
    model_.update([&](emu::BoardState& s) { s.override_value = want; });
    int32_t v = 0;
    EXPECT_EQ(_CRVN_GetOverrideValue(&v), 1);
    EXPECT_EQ(v, want);
  }
  // The board side learns of a closed pipe on its own thread: waits for it.
  static bool eventually(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  bool connect_at_start_ = true;
  emu::BoardModel model_;
  EmulatedBoards boards_;
  emu::Board* board_ = nullptr;
  ScriptedHooks hooks_;
  MonitorUi ui_;
};

}  // namespace crvn::testing
