// Loading the two scripts from the host folder, the hook rule and the real
// hooks behind the commands' seam: results, failure boxes, the stack left
// as found, the waits for "LUAMutex" that fail, and the hooks seen on the
// wire of an emulated board.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <future>

#include "core/runtime/hooks.h"
#include "emulated_boards.h"
#include "script/script_call.h"
#include "script_fixture.h"

namespace crvn::testing {
namespace {

using hooks::HookOutcome;
using hooks::hook_host;

class ScriptLoadTest : public ScriptHostFixture {};

TEST_F(ScriptLoadTest, WithoutAnyScriptNothingIsLoadedAndTheCurrentFolderStays) {
  load();
  EXPECT_EQ(script::MainScriptLoaded.load(), 0);
  EXPECT_EQ(script::LuaMutex(), nullptr);
  EXPECT_EQ(hook_host().set_output_all(5, false).outcome, HookOutcome::kNoHook);
  EXPECT_EQ(script::BeginHookCall(), 0);
  char buf[4096];
  EXPECT_EQ(std::string(::getcwd(buf, sizeof buf)), cwd_);
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(ScriptLoadTest, MainScriptWithSyntaxErrorShowsOneBoxAndTheTimerScriptStillRuns) {
  write_main("x = = 1\n");
  write_timer("calls = 0\nfunction CRVNScriptTimer() calls = calls + 1 end\n");
  load();
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].caption, "Error");
  EXPECT_NE(ui_.boxes()[0].text.find("CRVN2DLLScript.lua"), std::string::npos);
  EXPECT_EQ(script::MainScriptLoaded.load(), 0);
  EXPECT_EQ(script::LuaMutex(), nullptr);
  EXPECT_FALSE(script::ScriptTimer1Running());
  EXPECT_TRUE(script::ScriptTimer2Running());
}

TEST_F(ScriptLoadTest, RunsFromTheHostFolderRecordsHooksAndOpensBitInBothStates) {
  write_file("marker.txt", "here");
  write_main(
      "local f = io.open('marker.txt') ; marker = f and f:read('*a') ; if f then f:close() end\n"
      "band = bit.band(0xFF, 0x0F)\n"
      "function WriteParameter(n, v) return v end\n"
      "function GetInput(n, s) return s end\n"
      "SetOutputAll = 5\n");
  write_timer("band = bit.band(0xF0, 0x3C)\nlibs = type(string.format)..type(math.floor)..type(os.time)\n");
  load();
  EXPECT_TRUE(ui_.boxes().empty()) << box_texts()[0];
  EXPECT_EQ(script::MainScriptLoaded.load(), 1);
  ASSERT_NE(script::LuaMutex(), nullptr);
  EXPECT_EQ(script::HasWriteParameterHook.load(), 1);
  EXPECT_EQ(script::HasGetInputHook.load(), 1);
  EXPECT_EQ(script::HasSetOutputAllHook.load(), 0);
  EXPECT_EQ(run_main("return marker, band"), "here,15");
  EXPECT_EQ(run(script::TimerScriptState(), "return band, libs"), "48,functionfunctionfunction");
}

TEST_F(ScriptLoadTest, TimerScriptThatFailsAfterDefiningItsTimerStillGetsIt) {
  write_timer("function CRVNScriptTimer() end\nerror('late failure')\n");
  load();
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].caption, "Error");
  EXPECT_NE(ui_.boxes()[0].text.find("late failure"), std::string::npos);
  EXPECT_TRUE(script::ScriptTimer2Running());
}

