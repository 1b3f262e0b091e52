// Fixture of the script-host suites: a temporary host folder the tests write
// their scripts into, a recording UI port that also answers the script
// windows, a trace capture, and helpers to run Lua text in a state and read
// what it returned. TearDown puts the script host back in its load state.
#pragma once
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/motion/axis_mask.h"
#include "core/commands/board_link.h"
#include "core/runtime/script_activity.h"
#include "core/runtime/trace.h"
#include "crvn2/commands.h"
#include "platform/host_folder.h"
#include "platform/ui_port.h"
#include "script/lua_api.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/script_testing.h"
#include "script/script_timers.h"
#include "temp_dir.h"

namespace crvn::testing {

// Records the script windows besides the boxes; answers a cutting dialog
// from what the test queued (Cancel when nothing is queued).
class ScriptUi : public platform::RecordingUi {
 public:
  struct CardCall {
    int32_t show_export, show_import, show_interp;
    std::string file;
  };

  int32_t run_cutting_dialog(platform::CuttingDialogKind kind, platform::CuttingDialogControls* c) override {
    std::lock_guard<std::mutex> lock(mu_);
    dialog_kinds_.push_back(kind);
    if (!dialog_answer_) return platform::kIdCancel;
    *c = *dialog_answer_;
    return platform::kIdOk;
  }
  void open_parameter_card(int32_t e, int32_t i, int32_t b, const std::string& f) override {
    std::lock_guard<std::mutex> lock(mu_);
    cards_.push_back({e, i, b, f});
  }
  void show_thc_status() override { ++thc_shows_; }
  void hide_thc_status() override { ++thc_hides_; }
  void add_status_memo_line(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu_);
    memo_.push_back(text);
  }
  bool on_ui_thread() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return ui_thread_ == std::this_thread::get_id();
  }

  void answer_dialogs_with(const platform::CuttingDialogControls& c) {
    std::lock_guard<std::mutex> lock(mu_);
    dialog_answer_ = std::make_unique<platform::CuttingDialogControls>(c);
  }
  void set_ui_thread(std::thread::id id) {
    std::lock_guard<std::mutex> lock(mu_);
    ui_thread_ = id;
  }
  std::vector<platform::CuttingDialogKind> dialog_kinds() const {
    std::lock_guard<std::mutex> lock(mu_);
    return dialog_kinds_;
  }
  std::vector<CardCall> cards() const {
    std::lock_guard<std::mutex> lock(mu_);
    return cards_;
  }
  std::vector<std::string> memo() const {
    std::lock_guard<std::mutex> lock(mu_);
    return memo_;
  }
  int thc_shows() const { return thc_shows_; }
  int thc_hides() const { return thc_hides_; }

 private:
  mutable std::mutex mu_;
  std::unique_ptr<platform::CuttingDialogControls> dialog_answer_;
  std::vector<platform::CuttingDialogKind> dialog_kinds_;
  std::vector<CardCall> cards_;
  std::vector<std::string> memo_;
  std::thread::id ui_thread_;
  std::atomic<int> thc_shows_{0};
  std::atomic<int> thc_hides_{0};
};

// Every trace line handed to the sink, stamp removed.
class TraceCapture {
 public:
  static void start() {
    clear();
    trace::g_sink.store(&sink);
  }
  static void stop() { trace::g_sink.store(nullptr); }
  static void clear() {
    std::lock_guard<std::mutex> lock(mu());
    lines().clear();
  }
  static std::vector<std::string> all() {
    std::lock_guard<std::mutex> lock(mu());
    return lines();
  }
  static bool contains(const std::string& text) {
    for (const std::string& l : all())
      if (l == text) return true;
    return false;
  }

 private:
  static int sink(const char* line) {
    std::string l(line);
    // The stamp "%6d " comes first.
    const size_t space = l.find(' ', l.find_first_not_of(' '));
    std::lock_guard<std::mutex> lock(mu());
    lines().push_back(space == std::string::npos ? l : l.substr(space + 1));
    return 1;
  }
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> v;
    return v;
  }
};

// Waits up to 5 s for cond.
inline bool eventually(const std::function<bool()>& cond) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ScriptHostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    cwd_ = ::getcwd(buf, sizeof buf) ? buf : "";
    platform::set_host_folder_for_tests(dir_.path());
    platform::set_ui(&ui_);
    TraceCapture::start();
    _CRVN_SetSimulationMode(0);
    Connected.store(0);
    reset_axis_enable_mask();
  }
  void TearDown() override {
    Connected.store(0);
    _CRVN_SetSimulationMode(0);
    script::ResetScriptHostForTests();
    TraceCapture::stop();
    platform::set_ui(nullptr);
    platform::set_host_folder_for_tests("");
    if (!cwd_.empty() && ::chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cwd not restored";
  }

  void write_file(const std::string& name, const std::string& text) {
    std::ofstream(dir_.file(name), std::ios::binary) << text;
  }
  void write_main(const std::string& text) { write_file("CRVN2DLLScript.lua", text); }
  void write_timer(const std::string& text) { write_file("CRVN2DLLScriptTimer.lua", text); }
  void load(int32_t period_ms = 5) { script::ScriptStartup(period_ms); }

  // Runs chunk in L (the caller makes sure no other thread uses L) and
  // returns its results as "a,b,nil" (numbers in %.14g), or "error: ...".
  static std::string run(lua_State* L, const std::string& chunk) {
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      std::string e = std::string("error: ") + lua_tostring(L, -1);
      lua_settop(L, top);
      return e;
    }
    std::string out;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
      if (!out.empty()) out += ",";
      if (lua_type(L, i) == LUA_TNUMBER) {
        char num[64];
        snprintf(num, sizeof num, "%.14g", lua_tonumber(L, i));
        out += num;
      } else if (lua_isboolean(L, i)) {
        out += lua_toboolean(L, i) ? "true" : "false";
      } else if (lua_isstring(L, i)) {
        out += lua_tostring(L, i);
      } else {
        out += luaL_typename(L, i);
      }
    }
    lua_settop(L, top);
    return out;
  }
  // Runs chunk in the main state while holding "LUAMutex" when it exists,
  // as every thread that uses the main state must.
  static std::string run_main(const std::string& chunk) {
    platform::NamedMutex* mu = script::LuaMutex();
    if (mu) mu->wait(platform::kInfinite);
    std::string r = run(script::MainScriptState(), chunk);
    if (mu) mu->release();
    return r;
  }

  std::vector<std::string> box_texts() const {
    std::vector<std::string> v;
    for (const auto& b : ui_.boxes()) v.push_back(b.caption + " | " + b.text);
    return v;
  }

  TempDir dir_;
  ScriptUi ui_;
  std::string cwd_;
};

}  // namespace crvn::testing
