// Two host processes on one board: a reply that an earlier host never read
// is never taken by the next one for its own, and a host stopped while it
// holds the board mutex does not hang another host's connect, disconnect,
// flush or unload's disconnection. The earlier
// host is a child of the test, forked while the test's boards (served by
// threads of the test process) are up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "board_emulator/board.h"
#include "board_emulator/board_model.h"
#include "core/commands/board_link.h"
#include "core/commands/command_packet.h"
#include "core/commands/connection.h"
#include "core/commands/simulation_state.h"
#include "core/usb/usb_driver.h"
#include "crvn2/crvn2.h"
#include "emulated_boards.h"
#include "own_reply_pairs.h"
#include "temp_dir.h"

namespace crvn::testing {
namespace {

constexpr auto kWait = std::chrono::seconds(10);

// The board mutex is shared by every process of the user: the test's lock
// files live in a folder of its own, so that a child it stops holds no
// lock of any other program. Set before any test makes the mutex.
class PrivateLockFolder : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }

 private:
  TempDir dir_;
};
const auto* const kLockFolder = ::testing::AddGlobalTestEnvironment(new PrivateLockFolder);

// A forked host: connects to instance 0, says so on a pipe, waits for the
// word to go on, then makes one query with the given time-out (of user
// memory, or of the system-information items of sys_info_mask when not 0),
// says it is done, and waits to be killed (or leaves when told to by
// `leave`).
class ChildHost {
 public:
  ChildHost(uint32_t query_ms, bool leave, uint32_t sys_info_mask = 0) {
    if (::pipe(ready_) != 0 || ::pipe(go_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    char c = 'C';
    if (_CRVN_Connect(0) != 1 || ::write(ready_[1], &c, 1) != 1 || ::read(go_[0], &c, 1) != 1) _exit(1);
    set_transfer_timeout_ms(query_ms);
    int32_t v = 0;
    uint32_t items[16] = {};
    const int32_t r = sys_info_mask != 0 ? _CRVN_GetSysInfo(int32_t(sys_info_mask), items) : _CRVN_ReadUserMem(0, &v);
    if (leave) _exit(r == 0 ? 0 : 2);
    c = 'Q';
    if (::write(ready_[1], &c, 1) != 1) _exit(3);
    for (;;) ::pause();
  }
  ~ChildHost() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      reap();
    }
    for (int fd : {ready_[0], ready_[1], go_[0], go_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool started() const { return pid_ > 0; }
  bool wait_connected() {
    char c = 0;
    return ::read(ready_[0], &c, 1) == 1 && c == 'C';
  }
  void go() { ASSERT_EQ(::write(go_[1], "G", 1), 1); }
  // The query is over: the child holds the board mutex no more.
  bool wait_queried() {
    char c = 0;
    return ::read(ready_[0], &c, 1) == 1 && c == 'Q';
  }
  // Waits for the child's end; its exit status, or -1 when it was killed.
  int reap() {
    int status = 0;
    const pid_t p = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return p > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
};

class EarlierHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_command_packet();
    reset_connection_state();
    board_ = &boards_.add("board0", &model_);
  }
  void TearDown() override {
    set_transfer_timeout_ms(kTransferMs);
    _CRVN_Disconnect();
    reset_connection_state();
  }

  emu::BoardModel model_;
  EmulatedBoards boards_;
  emu::Board* board_ = nullptr;
};

struct EarlierHostRow {
  const char* name;
  bool killed;             // killed while it waits for its reply (else it left after its time-out)
  uint32_t sys_info_mask;  // its query (0: user memory)
};

TEST_F(EarlierHostTest, ANewHostNeverReadsAReplyAnEarlierOneLeft) {
  const EarlierHostRow rows[] = {
      {"left after its query timed out", false, 0},
      {"killed in mid-query", true, 0},
      // The shape of the first probe of a connection: the connect's query
      // of item 6 then finds the probe's own reply, and the next query
      // probes again.
      {"left a reply of the shape of the connect's probe", false, 0x3FFF},
  };
  int32_t value = 300;
  for (const EarlierHostRow& row : rows) {
    SCOPED_TRACE(row.name);
    model_.update([&](emu::BoardState& s) { s.user_mem[0] = uint32_t(value); });
    {
      ChildHost child(row.killed ? usb::kWaitForever : 20, !row.killed, row.sys_info_mask);
      ASSERT_TRUE(child.started());
      ASSERT_TRUE(child.wait_connected());
      board_->clear_writes();
      board_->hold_next_reply();  // the child's query: the board answers it late
      child.go();
      if (row.killed) {
        ASSERT_TRUE(board_->wait_for_writes(1, kWait));
        ::kill(child.pid(), SIGKILL);
        EXPECT_EQ(child.reap(), -1);
      } else {
        EXPECT_EQ(child.reap(), 0);
      }
    }
    // The board hands its late reply to the next write: this host's.
    reset_connection_state();  // as in a new process
    ASSERT_EQ(_CRVN_Connect(0), 1);
    EXPECT_EQ(SysInfoItem6.load(), row.sys_info_mask != 0 ? 0u : 200u);
    uint32_t item6 = 0;
    EXPECT_EQ(_CRVN_GetSysInfo(0x40, &item6), 1);
    EXPECT_EQ(item6, 200u);
    expect_pairs_read_their_own_values(&value, 3);
    EXPECT_EQ(board_->pending_replies(), 0u);
    EXPECT_EQ(_CRVN_Disconnect(), 1);
  }
}

TEST_F(EarlierHostTest, AConnectGivesUpOnTheMutexOfAStoppedHost) {
  emu::BoardModel other_model;
  emu::Board& other = boards_.add("board1", &other_model);
  ChildHost child(usb::kWaitForever, false);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_connected());
  board_->clear_writes();
  board_->hold_next_reply();  // the child waits for it, holding the board mutex
  child.go();
  ASSERT_TRUE(board_->wait_for_writes(1, kWait));
  ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
  EXPECT_EQ(_CRVN_Connect(1), 0);  // another board, the same mutex
  EXPECT_FALSE(connected());
  EXPECT_FALSE(other.write_pipe_open());
  EXPECT_EQ(_CRVN_Connect(0), 0);
  ::kill(child.pid(), SIGKILL);
  EXPECT_EQ(child.reap(), -1);
  // The mutex of the dead host is taken over.
  EXPECT_EQ(_CRVN_Connect(1), 1);
  int32_t v = 9;
  EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 1);
  EXPECT_EQ(v, 0);
}