TEST_F(ScriptLoadTest, TheSampleScriptsLoadAndDefineEveryStep) {
  for (const char* name : {"CRVN2DLLScript.lua", "CRVN2DLLScriptTimer.lua"}) {
    std::ifstream in(std::string(CRVN2_EXAMPLE_SCRIPTS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    write_file(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  load();
  EXPECT_TRUE(ui_.boxes().empty()) << box_texts()[0];
  EXPECT_EQ(script::MainScriptLoaded.load(), 1);
  EXPECT_EQ(script::HasSetOutputAllHook.load(), 1);
  EXPECT_EQ(run_main("local n = 0\n"
                     "for _, f in ipairs({'EventManualControl', 'EventStartProcess', 'EventRapidToXY',\n"
                     "  'EventToolDown', 'EventDrilling', 'EventFeeding', 'EventLiftUp', 'EventParkTool',\n"
                     "  'EventEndProcess', 'EventBreakProcess', 'Connect', 'DisConnect'}) do\n"
                     "  if type(_G[f]) == 'function' then n = n + 1 end end\n"
                     "return n"),
            "12");
  EXPECT_TRUE(script::ScriptTimer2Running());
}

// A script file is opened as every file is: a name that leads to no
// regular file fails at once with the load's error text (a FIFO nobody
// writes would hold the load for good), and a "#!" first line is read as
// an empty line, so error lines stay the file's own.
TEST_F(ScriptLoadTest, AScriptFileIsLoadedOnlyFromARegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo(dir_.file("fifo.lua").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir_.file("fifo.lua").c_str(), dir_.file("link.lua").c_str()), 0);
  write_file("hash.lua", "#!/usr/bin/lua\nvalue = 7\nerror('line three')\n");
  write_file("hash-only.lua", "#");
  struct Case {
    std::string path;
    bool runs;
    const char* error_part;
  } cases[] = {
      {dir_.file("fifo.lua"), false, "cannot open "},
      {dir_.file("link.lua"), false, "not a regular file"},
      {"/dev/zero", false, "cannot open /dev/zero"},
      {dir_.file("missing.lua"), false, "cannot open "},
      {dir_.file("hash.lua"), false, "hash.lua:3: line three"},
      {dir_.file("hash-only.lua"), true, ""},
  };
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(script::RunScriptFile(L, c.path, &error), c.runs);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    EXPECT_EQ(lua_gettop(L), 0);
  }
  lua_getglobal(L, "value");
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  lua_close(L);
}

class HookTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    ScriptHostFixture::SetUp();
    write_main(
        "calls = 0\n"
        "function WriteParameter(n, v)\n"
        "  calls = calls + 1\n"
        "  if n == 1 then return end\n"
        "  if n == 2 then return 0xFFFFFFFF end\n"
        "  if n == 3 then error('boom %s %n') end\n"
        "  if n == 4 then return '12.5' end\n"
        "  if n == 5 then return 0/0 end\n"
        "  if n == 6 then return 'not a number' end\n"
        "  if n == 7 then return 1/0 end\n"
        "  if n == 8 then return -1/0 end\n"
        "  return v + 1\n"
        "end\n"
        "function SetOutputAll(bits, buffered)\n"
        "  if bits == 0xDEAD then error(buffered and 'buffered' or 'direct') end\n"
        "  return bits + (buffered and 1 or 0)\n"
        "end\n"
        "function GetInput(n, s) return s * 2 end\n"
        "function Connect() connects = (connects or 0) + 1 end\n");
    load();
    ASSERT_EQ(script::MainScriptLoaded.load(), 1);
  }
};

TEST_F(HookTest, ResultsReplaceTheCommandsValueOnlyWhenTheyAreNumbers) {
  struct Row {
    int32_t number, value;
    bool replaced;
    uint32_t replacement;
  } rows[] = {
      {1, 7, false, 0},          // returns nothing: the caller's value stays
      {2, 7, true, 0xFFFFFFFFu}, // a bit pattern above 2^31 keeps all its bits
      {4, 7, true, 12},          // a numeric text, rounded half to even
      {5, 7, false, 0},          // NaN and the infinities are no value
      {7, 7, false, 0},
      {8, 7, false, 0},
      {6, 7, false, 0},          // a text that is not a number
      {9, 10, true, 11},
  };
  for (const Row& r : rows) {
    const hooks::HookResult res = hook_host().write_parameter(r.number, r.value);
    EXPECT_EQ(res.outcome, HookOutcome::kRan) << r.number;
    EXPECT_EQ(res.replacement().has_value(), r.replaced) << r.number;
    if (r.replaced && res.replacement()) {
      EXPECT_EQ(*res.replacement(), r.replacement) << r.number;
    }
  }
  EXPECT_EQ(*hook_host().get_input(3, 21).replacement(), 42u);
  EXPECT_EQ(*hook_host().set_output_all(0x80000000u, false).replacement(), 0x80000000u);
  EXPECT_EQ(*hook_host().set_output_all(4, true).replacement(), 5u);
  EXPECT_EQ(hook_host().connect().outcome, HookOutcome::kRan);
  // Not defined by the script: looked up at the call, nothing runs.
  EXPECT_EQ(hook_host().disconnect().outcome, HookOutcome::kNoHook);
  EXPECT_EQ(hook_host().slow_stop_all_and_clear().outcome, HookOutcome::kNoHook);
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(HookTest, FailedHooksShowTheScriptTextUnderTheirCaption) {
  EXPECT_EQ(hook_host().write_parameter(3, 1).replacement(), std::nullopt);
  EXPECT_EQ(hook_host().set_output_all(0xDEAD, false).replacement(), std::nullopt);
  EXPECT_EQ(hook_host().set_output_all(0xDEAD, true).replacement(), std::nullopt);
  const auto boxes = ui_.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "Error");
  // The script's text arrives as it is: never used as a format.
  EXPECT_NE(boxes[0].text.find("boom %s %n"), std::string::npos);
  EXPECT_EQ(boxes[1].caption, "Erreur appel script SetOutputAll");
  EXPECT_NE(boxes[1].text.find("direct"), std::string::npos);
  EXPECT_EQ(boxes[2].caption, "Erreur appel script SetOutputAllBuf");
  EXPECT_NE(boxes[2].text.find("buffered"), std::string::npos);
  // Every path released the lock once.
  EXPECT_FALSE(script::LuaMutex()->owned_by_caller());
}

