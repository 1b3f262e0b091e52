// Refusals and repairs of the command layer: sizes a reply or the packet
// cannot hold, null pointers, pulse-stream limits, the board mutex of the
// commands that had none, and the disconnect that closes the pipes under
// the mutex.
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

#include "command_fixture.h"

namespace crvn::testing {
namespace {

// Adds a helper that keeps the board mutex busy from a second thread, so a test can see how
// commands behave when they cannot get it.
class MendTest : public CommandTest {
 protected:
  // Holds the board mutex on another thread until release() is called.
  struct MutexHolder {
    // held tells the constructor the worker owns the mutex, and go tells the worker to release it.
    // Both are polled across threads, hence atomic.
    std::atomic<bool> held{false}, go{false};
    std::thread t;
    // The constructor spins until held is set, so by the time it returns the mutex is certainly
    // taken. Commands issued earlier could still win the race for it.
    MutexHolder() {
      t = std::thread([this] {
        // This wait has no timeout, so the worker blocks for as long as another thread keeps the
        // mutex.
        board_mutex().wait(platform::kInfinite);
        held = true;
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The release happens on the thread that waited, before that thread ends.
        board_mutex().release();
      });
      while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // go is set before join, so when the holder is destroyed the mutex is already free.
    ~MutexHolder() {
      go = true;
      t.join();
    }
  };
};

// GetBoardStatus and GetSysInfo are refused when the mask selects more than 15 items. 0xFFFF
// selects 16 items and -1 selects all 32. Both come back 0 without a write.
TEST_F(MendTest, MaskedQueriesRefuseMoreThan15Items) {
  int32_t s[16] = {};
  uint32_t u[16] = {};
  EXPECT_EQ(_CRVN_GetBoardStatus(0xFFFF, s), 0);
  EXPECT_EQ(_CRVN_GetSysInfo(-1, u), 0);
  EXPECT_TRUE(nothing_written());
  // 15 items is the largest accepted mask. The 16-slot arrays take them at indices 0 to 14, which
  // is why u[14] holds the last answer.
  EXPECT_EQ(_CRVN_GetBoardStatus(0x7FFF, s), 1);  // 15 items: 62 bytes
  EXPECT_EQ(s[1], 5000);
  EXPECT_EQ(_CRVN_GetSysInfo(0x7FFF, u), 1);
  EXPECT_EQ(u[14], 16u);
}

// A console read copies the count announced in reply byte 2 into buf[0], and that many bytes after
// it into buf[1] onward. A 64-byte reply less its 3 header bytes holds at most 61. An announced 62
// gives 3 and writes only buf[0]. An announced 61 fills buf[1..61] and leaves buf[62] alone.
TEST_F(MendTest, ConsoleReadAnnouncingMoreThan61BytesGives3AndLeavesByte0At0) {
  uint8_t buf[64];
  std::memset(buf, 0xEE, sizeof buf);
  Bytes reply(64, 0x41);
  // Reply byte 0 is the length, byte 1 the console command code 98, and byte 2 the byte count the
  // board claims.
  reply[0] = 63, reply[1] = 98, reply[2] = 62;
  model_.replace_next_reply(reply);
  // Result 3 marks a reply that was received but could not be used. Result 0 marks a call refused
  // before sending.
  EXPECT_EQ(_CRVN_BasicControl(0, buf), 3);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0xEE);
  expect_back_in_step();
  reply[2] = 61;
  model_.replace_next_reply(reply);
  EXPECT_EQ(_CRVN_BasicControl(0, buf), 1);
  EXPECT_EQ(buf[0], 61);
  EXPECT_EQ(buf[61], 0x41);
  EXPECT_EQ(buf[62], 0xEE);
}

// A console send carries buf[0] data bytes after the header 98, kind, count. The length byte is 3
// + count, so 60 bytes give 63 and a 64-byte write, and 61 is refused.
TEST_F(MendTest, ConsoleSendOfMoreThan60BytesIsRefused) {
  uint8_t buf[64] = {};
  buf[0] = 61;
  EXPECT_EQ(_CRVN_BasicControl(1, buf), 0);
  EXPECT_TRUE(nothing_written());
  buf[0] = 60;
  EXPECT_EQ(_CRVN_BasicControl(1, buf), 1);
  EXPECT_EQ(writes(1)[0].size(), 64u);  // length byte 63
}

// An SPI packet's length byte is 2 + count (code 99 and the count), so 61 bytes fill a 64-byte
// write. The model echoes out into in, which is why in[60] turns up 0x5A.
TEST_F(MendTest, SpiLengthOutside0To61IsRefusedAndAWrongLengthEchoCopiesNothing) {
  uint8_t out[64] = {}, in[64] = {};
  EXPECT_EQ(_CRVN_ExtSPIControl(62, out, in), 0);
  EXPECT_EQ(_CRVN_ExtSPIControl(-1, out, in), 0);
  EXPECT_TRUE(nothing_written());
  out[60] = 0x5A;
  EXPECT_EQ(_CRVN_ExtSPIControl(61, out, in), 1);
  EXPECT_EQ(in[60], 0x5A);
  std::memset(in, 0, sizeof in);
  // This reply announces 3 bytes for a 2-byte transfer. The mismatch gives 3, and in stays
  // cleared.
  model_.replace_next_reply({4, 99, 3, 7, 7});
  EXPECT_EQ(_CRVN_ExtSPIControl(2, out, in), 3);
  EXPECT_EQ(in[0], 0);
}

TEST_F(MendTest, PulseStreamLimits) {
  // 3800 bytes is more than the largest count tried, so every row reads inside the vector.
  std::vector<uint8_t> pulses(3800, 0x3);
  struct Row {
    int32_t count;
    uint32_t rate;
    int32_t result;
    size_t write_size;  // 0: nothing sent
  } rows[] = {
      {5, 0, 0, 0},         {3777, 2000, 0, 0},   {5, 1220, 0, 0},  // 80,000,000 / 1220 > 65535
      {5, 80000001, 0, 0},  {5, 0xFFFFFFFFu, 0, 0},                  // above the clock: period 0
      {0, 2000, 1, 0},      {-3, 2000, 1, 0},     {5, 1221, 1, 10},
      {3776, 2000, 1, 4096}, {59, 80000000, 1, 64},
  };
  // Pulses go out in sub-packets of up to 59, each 5 header bytes plus its pulses. The period is
  // 80,000,000 / rate and must fit 16 bits: 1221 gives 65520 and passes, while 1220 gives 65573
  // and is refused. 3776 pulses fill exactly 64 full sub-packets of 64 bytes, a 4096-byte write.
  // 3777 would need a 65th and is refused. A count of 0 or below returns 1 and sends nothing.
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "count " << r.count << " rate " << r.rate);
    // Clearing before each row makes nothing_written and writes(1) see this call alone.
    board_->clear_writes();
    int32_t use = -1;
    EXPECT_EQ(_CRVN_PushPulsesData(pulses.data(), r.count, r.rate, &use), r.result);
    if (r.write_size == 0) {
      EXPECT_TRUE(nothing_written());
    } else {
      ASSERT_EQ(writes(1).size(), 1u);
      EXPECT_EQ(writes(1)[0].size(), r.write_size);
      // Each sub-packet costs 18 in use, and (count + 58) / 59 rounds the sub-packet count up. For
      // example, 3776 gives 3834 / 59 = 64 and a use of 1152, and 5 gives 1 and a use of 18.
      EXPECT_EQ(use, 18 * ((r.count + 58) / 59));
    }
  }
  EXPECT_EQ(model_.interleaved(), 0);
}