// An error reset (a command without reply) left in the local packet, and
// the write that sends it.
void queue_local_packet() {
  CommandPacket& p = command_packet();
  p.reset();
  p.add8(0x42);
  p.add32(0x1F);
}
const emu::Bytes kQueuedPacket = {0x05, 0x42, 0x1F, 0x00, 0x00, 0x00};

// This process on board 1 and a child host on board 0 that holds the board
// mutex (waiting without limit for a reply that board 0 holds back) and is
// stopped there.
class StoppedHolderTest : public EarlierHostTest {
 protected:
  void SetUp() override {
    EarlierHostTest::SetUp();
    other_ = &boards_.add("board1", &other_model_);
  }
  // Forks the child before this process connects, so that it holds none
  // of this process's pipes.
  void connect_beside_stopped_holder(ChildHost& child, bool pending) {
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_connected());
    ASSERT_EQ(_CRVN_Connect(1), 1);
    if (pending) queue_local_packet();
    board_->clear_writes();
    other_->clear_writes();
    board_->hold_next_reply();
    child.go();
    ASSERT_TRUE(board_->wait_for_writes(1, kWait));
    ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
  }
  // The child goes on, gets its reply and gives the mutex back.
  void resume(ChildHost& child) {
    ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
    board_->release_held_reply();
    ASSERT_TRUE(child.wait_queried());
  }
  void expect_connection_gone() {
    EXPECT_FALSE(connected());
    EXPECT_EQ(board_pipes().write.load(), MPUSB_INVALID_HANDLE);
    EXPECT_EQ(board_pipes().read.load(), MPUSB_INVALID_HANDLE);
    EXPECT_FALSE(command_packet().pending());
  }

  emu::BoardModel other_model_;
  emu::Board* other_ = nullptr;
};

// A call that waits for the board mutex while a stopped host holds it: it
// gives up, returns 0 and leaves the connection and a pending local packet
// as they were; once the holder goes on, a disconnect leaves the board
// with the packet sent first.
struct StoppedHolderRow {
  const char* name;
  int32_t (*call)();
  bool pending;  // a local packet waits when the call is made
};

TEST_F(StoppedHolderTest, ADisconnectOrFlushGivesUpAndChangesNothing) {
  const StoppedHolderRow rows[] = {
      {"Disconnect", _CRVN_Disconnect, false},
      {"Disconnect with a local packet", _CRVN_Disconnect, true},
      {"FlushLocalBuf", _CRVN_FlushLocalBuf, true},
      {"the unload's disconnection", disconnect_at_unload, true},
  };
  for (const StoppedHolderRow& row : rows) {
    SCOPED_TRACE(row.name);
    ChildHost child(usb::kWaitForever, false);
    connect_beside_stopped_holder(child, row.pending);
    EXPECT_EQ(row.call(), 0);
    EXPECT_TRUE(connected());
    EXPECT_NE(board_pipes().write.load(), MPUSB_INVALID_HANDLE);
    EXPECT_NE(board_pipes().read.load(), MPUSB_INVALID_HANDLE);
    EXPECT_EQ(command_packet().pending(), row.pending);
    EXPECT_EQ(other_->write_count(), 0u);

    resume(child);
    EXPECT_EQ(_CRVN_Disconnect(), 1);
    expect_connection_gone();
    if (row.pending) {
      ASSERT_TRUE(other_->wait_for_writes(1, kWait));
      EXPECT_EQ(other_->writes().front(), kQueuedPacket);
    }
  }
}

// The unload's end of a connection its disconnection left, once no thread
// of the library runs: with the mutex still held by the stopped host, the
// pipes close without a word to the board (the pending packet is lost
// rather than written between another host's request and its reply); with
// the mutex free again, the packet goes first.
TEST_F(StoppedHolderTest, TheUnloadStillLeavesTheBoardItCouldNotDisconnect) {
  for (const bool still_held : {true, false}) {
    SCOPED_TRACE(still_held ? "mutex still held" : "mutex free again");
    ChildHost child(usb::kWaitForever, false);
    connect_beside_stopped_holder(child, true);
    EXPECT_EQ(disconnect_at_unload(), 0);
    if (!still_held) resume(child);
    leave_board_after_threads();
    expect_connection_gone();
    if (still_held) {
      EXPECT_EQ(other_->write_count(), 0u);
      resume(child);
    } else {
      ASSERT_TRUE(other_->wait_for_writes(1, kWait));
      EXPECT_EQ(other_->writes().front(), kQueuedPacket);
    }
    ASSERT_EQ(_CRVN_Connect(1), 1);  // the board can be connected again
    EXPECT_EQ(_CRVN_Disconnect(), 1);
  }
}

}  // namespace
}  // namespace crvn::testing
