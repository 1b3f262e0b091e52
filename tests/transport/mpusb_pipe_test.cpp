// The _MPUSB pipe functions against in-process emulated boards: device
// count and numbering, open and its refusals, transfers with time-outs,
// handles, and the board going away.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "crvn2/mpusb.h"
#include "emulated_boards.h"
#include "platform/last_error.h"

namespace {

using crvn::platform::last_error;
using crvn::platform::set_last_error;
using emu::Bytes;

constexpr const char* kVidPid = "vid_04d8&pid_0001";
constexpr const char* kEp = "\\MCHP_EP1";
constexpr auto kWait = std::chrono::milliseconds(5000);
// Time-out of a read whose answer is due: it returns as soon as the answer
// (or the hang-up) arrives, but a loaded machine may run the board late.
constexpr uint32_t kDueMs = 5000;

class MpusbPipes : public ::testing::Test {
 protected:
  MPUSB_HANDLE open(uint32_t instance, uint32_t dir) { return _MPUSBOpen(instance, kVidPid, kEp, dir, 0); }
  crvn::testing::EmulatedBoards boards_;
};

TEST_F(MpusbPipes, CountMatchesTheLowerCaseInstanceStringOnly) {
  boards_.add("Alpha");
  boards_.add("beta");
  // Not boards: a plain file named like one, and a socket-less name.
  FILE* f = std::fopen((boards_.folder() + "/fake.sock").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  const struct {
    const char* vid_pid;
    int32_t count;
  } cases[] = {
      {kVidPid, 2}, {"VID_04D8&PID_0001", 0}, {nullptr, 2}, {"alpha", 1}, {"Alpha", 0},
      {"pid_0001\\beta", 1}, {"vid_1234", 0}, {"", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_MPUSBGetDeviceCount(c.vid_pid), c.count) << (c.vid_pid ? c.vid_pid : "(null)");
  }
}

TEST_F(MpusbPipes, InstancesFollowTheByteOrderOfTheNames) {
  emu::Board& b = boards_.add("b");
  emu::Board& a = boards_.add("a");
  emu::Board& upper = boards_.add("C");  // 'C' sorts before 'a'
  emu::Board* order[] = {&upper, &a, &b};
  for (uint32_t i = 0; i < 3; ++i) {
    MPUSB_HANDLE h = open(i, 0);
    ASSERT_NE(h, MPUSB_INVALID_HANDLE) << i;
    EXPECT_TRUE(order[i]->write_pipe_open()) << i;
    EXPECT_EQ(_MPUSBClose(h), 1);
  }
  EXPECT_EQ(open(3, 0), MPUSB_INVALID_HANDLE);
}

TEST_F(MpusbPipes, OpenRefusals) {
  emu::Board& board = boards_.add("board0");
  EXPECT_EQ(_MPUSBOpen(0, kVidPid, kEp, 2, 0), MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBOpen(0, nullptr, kEp, 0, 0), MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBOpen(0, "VID_04D8&PID_0001", kEp, 0, 0), MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBOpen(0, kVidPid, "\\MCHP_EP2", 0, 0), MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBOpen(1, kVidPid, kEp, 0, 0), MPUSB_INVALID_HANDLE);
  EXPECT_FALSE(board.write_pipe_open());

  // One write pipe and one read pipe at a time.
  MPUSB_HANDLE w = open(0, 0);
  MPUSB_HANDLE r = open(0, 1);
  ASSERT_NE(w, MPUSB_INVALID_HANDLE);
  ASSERT_NE(r, MPUSB_INVALID_HANDLE);
  EXPECT_EQ(open(0, 0), MPUSB_INVALID_HANDLE);
  EXPECT_EQ(open(0, 1), MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBClose(w), 1);
  MPUSB_HANDLE w2 = open(0, 0);  // free again once closed
  EXPECT_NE(w2, MPUSB_INVALID_HANDLE);

  // A board that refuses once.
  EXPECT_EQ(_MPUSBClose(w2), 1);
  board.refuse_next_open();
  EXPECT_EQ(open(0, 0), MPUSB_INVALID_HANDLE);
  MPUSB_HANDLE w3 = open(0, 0);
  EXPECT_NE(w3, MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBClose(w3), 1);
  EXPECT_EQ(_MPUSBClose(r), 1);
}

TEST_F(MpusbPipes, WriteIsOneMessageAndReadTakesOneReplyCutToItsCount) {
  emu::Board& board = boards_.add("board0");
  MPUSB_HANDLE w = open(0, 0);
  MPUSB_HANDLE r = open(0, 1);
  const uint8_t packet[] = {0x05, 0x42, 0x1F, 0x00, 0x00, 0x00};
  uint32_t n = 99;
  ASSERT_EQ(_MPUSBWrite(w, packet, sizeof(packet), &n, 1000), 1);
  EXPECT_EQ(n, sizeof(packet));
  ASSERT_TRUE(board.wait_for_writes(1, kWait));
  EXPECT_EQ(board.writes()[0], Bytes(packet, packet + sizeof(packet)));

  board.push_reply({1, 2, 3, 4, 5});
  board.push_reply({6, 7});
  uint8_t buf[8] = {};
  ASSERT_EQ(_MPUSBRead(r, buf, 3, &n, kDueMs), 1);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{1, 2, 3}));
  ASSERT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, kDueMs), 1);  // the rest of the first reply is gone
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{6, 7}));
  // Count out-values are optional.
  EXPECT_EQ(_MPUSBWrite(w, packet, sizeof(packet), nullptr, 1000), 1);

  // Direction is checked: no read on a write pipe, no write on a read pipe.
  EXPECT_EQ(_MPUSBRead(w, buf, sizeof(buf), &n, 10), 0);
  EXPECT_EQ(_MPUSBWrite(r, packet, sizeof(packet), &n, 10), 0);
  EXPECT_EQ(_MPUSBClose(w), 1);
  EXPECT_EQ(_MPUSBClose(r), 1);
}