TEST_F(MendTest, PulseBytesAreMaskedWithTheEnabledAxes) {
  LockAxis(0x1F);  // all five axes locked: 0xE0 left in the low byte
  const uint8_t p[1] = {0xFF};
  // A null use pointer is accepted; only a null pulse buffer is refused, as the null-pointer test
  // shows.
  EXPECT_EQ(_CRVN_PushPulsesData(p, 1, 2000, nullptr), 1);
  // The write is 6 bytes, 5 header bytes and one pulse byte, so back() is the masked pulse.
  EXPECT_EQ(writes(1)[0].back(), 0xE0);
}

// Every call here gets a null where it would read or write data, and each must return 0 before any
// byte is written.
TEST_F(MendTest, NullPointersAreRefusedWithoutSending) {
  uint8_t buf[64] = {};
  const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
      {"GetBoardStatus", [] { return _CRVN_GetBoardStatus(1, nullptr); }},
      {"GetSysInfo", [] { return _CRVN_GetSysInfo(1, nullptr); }},
      {"GetOverrideValue", [] { return _CRVN_GetOverrideValue(nullptr); }},
      {"GetBufferStatus", [] { return _CRVN_GetBufferStatus(nullptr); }},
      {"GetExecTime", [] { return _CRVN_GetExecTime(nullptr); }},
      {"GetOutputAll", [] { return _CRVN_GetOutputAll(nullptr); }},
      {"GetInput", [] { return _CRVN_GetInput(1, nullptr); }},
      {"GetInputAll", [] { return _CRVN_GetInputAll(nullptr); }},
      {"GetAnalog", [] { return _CRVN_GetAnalog(1, nullptr); }},
      {"ReadUserMem", [] { return _CRVN_ReadUserMem(1, nullptr); }},
      {"ReadParameter", [] { return _CRVN_ReadParameter(1, nullptr); }},
      {"ReadEEPROM", [] { return _CRVN_ReadEEPROM(0, 4, nullptr); }},
      {"WriteEEPROM", [] { return _CRVN_WriteEEPROM(0, 4, nullptr, 0, 0); }},
      {"BasicControl", [] { return _CRVN_BasicControl(0, nullptr); }},
      {"MBControl", [] { return _CRVN_MBControl(1, nullptr); }},
      {"ExtSPIControl out", [&] { return _CRVN_ExtSPIControl(2, nullptr, buf); }},
      {"ExtSPIControl in", [&] { return _CRVN_ExtSPIControl(2, buf, nullptr); }},
      {"PushPulsesData", [] { return _CRVN_PushPulsesData(nullptr, 4, 2000, nullptr); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(c.second(), 0);
  }
  EXPECT_TRUE(nothing_written());
}

TEST_F(MendTest, EepromSizeLimits) {
  uint8_t b[64] = {};
  // An EEPROM write's length byte is 6 + count: code, count, 4 address bytes, then the data. 60
  // bytes give the 66 checked below, and 61 is refused. Reads accept up to 62 bytes.
  EXPECT_EQ(_CRVN_WriteEEPROM(0, 61, b, 0, 0), 0);
  EXPECT_EQ(_CRVN_ReadEEPROM(0, 63, b), 0);
  EXPECT_EQ(_CRVN_ReadEEPROM(0, -1, b), 0);
  EXPECT_TRUE(nothing_written());
  EXPECT_EQ(_CRVN_WriteEEPROM(0, 60, b, 0, 0), 1);
  EXPECT_EQ(writes(1)[0][0], 66);
  EXPECT_EQ(_CRVN_ReadEEPROM(0, 62, b), 1);
}

// A parameter number travels in 16 bits: one outside 0 to 65535 would reach
// another parameter (65536 is 0, 70000 is 4464, -1 is 65535). It is refused
// before anything is sent or the hook runs, also in simulation; the write
// still traces the call it refused. The two ends of the field go through.
TEST_F(MendTest, ParameterNumbersOutsideTheFieldAreRefused) {
  // 77 is a marker. A refused read must leave v as it was.
  int32_t v = 77;
  for (int32_t n : {65536, 70000, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(n);
    for (bool simulated : {false, true}) {
      // Both modes are tried because simulation otherwise answers 1 to everything, and this
      // refusal must win over it.
      _CRVN_SetSimulationMode(simulated ? 1 : 0);
      TraceCapture::get().clear();
      hooks_.calls.clear();
      EXPECT_EQ(_CRVN_WriteParameter(n, 9, 1, 100), 0);
      EXPECT_EQ(_CRVN_ReadParameter(n, &v), 0);
      EXPECT_EQ(v, 77);
      EXPECT_TRUE(hooks_.calls.empty());
      EXPECT_EQ(trace_lines(), (std::vector<std::string>{"WriteParameter N\xB0" + std::to_string(n) +
                                                         " = 9 (0x9), WaitCompletion=1"}));
    }
    // Simulation is switched off after each number, so the in-range calls after the loop reach the
    // model.
    _CRVN_SetSimulationMode(0);
  }
  EXPECT_TRUE(nothing_written());
  EXPECT_TRUE(model_.log().empty());
  EXPECT_TRUE(model_.state().parameters.empty());

  // The two field ends reach the model with their exact numbers, and 65535 reads back the value
  // written to it.
  EXPECT_EQ(_CRVN_WriteParameter(65535, 9, 0, 0), 1);
  EXPECT_EQ(_CRVN_WriteParameter(0, 8, 0, 0), 1);
  EXPECT_EQ(_CRVN_ReadParameter(65535, &v), 1);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(model_.log(), (std::vector<std::string>{"WriteParameter number=65535 value=9",
                                                    "WriteParameter number=0 value=8", "ReadParameter number=65535"}));
}

// Console kind 5 and bit kind 3 return 1 with no write and no pending packet. Kind 3 accepts even
// a null pointer.
TEST_F(MendTest, OtherConsoleAndBitKindsSendNothing) {
  uint8_t b[64] = {};
  EXPECT_EQ(_CRVN_BasicControl(5, b), 1);
  EXPECT_EQ(_CRVN_MBControl(3, nullptr), 1);
  EXPECT_TRUE(nothing_written());
  EXPECT_FALSE(command_packet().pending());
}

TEST_F(MendTest, CommandsThatHadNoMutexWaitForIt) {
  // Above 200, so SetUSBSpeedMode would really send if it got the mutex.
  SysInfoItem6 = 300;
  {
    MutexHolder other;
    // With the mutex held elsewhere, these three return 0. SwitchToBootLoaderMode leaves the
    // connection up.
    EXPECT_EQ(_CRVN_ConfigPrompt(1), 0);
    EXPECT_EQ(_CRVN_SetUSBSpeedMode(1), 0);
    EXPECT_EQ(_CRVN_SwitchToBootLoaderMode(1), 0);
    EXPECT_TRUE(connected());
    // The usual commands say so in their own way.
    reset_axis_enable_mask();
    TraceCapture::get().clear();
    EXPECT_EQ(_CRVN_SetOverrideValue(5), 0);
    EXPECT_EQ(_CRVN_ErrorReset(1), 0);
    EXPECT_EQ(axis_enable_mask(), 0u);  // not enabled without the command
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"SetOverrideValue 5",
                                                       "!!!!! Erreur SetOverride->WaitForSingleObject",
                                                       "ErrorReset 0x1"}));
    EXPECT_TRUE(nothing_written());
  }
  // Once the holder's scope ends, the mutex is free and the same call succeeds.
  EXPECT_EQ(_CRVN_ConfigPrompt(1), 1);
}

