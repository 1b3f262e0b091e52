// Fault paths of the transaction: short reply, wrong echo, the board gone
// (error 6) and its recovery, the board mutex held by another process, and
// the failures of the connect.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

#include "command_fixture.h"
#include "core/usb/usb_driver.h"
#include "platform/last_error.h"
#include "platform/named_mutex.h"

namespace crvn::testing {
namespace {

class FaultTest : public CommandTest {};

// True when a thread other than the caller can take the board mutex now.
bool board_mutex_free() {
  bool got = false;
  std::thread t([&] {
    got = board_mutex().wait(0);
    if (got) board_mutex().release();
  });
  t.join();
  return got;
}

TEST_F(FaultTest, ShortReplyGives2AndLeavesTheOutputAt0) {
  model_.update([](emu::BoardState& s) { s.override_value = 42; });
  model_.inject(emu::ReplyFault::kShort);
  int32_t v = 55;
  EXPECT_EQ(_CRVN_GetOverrideValue(&v), 2);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(trace_lines().empty());  // a short query writes no line
  EXPECT_EQ(_CRVN_GetOverrideValue(&v), 1);
  EXPECT_EQ(v, 42);
}

TEST_F(FaultTest, WrongEchoGives3AndFreesTheMutex) {
  int32_t status[2] = {-1, -1};
  model_.inject(emu::ReplyFault::kWrongEcho);
  EXPECT_EQ(_CRVN_GetBoardStatus(3, status), 3);
  EXPECT_EQ(status[0], -1);  // values untouched
  EXPECT_TRUE(board_mutex_free());
  EXPECT_TRUE(trace_lines().empty());
  expect_back_in_step();
  int32_t v = 9;
  model_.inject(emu::ReplyFault::kWrongEcho);
  EXPECT_EQ(_CRVN_GetInputAll(&v), 3);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(board_mutex_free());
  expect_back_in_step();
}

TEST_F(FaultTest, ShortOrWrongConsoleReadLeaves0InByte0) {
  model_.update([](emu::BoardState& s) { s.console_out = {'o', 'k'}; });
  uint8_t buf[64];
  for (const emu::ReplyFault fault : {emu::ReplyFault::kShort, emu::ReplyFault::kWrongEcho}) {
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    model_.inject(fault);
    EXPECT_EQ(_CRVN_BasicControl(0, buf), fault == emu::ReplyFault::kShort ? 2 : 3);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0xEE);
    expect_back_in_step();
  }
}

TEST_F(FaultTest, WrongValueEchoOfAParameterWriteGives3) {
  model_.inject(emu::ReplyFault::kWrongValueEcho);
  EXPECT_EQ(_CRVN_WriteParameter(10, 1234, 0, 0), 3);
  EXPECT_TRUE(board_mutex_free());
}

TEST_F(FaultTest, BoardGoneDuringAQueryReopensThePipesOfTheConnectedInstance) {
  emu::BoardModel second_model;
  emu::Board& second = boards_.add("board1", &second_model);
  ASSERT_EQ(_CRVN_Disconnect(), 1);
  ASSERT_EQ(_CRVN_Connect(1), 1);
  ASSERT_TRUE(second.write_pipe_open());
  second.go_away_after_next_write();
  int32_t v = 0;
  EXPECT_EQ(_CRVN_GetInputAll(&v), 0);
  EXPECT_EQ(platform::last_error(), platform::kErrorInvalidHandle);
  EXPECT_TRUE(connected());
  // The pipes were opened again on instance 1, not on instance 0.
  EXPECT_TRUE(second.write_pipe_open() && second.read_pipe_open());
  EXPECT_TRUE(eventually([&] { return !board_->write_pipe_open() && !board_->read_pipe_open(); }));
  second_model.update([](emu::BoardState& s) { s.inputs = 0x77; });
  EXPECT_EQ(_CRVN_GetInputAll(&v), 1);
  EXPECT_EQ(v, 0x77);
}

TEST_F(FaultTest, RecoveryAfterDisconnectClosesThePipesWithoutReopening) {
  Connected = 0;  // e.g. the board switched to its boot loader meanwhile
  platform::set_last_error(platform::kErrorInvalidHandle);
  recover_after_transfer_error();
  EXPECT_EQ(board_pipes().write.load(), MPUSB_INVALID_HANDLE);
  EXPECT_TRUE(eventually([&] { return !board_->read_pipe_open(); }));
}

TEST_F(FaultTest, OtherTransferErrorsLeaveThePipesAlone) {
  const MPUSB_HANDLE w = board_pipes().write.load();
  platform::set_last_error(platform::kErrorTimeout);
  recover_after_transfer_error();
  EXPECT_EQ(board_pipes().write.load(), w);
}

TEST_F(FaultTest, FailedWriteOfASetterReturns0WithoutRecoveryAndErrorResetStillEnablesTheAxes) {
  reset_axis_enable_mask();
  board_->go_away();
  EXPECT_EQ(_CRVN_ErrorReset(1), 0);
  EXPECT_EQ(axis_enable_mask(), 0xFFFFFFFFu);
  EXPECT_TRUE(eventually([&] { return !board_->write_pipe_open(); }));  // a setter's failure does not reopen
  EXPECT_FALSE(command_packet().pending());
}

TEST_F(FaultTest, BoardMutexHeldByAnotherProcessGives0AndSendsNothing) {
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  if (child == 0) {
    platform::NamedMutex board("CRVN2Mutex");
    char c = 'R';
    if (!board.wait(1000) || write(ready[1], &c, 1) != 1) _exit(1);
    if (read(go[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  int32_t v = 5;
  EXPECT_EQ(_CRVN_SetOutput(1, 1), 0);
  EXPECT_EQ(_CRVN_GetInputAll(&v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(_CRVN_ConfigPrompt(1), 0);
  EXPECT_TRUE(nothing_written());
  ASSERT_EQ(write(go[1], "G", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(_CRVN_SetOutput(1, 1), 1);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// The socket back-end as the real-board back-end, except that while
// short_writes is set every write moves one byte less than asked and
// reports success, as a driver may.
std::atomic<bool> short_writes{false};

bool short_write(usb::BackendPipe* pipe, const uint8_t* data, uint32_t size, uint32_t* done, uint32_t ms) {
  const uint32_t n = short_writes && size > 1 ? size - 1 : size;
  return usb::socket_driver().write(pipe, data, n, done, ms);
}

const usb::UsbDriver& short_write_driver() {
  static const usb::UsbDriver d = [] {
    usb::UsbDriver x = usb::socket_driver();
    x.name = "short-write";
    x.write = short_write;
    x.write_then_read = nullptr;  // the transaction too goes through the short write
    return x;
  }();
  return d;
}

class ShortWriteTest : public CommandTest {
 protected:
  ShortWriteTest() { connect_at_start_ = false; }
  void TearDown() override {
    short_writes = false;
    CommandTest::TearDown();
  }
};

TEST_F(ShortWriteTest, AWriteThatMovesFewerBytesThanAskedFails) {
  usb::set_real_board_driver(&short_write_driver());  // board0 is listed first through it
  ASSERT_EQ(_CRVN_Connect(0), 1);
  short_writes = true;
  int32_t v = 7;
  EXPECT_EQ(_CRVN_SetOutput(1, 1), 0);
  EXPECT_EQ(_CRVN_GetInputAll(&v), 0);  // no reply is waited for
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(command_packet().pending());
  EXPECT_TRUE(connected());
  short_writes = false;
  model_.update([](emu::BoardState& s) { s.inputs = 0x31; });
  EXPECT_EQ(_CRVN_GetInputAll(&v), 1);
  EXPECT_EQ(v, 0x31);
  EXPECT_EQ(model_.state().outputs, 0u);  // the cut SetOutput was not acted on
}

class ConnectTest : public CommandTest {
 protected:
  ConnectTest() { connect_at_start_ = false; }
};

TEST_F(ConnectTest, ConnectOpensBothPipesCallsTheHookEnablesTheAxesAndQueriesItem6) {
  EXPECT_EQ(_CRVN_Connect(0), 1);
  EXPECT_TRUE(connected());
  EXPECT_EQ(axis_enable_mask(), 0xFFFFFFFFu);
  EXPECT_EQ(hooks_.calls, std::vector<std::string>{"Connect"});
  // A new connection first drains what an earlier user left (a probe of
  // 14 items, link_resync.h), then asks for item 6.
  EXPECT_EQ(writes(2), (std::vector<Bytes>{{5, 76, 0xFF, 0x3F, 0, 0}, {5, 76, 0x40, 0, 0, 0}}));
  EXPECT_EQ(SysInfoItem6.load(), 200u);  // 200 is not above 200: no fast mode
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"Connect", "Connect success", "GetSYSInfo 0x40"}));
}

TEST_F(ConnectTest, Item6AboveTwoHundredSwitchesToFastModeAndAFailedQueryClearsIt) {
  model_.update([](emu::BoardState& s) { s.sys_info[6] = 300; });
  ASSERT_EQ(_CRVN_Connect(0), 1);
  EXPECT_EQ(writes(3), (std::vector<Bytes>{{5, 76, 0xFF, 0x3F, 0, 0}, {5, 76, 0x40, 0, 0, 0}, {2, 94, 1}}));
  board_->clear_writes();
  // Connecting again to a board whose query fails must not use the old
  // figure. The probe's reply is never found, so neither the query nor the
  // fast mode command goes out.
  model_.inject(emu::ReplyFault::kWrongEcho);
  set_transfer_timeout_ms(20);
  ASSERT_EQ(_CRVN_Connect(0), 1);
  set_transfer_timeout_ms(kTransferMs);
  EXPECT_EQ(SysInfoItem6.load(), 0u);
  EXPECT_EQ(writes(1).size(), 1u);
  EXPECT_FALSE(board_->wait_for_writes(2, std::chrono::milliseconds(50)));
}

TEST_F(ConnectTest, ConnectToAMissingInstanceFailsAndKeepsConnected) {
  EXPECT_EQ(_CRVN_Connect(4), 0);
  EXPECT_FALSE(connected());
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"Connect", "Connect failed"}));
  ASSERT_EQ(_CRVN_Connect(0), 1);
  EXPECT_EQ(_CRVN_Connect(4), 0);
  EXPECT_TRUE(connected());  // the flag keeps its value; the pipes are closed
  board_->clear_writes();
  // Until a connect succeeds every command fails, and the recovery after a
  // failed query does not reopen the board of the connection before.
  for (int round = 0; round < 3; ++round) {
    int32_t v = 5;
    EXPECT_EQ(_CRVN_GetInputAll(&v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(_CRVN_SetOutput(1, 1), 0);
    EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
  }
  EXPECT_EQ(board_pipes().write.load(), MPUSB_INVALID_HANDLE);
  EXPECT_TRUE(eventually([&] { return !board_->read_pipe_open() && !board_->write_pipe_open(); }));
  EXPECT_TRUE(nothing_written());
  ASSERT_EQ(_CRVN_Connect(0), 1);
  EXPECT_EQ(_CRVN_SetOutput(1, 1), 1);
}

TEST_F(ConnectTest, FailedConnectClosesThePipeThatDidOpen) {
  board_->refuse_next_open();  // the write pipe is refused, the read pipe opens
  EXPECT_EQ(_CRVN_Connect(0), 0);
  EXPECT_FALSE(connected());
  EXPECT_TRUE(eventually([&] { return !board_->read_pipe_open() && !board_->write_pipe_open(); }));
  EXPECT_EQ(_CRVN_Connect(0), 1);  // nothing left behind blocks the next connect
}

TEST_F(ConnectTest, DisconnectCallsTheHookClosesThePipesAndClearsConnected) {
  ASSERT_EQ(_CRVN_Connect(0), 1);
  hooks_.calls.clear();
  EXPECT_EQ(_CRVN_Disconnect(), 1);
  EXPECT_FALSE(connected());
  EXPECT_EQ(hooks_.calls, std::vector<std::string>{"DisConnect"});
  EXPECT_EQ(board_pipes().write.load(), MPUSB_INVALID_HANDLE);
  int32_t v = 0;
  EXPECT_EQ(_CRVN_GetInputAll(&v), 0);
}

}  // namespace
}  // namespace crvn::testing
