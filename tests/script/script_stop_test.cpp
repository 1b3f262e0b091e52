// The scripts' child processes (os.execute and io.popen as a script sees
// them) and the stop of the scripts' work: a call on another thread is
// broken off wherever it stands (Lua code, a child process it waits for, a
// child's pipe, a huge string being built, a read of a FIFO), while the
// thread that asked for the stop goes on.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "core/runtime/script_stop.h"
#include "script/script_call.h"
#include "script_fixture.h"

namespace crvn::testing {
namespace {

class ScriptStopTest : public ScriptHostFixture {
 protected:
  // The stop asked for by another thread, as the unload does (it ends the
  // io.popen children too): it applies to this one.
  static void request_stop_elsewhere() {
    std::thread asker([] { script::StopScriptWork(); });
    asker.join();
  }

  // The process number a script's child wrote into name, waited for.
  pid_t child_pid(const std::string& name) {
    long pid = 0;
    EXPECT_TRUE(eventually([&] {
      std::ifstream in(dir_.file(name));
      return static_cast<bool>(in >> pid) && pid > 0;
    }));
    return static_cast<pid_t>(pid);
  }
};

// Whether process pid still runs: it exists and is no zombie waiting to be
// reaped (a pipe's child is reaped when its file is closed or collected).
bool runs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// What a script sees of its children is Lua 5.1's.
TEST_F(ScriptStopTest, ChildProcessesAnswerAsTheStandardFunctions) {
  struct Row {
    const char* chunk;
    const char* expected;
  };
  const Row kRows[] = {
      {"return os.execute('exit 3')", "768"},
      {"return os.execute('true')", "0"},
      {"return os.execute('kill -9 $$')", "9"},
      {"return os.execute()", "1"},
      {"local f = io.popen('echo hi') local s = f:read('*a') return f:close(), s", "true,hi\n"},
      {"local f = io.popen('printf \"a\\nb\\n\"') local n = 0 for l in f:lines() do n = n + 1 end f:close() "
       "return n",
       "2"},
      {"local f = io.popen('cat > piped.txt', 'w') f:write('written') f:close() "
       "local g = io.open('piped.txt') local s = g:read('*a') g:close() return s",
       "written"},
      {"return io.type(io.popen('true'))", "file"},
      {"local f = io.popen('true') f:close() return io.type(f)", "closed file"},
      {"local f = io.popen('true') return pcall(f.close, f), select(2, pcall(f.close, f)) ~= nil", "true,true"},
      {"return select('#', io.popen('true', 'x')), (select(3, io.popen('true', 'x')))", "3,22"},
  };
  write_main("x = 1\n");
  load();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.chunk);
    EXPECT_EQ(run_main(row.chunk), row.expected);
  }
  // A file the script left open is closed (and its child reaped) by the
  // collector.
  EXPECT_EQ(run_main("io.popen('echo $$ > gc.pid') collectgarbage() collectgarbage() return 1"), "1");
  const pid_t pid = child_pid("gc.pid");
  EXPECT_TRUE(eventually([&] { return ::kill(pid, 0) == -1 && errno == ESRCH; }));
}

// Each kind of work that does not return by itself, run as a call of the
// main state on a thread of its own (as a step, a timer or a host's hook
// is), then the stop from another thread: the call fails, its children are
// gone, and no box is shown.
TEST_F(ScriptStopTest, TheStopBreaksOffWorkOnOtherThreadsWhereverItStands) {
  struct Row {
    const char* body;
    const char* child_file;  // the child writes its number there, or null
  };
  const Row kRows[] = {
      {"while true do end", nullptr},
      {"while true do os.execute('echo $$ > exec.pid; exec sleep 30') end", "exec.pid"},
      {"local f = io.popen('echo $$ > popen.pid; exec sleep 30') f:read('*a') f:close() "
       "while true do end",
       "popen.pid"},
      {"local s = string.rep(string.rep('x', 2^20), 2^11) s = s .. s", nullptr},
      {"local t = {} for i = 1, 2^40 do t[i] = tostring(i) end", nullptr},
      // A FIFO that the test holds open for writing and never writes to.
      {"local f = io.open('FIFO') f:read('*l')", nullptr},
      {"local f = io.open('FIFO') for l in f:lines() do end", nullptr},
      {"for l in io.lines('FIFO') do end", nullptr},
      {"io.input('FIFO') io.read('*n')", nullptr},
  };
  const std::string fifo = dir_.file("quiet");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.body);
    std::string body = row.body;
    const size_t at = body.find("FIFO");
    if (at != std::string::npos) body.replace(at, 4, fifo);
    write_main("function Work() SetStatus('working') " + body + " end\n");
    load();
    std::atomic<bool> done{false};
    script::CallStatus status = script::CallStatus::kOk;
    std::thread worker([&] {
      std::string error;
      status = script::CallScriptGlobal(script::MainScriptState(), "Work", {}, 0, nullptr, &error);
      done.store(true);
    });
    ASSERT_TRUE(eventually([] { return script::ScriptStatusText() == "working"; }));
    const pid_t child = row.child_file ? child_pid(row.child_file) : 0;
    request_stop_elsewhere();
    EXPECT_TRUE(eventually([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(status, script::CallStatus::kFailed);
    if (child > 0) {
      EXPECT_TRUE(eventually([&] { return !runs(child); })) << "the child ended";
    }
    EXPECT_TRUE(ui_.boxes().empty());
    // The state works again for the next load.
    script::ResetScriptHostForTests();
    script::SetScriptStatusText("");
    ::unlink(dir_.file("exec.pid").c_str());
    ::unlink(dir_.file("popen.pid").c_str());
  }
  ::close(writer);
}

// The thread that asked for the stop goes on: the unload's own DisConnect
// hook still runs, children and memory included; another thread's hook
// does not start.
TEST_F(ScriptStopTest, TheAskingThreadGoesOnAndOtherThreadsStartNoHook) {
  write_main(
      "function DisConnect() ran = os.execute('true') .. string.rep('y', 2^20):sub(1, 1) end\n"
      "function GetInput(n, v) return 5 end\n");
  load();
  script::StopScriptWork();
  std::string error;
  EXPECT_EQ(script::CallScriptGlobal(script::MainScriptState(), "DisConnect", {}, 0, nullptr, &error),
            script::CallStatus::kOk)
      << error;
  EXPECT_EQ(run_main("return ran"), "0y");
  // Another thread: no hook starts, even with the lock free.
  int granted = -1;
  std::thread other([&] { granted = script::BeginHookCall(); });
  other.join();
  EXPECT_EQ(granted, 0);
}

}  // namespace
}  // namespace crvn::testing