// SetUSBSpeedMode sends only while SysInfoItem6 exceeds 200. At 200 it still returns 1. Any
// nonzero mode goes out as 1, as the wire table's mode 7 shows, and 0 goes out as 0.
TEST_F(MendTest, FastModeIsSentOnlyToABoardWhoseItem6IsAbove200) {
  SysInfoItem6 = 200;
  EXPECT_EQ(_CRVN_SetUSBSpeedMode(1), 1);
  EXPECT_TRUE(nothing_written());
  SysInfoItem6 = 201;
  EXPECT_EQ(_CRVN_SetUSBSpeedMode(0), 1);
  EXPECT_EQ(writes(1), std::vector<Bytes>{Bytes({2, 94, 0})});
}

TEST_F(MendTest, ConnectNeverTakesTheSimulatedItem6ForTheBoards) {
  // The board's figure when simulation stays off; 0 (no fast mode) when the
  // Connect hook switches simulation on, never the simulated 200.
  struct Row {
    bool hook_simulates;
    uint32_t item6;
  };
  for (const Row row : {Row{false, 300}, Row{true, 0}}) {
    SCOPED_TRACE(row.hook_simulates);
    _CRVN_SetSimulationMode(0);
    // Disconnecting first makes each Connect a fresh one that reads the board's item 6.
    ASSERT_EQ(_CRVN_Disconnect(), 1);
    model_.clear_log();
    model_.update([](emu::BoardState& s) { s.sys_info[6] = 300; });
    hooks_.on_connect = [&] { _CRVN_SetSimulationMode(row.hook_simulates ? 1 : 0); };
    EXPECT_EQ(_CRVN_Connect(0), 1);
    hooks_.on_connect = nullptr;
    EXPECT_EQ(SysInfoItem6.load(), row.item6);
  }
}

