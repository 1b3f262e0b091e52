// NamedMutex within one process (recursion, ownership, one state per name)
// and across processes: a second process waits its time-out and fails while
// the first holds the mutex, and gets it once the first releases or dies.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "named_mutex_fixture.h"
#include "platform/named_mutex.h"
#include "platform/process_lock.h"

namespace crvn::platform {
namespace {

using crvn::testing::NamedMutexFixture;
using Clock = std::chrono::steady_clock;

int64_t ms_since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class NamedMutexTest : public NamedMutexFixture {};

TEST_F(NamedMutexTest, OwnerMayTakeItAgainAndReleasesEachLevel) {
  NamedMutex m(unique_name());
  EXPECT_FALSE(m.owned_by_caller());
  EXPECT_FALSE(m.release());  // not owned: nothing to drop
  ASSERT_TRUE(m.wait(0));
  ASSERT_TRUE(m.wait(100));
  ASSERT_TRUE(m.wait(kInfinite));
  EXPECT_TRUE(m.owned_by_caller());
  EXPECT_TRUE(m.release());
  EXPECT_TRUE(m.release());
  EXPECT_TRUE(m.owned_by_caller());
  EXPECT_TRUE(m.release());
  EXPECT_FALSE(m.owned_by_caller());
  EXPECT_FALSE(m.release());
}

TEST_F(NamedMutexTest, LockFileIsPrivateToTheUser) {
  NamedMutex m(unique_name() + "/odd name");
  ASSERT_TRUE(m.wait(0));
  struct stat st {};
  std::string dir = dir_.path() + "/crvn2";
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string file = dir + "/" + unique_name() + "%2Fodd%20name.lock";
  ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
  EXPECT_EQ(st.st_mode & 0077, 0u);
  EXPECT_TRUE(m.release());
}

// A lock file's name that leads to no regular file (a FIFO, a folder, a
// link, a device) is refused before it is locked or mapped, at once.
TEST_F(NamedMutexTest, ALockFileThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(mkfifo((dir_.path() + "/fifo.lock").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir_.path() + "/folder.lock").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/null", (dir_.path() + "/device.lock").c_str()), 0);
  for (const char* name : {"fifo.lock", "folder.lock", "device.lock"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ProcessLock::open(dir_.path() + "/" + name), nullptr);
  }
  EXPECT_NE(ProcessLock::open(dir_.path() + "/new.lock"), nullptr);
}

// Cross-process helpers. A child runs fn and exits with its result; it never
// returns into the test framework.
template <typename Fn>
pid_t spawn(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  return pid;
}

int exit_code(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child that takes the mutex, reports on ready_fd, then holds it until
// told to release (a byte on go_fd) or killed.
pid_t spawn_holder(const std::string& name, int ready_fd, int go_fd) {
  return spawn([=] {
    NamedMutex m(name);
    if (!m.wait(kInfinite)) return 2;
    char c = 'R';
    if (write(ready_fd, &c, 1) != 1) return 3;
    if (read(go_fd, &c, 1) != 1) return 4;
    return m.release() ? 0 : 5;
  });
}

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  int fd[2] = {-1, -1};
};

TEST_F(NamedMutexTest, SecondProcessTimesOutWhileFirstHoldsAndGetsItWhenFirstDies) {
  const std::string name = unique_name();
  NamedMutex mine(name);  // opened before the fork: the child must not share its lock
  Pipe ready, go;
  pid_t holder = spawn_holder(name, ready.fd[1], go.fd[0]);
  char c = 0;
  ASSERT_EQ(read(ready.fd[0], &c, 1), 1);

  auto start = Clock::now();
  EXPECT_FALSE(mine.wait(100));
  EXPECT_GE(ms_since(start), 100);  // it did wait its time-out
  EXPECT_FALSE(mine.owned_by_caller());
  EXPECT_FALSE(mine.wait(0));

  kill(holder, SIGKILL);
  EXPECT_EQ(exit_code(holder), 128 + SIGKILL);
  EXPECT_TRUE(mine.wait(1000));  // the kernel dropped the dead owner's lock
  EXPECT_TRUE(mine.release());
}

TEST_F(NamedMutexTest, WaiterInAnotherProcessTakesOverFromAHolderThatDies) {
  const std::string name = unique_name();
  Pipe ready, go, waiting;
  pid_t holder = spawn_holder(name, ready.fd[1], go.fd[0]);
  char c = 0;
  ASSERT_EQ(read(ready.fd[0], &c, 1), 1);
  // The waiter reports that it starts waiting, then waits with a long
  // time-out; the holder dies while it waits (or just before).
  pid_t waiter = spawn([&] {
    NamedMutex m(name);
    char w = 'W';
    if (write(waiting.fd[1], &w, 1) != 1) return 3;
    if (!m.wait(20000)) return 1;
    if (!m.release()) return 2;
    // Free again for the next process.
    return m.wait(0) && m.release() ? 0 : 4;
  });
  ASSERT_EQ(read(waiting.fd[0], &c, 1), 1);
  kill(holder, SIGKILL);
  EXPECT_EQ(exit_code(holder), 128 + SIGKILL);
  EXPECT_EQ(exit_code(waiter), 0);
  NamedMutex mine(name);
  EXPECT_TRUE(mine.wait(0));
  EXPECT_TRUE(mine.release());
}

TEST_F(NamedMutexTest, ChildWaitsOutItsTimeoutWhileParentHolds) {
  const std::string name = unique_name();
  NamedMutex mine(name);
  ASSERT_TRUE(mine.wait(0));
  // The child inherited the parent's ownership state and open lock file; it
  // must still see the mutex as taken by another process.
  pid_t timed = spawn([&] {
    NamedMutex m(name);
    if (mine.owned_by_caller()) return 3;
    return m.wait(100) ? 1 : 0;
  });
  EXPECT_EQ(exit_code(timed), 0);

  pid_t unlimited = spawn([&] {
    NamedMutex m(name);
    return m.wait(kInfinite) && m.release() ? 0 : 1;
  });
  usleep(50 * 1000);
  EXPECT_TRUE(mine.release());  // lets the unlimited waiter in
  EXPECT_EQ(exit_code(unlimited), 0);
}

TEST_F(NamedMutexTest, TimedWaitGetsTheMutexWhenTheOtherProcessReleases) {
  const std::string name = unique_name();
  NamedMutex mine(name);
  Pipe ready, go;
  pid_t holder = spawn_holder(name, ready.fd[1], go.fd[0]);
  char c = 0;
  ASSERT_EQ(read(ready.fd[0], &c, 1), 1);
  EXPECT_FALSE(mine.wait(0));
  ASSERT_EQ(write(go.fd[1], "G", 1), 1);
  EXPECT_TRUE(mine.wait(10000));
  EXPECT_EQ(exit_code(holder), 0);
  EXPECT_TRUE(mine.release());
}

}  // namespace
}  // namespace crvn::platform
