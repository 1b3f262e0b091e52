// Fixture for the trace suites: the host folder is a temporary folder, the
// global timer runs on a fake clock (stamps are exact), and the trace, its
// file, its memo hook and the script-activity flags start and end off.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/runtime/script_activity.h"
#include "core/runtime/timer.h"
#include "core/runtime/trace.h"
#include "fake_clock.h"
#include "platform/host_folder.h"
#include "temp_dir.h"

namespace crvn::testing {

class TraceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_host_folder_for_tests(dir_.path());
    global_timer().Init(false);
    clear_state();
  }
  void TearDown() override {
    clear_state();
    platform::set_host_folder_for_tests("");
  }

  static void clear_state() {
    trace::reset();
    trace::close_file();
    trace::set_memo_hook(nullptr);
    ScriptCallDepth = 0;
    InEvent = false;
    InTimerCall = false;
  }

  std::string trace_path() const { return dir_.file("CRVN2DebugFile.txt"); }

  // The trace file's bytes as any reader sees them now; "<none>" when there
  // is no file.
  std::string file_bytes() const {
    std::ifstream in(trace_path(), std::ios::binary);
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ScopedFakeClock clock_;
  TempDir dir_;
};

}  // namespace crvn::testing