// Disconnect runs its hook without the mutex and then needs the mutex before closing the pipes.
// While the hook's MutexHolder lives, Disconnect cannot finish and both pipes stay open. Deleting
// the holder lets it complete.
TEST_F(MendTest, DisconnectClosesThePipesOnlyOnceNoOtherThreadHoldsTheMutex) {
  std::atomic<MutexHolder*> other{nullptr};
  // The hook runs without the mutex; another thread takes it meanwhile.
  hooks_.on_disconnect = [&] { other = new MutexHolder; };
  std::atomic<bool> done{false};
  std::thread t([&] {
    _CRVN_Disconnect();
    done = true;
  });
  ASSERT_TRUE(eventually([&] { return other.load() != nullptr; }));
  // The pause gives Disconnect time to finish if it did not wait. done still false afterwards
  // shows it is blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(done);
  EXPECT_TRUE(board_->write_pipe_open() && board_->read_pipe_open());
  // Destroying the holder releases the mutex on its thread and joins it.
  delete other.load();  // the other thread lets go
  t.join();
  hooks_.on_disconnect = nullptr;
  EXPECT_FALSE(connected());
  EXPECT_TRUE(eventually([&] { return !board_->write_pipe_open() && !board_->read_pipe_open(); }));
}

}  // namespace
}  // namespace crvn::testing