// A recorded hook that the script removed later is still called, and
// fails as a protected call of nil does; the command keeps its value.
TEST_F(HookTest, ARecordedHookTheScriptRemovedShowsTheNilCallBox) {
  ASSERT_EQ(run_main("SetOutputAll = nil GetInput = nil WriteParameter = nil"), "");
  const hooks::HookResult results[] = {hook_host().set_output_all(5, false), hook_host().set_output_all(5, true),
                                       hook_host().get_input(1, 1), hook_host().write_parameter(9, 1)};
  for (const hooks::HookResult& r : results) {
    EXPECT_EQ(r.outcome, HookOutcome::kRan);
    EXPECT_EQ(r.replacement(), std::nullopt);
  }
  EXPECT_EQ(box_texts(), (std::vector<std::string>{
                             "Erreur appel script SetOutputAll | attempt to call a nil value",
                             "Erreur appel script SetOutputAllBuf | attempt to call a nil value",
                             "Error | attempt to call a nil value",
                             "Error | attempt to call a nil value",
                         }));
  EXPECT_FALSE(script::LuaMutex()->owned_by_caller());
}

TEST_F(HookTest, ManyHookCallsLeaveTheStackAsFound) {
  lua_State* L = script::MainScriptState();
  const int before = lua_gettop(L);
  for (int i = 0; i < 2000; ++i) {
    hook_host().write_parameter(1 + i % 9, i);
    hook_host().set_output_all(i % 3 ? 0xDEAD : i, i % 2 == 0);
    hook_host().get_input(1, i);
    hook_host().connect();
    hook_host().disconnect();
  }
  EXPECT_EQ(lua_gettop(L), before);
  EXPECT_EQ(run_main("return calls, connects"), "2000,2000");
  EXPECT_FALSE(script::LuaMutex()->owned_by_caller());
}

TEST_F(HookTest, TheHookRuleFollowsScriptDepthEventsAndTimerCalls) {
  ScriptCallDepth.store(1);
  EXPECT_EQ(hook_host().write_parameter(9, 1).outcome, HookOutcome::kBusy);
  InEvent.store(true);
  EXPECT_EQ(*hook_host().write_parameter(9, 1).replacement(), 2u);
  InEvent.store(false);
  InTimerCall.store(true);
  EXPECT_EQ(*hook_host().write_parameter(9, 2).replacement(), 3u);
  InTimerCall.store(false);
  ScriptCallDepth.store(0);
  EXPECT_EQ(*hook_host().write_parameter(9, 3).replacement(), 4u);
}

TEST_F(HookTest, AHookWhoseLockWaitFailsIsSkippedWithoutReleasingTheLock) {
  script::SetScriptLockWaitsForTests(20, 0);
  std::promise<void> held, done;
  std::thread holder([&] {
    script::LuaMutex()->wait(platform::kInfinite);
    held.set_value();
    done.get_future().wait();
    EXPECT_TRUE(script::LuaMutex()->release());
  });
  held.get_future().wait();
  EXPECT_EQ(hook_host().write_parameter(9, 1).outcome, HookOutcome::kBusy);
  EXPECT_EQ(hook_host().connect().outcome, HookOutcome::kBusy);
  done.set_value();
  holder.join();
  EXPECT_EQ(run_main("return calls, connects"), "0,nil");
}