TEST_F(MpusbPipes, ReadTimeOutReturnsZeroAndLeavesNothingPending) {
  emu::Board& board = boards_.add("board0");
  MPUSB_HANDLE r = open(0, 1);
  uint8_t buf[8];
  uint32_t n = 77;
  EXPECT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, 30), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(last_error(), crvn::platform::kErrorTimeout);
  // Every time-out bounds its own read, whatever the one before it; 0 tries
  // once.
  for (uint32_t ms : {0u, 1u, 30u, 0u}) {
    EXPECT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, ms), 0) << ms;
    EXPECT_EQ(last_error(), crvn::platform::kErrorTimeout) << ms;
  }
  // The timed-out reads took nothing: the next reply goes to the next read.
  board.push_reply({9});
  ASSERT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, kDueMs), 1);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(buf[0], 9);

  // A board that drops its replies times the reads out.
  board.set_drop_replies(true);
  board.push_reply({1});
  EXPECT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, 30), 0);
  EXPECT_EQ(_MPUSBClose(r), 1);
}

TEST_F(MpusbPipes, InvalidAndStaleHandles) {
  boards_.add("board0");
  uint8_t buf[4] = {1, 2, 3, 4};
  uint32_t n = 5;
  const struct {
    const char* what;
    MPUSB_HANDLE handle;
  } bad[] = {
      {"invalid value", MPUSB_INVALID_HANDLE},
      {"never opened", reinterpret_cast<MPUSB_HANDLE>(static_cast<intptr_t>(0x12345))},
      {"null", nullptr},
  };
  for (const auto& b : bad) {
    set_last_error(0);
    EXPECT_EQ(_MPUSBWrite(b.handle, buf, sizeof(buf), &n, 100), 0) << b.what;
    EXPECT_EQ(n, 0u) << b.what;
    EXPECT_EQ(last_error(), crvn::platform::kErrorInvalidHandle) << b.what;
    EXPECT_EQ(_MPUSBRead(b.handle, buf, sizeof(buf), &n, 100), 0) << b.what;
  }
  EXPECT_EQ(_MPUSBClose(MPUSB_INVALID_HANDLE), 1);
  EXPECT_EQ(_MPUSBClose(bad[1].handle), 0);

  MPUSB_HANDLE w = open(0, 0);
  ASSERT_EQ(_MPUSBClose(w), 1);
  EXPECT_EQ(_MPUSBClose(w), 0);  // a closed handle is not reused
  EXPECT_EQ(_MPUSBWrite(w, buf, sizeof(buf), &n, 100), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorInvalidHandle);

  // A handle this thread has just used is refused the same way once closed,
  // before its arguments are looked at, and its pipe is really gone: the
  // board takes a new write pipe.
  w = open(0, 0);
  ASSERT_EQ(_MPUSBWrite(w, buf, sizeof(buf), &n, 100), 1);
  ASSERT_EQ(_MPUSBClose(w), 1);
  EXPECT_EQ(_MPUSBWrite(w, buf, sizeof(buf), &n, 100), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorInvalidHandle);
  EXPECT_EQ(_MPUSBWrite(w, nullptr, 4, &n, 100), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorInvalidHandle);
  MPUSB_HANDLE again = open(0, 0);
  EXPECT_NE(again, MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBClose(again), 1);
}