// A UI port whose boxes are served by a separate "UI thread", which makes a
// board call with a hook while it serves the box, as a window's timer would.
class ServingUi : public ScriptUi {
 public:
  int32_t message_box(const std::string& text, const std::string& caption, uint32_t flags) override {
    ScriptUi::message_box(text, caption, flags);
    std::packaged_task<HookOutcome()> serve([] {
      const HookOutcome outcome = hook_host().write_parameter(9, 1).outcome;
      _CRVN_WriteParameter(9, 1, 0, 0);  // the board call a window makes meanwhile
      return outcome;
    });
    auto outcome = serve.get_future();
    std::thread ui_thread([&] {
      set_ui_thread(std::this_thread::get_id());
      serve();
    });
    // A frozen UI thread would wait for the lock that this box's caller holds.
    served_in_time = outcome.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    ui_thread.join();
    served = outcome.get();
    return platform::kIdOk;
  }
  std::atomic<bool> served_in_time{false};
  std::atomic<HookOutcome> served{HookOutcome::kNoHook};
};

TEST_F(HookTest, TheUiThreadServingTheLockHolderSkipsItsHooksInsteadOfWaiting) {
  ServingUi serving;
  platform::set_ui(&serving);
  _CRVN_SetSimulationMode(1);
  // Well beyond the bound on the serving, so that only a skip meets it.
  script::SetScriptLockWaitsForTests(20000, 0);
  // The box of a script function of an event step, running under the lock.
  InEvent.store(true);
  EXPECT_EQ(run_main("MessageBox('open a window') return calls"), "0");
  InEvent.store(false);
  platform::set_ui(&ui_);
  EXPECT_TRUE(serving.served_in_time.load());
  EXPECT_EQ(serving.served.load(), HookOutcome::kBusy);
  EXPECT_TRUE(TraceCapture::contains("******** LUA BUSY. OVERWRITE PARAMETER SKIPED *******"));
  // The same thread outside such a request waits and runs the hook as usual.
  EXPECT_EQ(hook_host().write_parameter(9, 1).outcome, HookOutcome::kRan);
}

// The UI thread may already wait for the lock when its holder asks it for
// window work: it looks again between short slices of its wait and gives
// up, instead of freezing the windows for the whole wait.
TEST_F(HookTest, AUiThreadAlreadyWaitingGivesUpWhenTheHolderAsksForWindowWork) {
  script::SetScriptLockWaitsForTests(20000, 0);  // far beyond the bound below
  std::promise<void> held, asked, answered;
  std::promise<void> ui_waiting;
  std::thread holder([&] {
    script::LuaMutex()->wait(platform::kInfinite);
    held.set_value();
    ui_waiting.get_future().wait();
    {
      script::UiRequestScope request;  // the holder now waits for the UI thread
      asked.set_value();
      answered.get_future().wait();
    }
    EXPECT_TRUE(script::LuaMutex()->release());
  });
  held.get_future().wait();
  std::packaged_task<int32_t()> hook_call([&] {
    ui_.set_ui_thread(std::this_thread::get_id());
    ui_waiting.set_value();
    return script::BeginHookCall();  // waits: the lock is held
  });
  auto result = hook_call.get_future();
  std::thread ui_thread([&] { hook_call(); });
  asked.get_future().wait();
  EXPECT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  answered.set_value();
  ui_thread.join();
  holder.join();
  EXPECT_EQ(result.get(), 0);
  ui_.set_ui_thread(std::thread::id());
}

TEST_F(HookTest, HooksReachTheWireOfAnEmulatedBoard) {
  EmulatedBoards boards;
  emu::Board& board = boards.add("board0");
  // The connect asks for system-information item 6.
  board.push_reply({6, 76, 100, 0, 0, 0});
  ASSERT_EQ(_CRVN_Connect(0), 1);
  EXPECT_EQ(run_main("return connects"), "1");
  board.clear_writes();
  ASSERT_EQ(_CRVN_SetOutputAll(0xFE), 1);  // the hook adds nothing: 0xFE
  run_main("function SetOutputAll(bits, buffered) return 0xFF end");
  ASSERT_EQ(_CRVN_SetOutputAll(0x01), 1);  // the hook's 0xFF goes out instead
  // The board's thread takes the writes in on its own time.
  std::vector<std::vector<uint8_t>> set_outputs;
  EXPECT_TRUE(eventually([&] {
    set_outputs.clear();
    for (const auto& w : board.writes())
      if (w.size() >= 6 && w[1] == 48) set_outputs.emplace_back(w.begin(), w.begin() + 6);
    return set_outputs.size() == 2;
  }));
  ASSERT_EQ(set_outputs.size(), 2u);
  EXPECT_EQ(set_outputs[0], (std::vector<uint8_t>{5, 48, 0xFE, 0, 0, 0}));
  EXPECT_EQ(set_outputs[1], (std::vector<uint8_t>{5, 48, 0xFF, 0, 0, 0}));
  EXPECT_EQ(_CRVN_Disconnect(), 1);
}

}  // namespace
}  // namespace crvn::testing