TEST_F(MpusbPipes, NullBufferIsRefusedWithNoAccess) {
  boards_.add("board0");
  MPUSB_HANDLE w = open(0, 0);
  uint32_t n = 1;
  EXPECT_EQ(_MPUSBWrite(w, nullptr, 4, &n, 100), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorNoAccess);
  EXPECT_EQ(_MPUSBClose(w), 1);
}

TEST_F(MpusbPipes, BoardThatGoesAwayFailsWithErrorSixAndCanBeReopened) {
  emu::Board& board = boards_.add("board0");
  MPUSB_HANDLE w = open(0, 0);
  MPUSB_HANDLE r = open(0, 1);
  const uint8_t packet[] = {1, 0x10};
  uint8_t buf[8];
  uint32_t n = 0;

  board.go_away();
  EXPECT_EQ(_MPUSBWrite(w, packet, sizeof(packet), &n, 1000), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorInvalidHandle);
  EXPECT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, kDueMs), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorInvalidHandle);
  EXPECT_EQ(_MPUSBClose(w), 1);
  EXPECT_EQ(_MPUSBClose(r), 1);

  // Reopened, it works; then it goes away right after taking a write.
  w = open(0, 0);
  r = open(0, 1);
  ASSERT_NE(w, MPUSB_INVALID_HANDLE);
  ASSERT_NE(r, MPUSB_INVALID_HANDLE);
  board.go_away_after_next_write();
  EXPECT_EQ(_MPUSBWrite(w, packet, sizeof(packet), &n, 1000), 1);
  EXPECT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, kDueMs), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorInvalidHandle);
  EXPECT_EQ(board.write_count(), 1u);
  EXPECT_EQ(_MPUSBClose(w), 1);
  EXPECT_EQ(_MPUSBClose(r), 1);
}

TEST_F(MpusbPipes, CloseWakesAReadWaitingWithoutLimit) {
  boards_.add("board0");
  MPUSB_HANDLE r = open(0, 1);
  ASSERT_NE(r, MPUSB_INVALID_HANDLE);
  int32_t result = -1;
  uint32_t error = 0;
  std::thread reader([&] {
    uint8_t buf[8];
    uint32_t n = 0;
    result = _MPUSBRead(r, buf, sizeof(buf), &n, 0xFFFFFFFFu);
    error = last_error();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(_MPUSBClose(r), 1);
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWait);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, crvn::platform::kErrorInvalidHandle);
}

}  // namespace
