// The library's real USB path: an unchanged libCRVN2.so, its libusb
// back-end and usbdevfs URBs against emulated USB boards on an emulated bus
// (umockdev). The boards answer with the same command model as the socket
// boards. The program runs under umockdev's preload library (see
// CMakeLists.txt); without it every test is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "board_emulator/board_model.h"
#include "board_emulator/fault_stage.h"
#include "crvn2/crvn2.h"
#include "own_reply_pairs.h"
#include "usb_board_emulator/usb_bus.h"

namespace {

const char kVidPid[] = "vid_04d8&pid_0001";
const char kPipe[] = "\\MCHP_EP1";

// One bus for the whole program: libusb keeps its context, and the udev
// monitor on the bus, for the life of the process.
emu::UsbBus* g_bus = nullptr;

class BusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (emu::UsbBus::preloaded()) g_bus = new emu::UsbBus(/*hosts_in_process=*/true);
  }
  void TearDown() override {
    delete g_bus;
    g_bus = nullptr;
  }
};
const auto* const kBusEnvironment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// Waits for a condition that another thread (libusb's udev monitor) makes
// true; false when it never came.
bool eventually(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The text of a string descriptor (UTF-16 of ASCII).
std::string string_descriptor(MPUSB_HANDLE h, uint8_t index) {
  uint8_t d[256] = {};
  uint32_t n = 0;
  if (_MPUSBGetStringDescriptor(h, index, 0x0409, d, sizeof(d), &n) != 1 || n < 2 || d[1] != 3) return "?";
  std::string s;
  for (uint32_t i = 2; i + 1 < n && i < d[0]; i += 2) s += char(d[i]);
  return s;
}

// The serial number (the board's name) of a device instance.
std::string serial_of(uint32_t instance) {
  MPUSB_HANDLE h = _MPUSBOpen(instance, kVidPid, nullptr, 0, 0);
  if (h == MPUSB_INVALID_HANDLE) return "";
  const std::string s = string_descriptor(h, 3);
  _MPUSBClose(h);
  return s;
}

class UsbBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (g_bus == nullptr) GTEST_SKIP() << "not under umockdev's preload library";
  }
  void TearDown() override {
    if (g_bus == nullptr) return;
    _CRVN_Disconnect();
    for (int port : ports_) g_bus->unplug(port);
    EXPECT_TRUE(eventually([] { return _MPUSBGetDeviceCount(kVidPid) == 0; }));
  }

  emu::UsbDevice& plug(int port, const std::string& name, emu::CommandProcessor* processor,
                       uint16_t vendor = 0x04D8) {
    ports_.push_back(port);
    return g_bus->plug(port, name, processor, vendor);
  }
  void unplug(int port) { g_bus->unplug(port); }
  static bool count_is(int32_t n) {
    return eventually([n] { return _MPUSBGetDeviceCount(kVidPid) == n; });
  }

  std::vector<int> ports_;
};

TEST_F(UsbBoardTest, BoardsAreNumberedByTheirPortAndOtherVendorsAreLeftOut) {
  emu::BoardModel a, b, other;
  // Plugged out of port order, with a device of another vendor between them.
  plug(4, "boardB", &b);
  plug(3, "other", &other, 0x1234);
  plug(2, "boardA", &a);
  ASSERT_TRUE(count_is(2));
  EXPECT_EQ(_MPUSBGetDeviceCount(nullptr), 2);
  EXPECT_EQ(_MPUSBGetDeviceCount("VID_04D8&PID_0001"), 0);  // only the instance text is lowered
  EXPECT_EQ(serial_of(0), "boardA");
  EXPECT_EQ(serial_of(1), "boardB");
  EXPECT_EQ(_MPUSBOpen(2, kVidPid, nullptr, 0, 0), MPUSB_INVALID_HANDLE);

  MPUSB_HANDLE h = _MPUSBOpen(1, kVidPid, nullptr, 0, 0);
  ASSERT_NE(h, MPUSB_INVALID_HANDLE);
  EXPECT_EQ(string_descriptor(h, 1), "Corvane");
  uint8_t device[18] = {};
  uint32_t n = 0;
  ASSERT_EQ(_MPUSBGetDeviceDescriptor(h, device, sizeof(device), &n), 1);
  EXPECT_EQ(n, 18u);
  EXPECT_EQ(device[8] | device[9] << 8, 0x04D8);
  EXPECT_EQ(_MPUSBClose(h), 1);
}

TEST_F(UsbBoardTest, PipesClaimTheInterfaceOnceAndReleaseItWithTheLast) {
  emu::BoardModel model;
  emu::UsbDevice& dev = plug(2, "board0", &model);
  ASSERT_TRUE(count_is(1));
  MPUSB_HANDLE w = _MPUSBOpen(0, kVidPid, kPipe, 0, 0);
  MPUSB_HANDLE r = _MPUSBOpen(0, kVidPid, kPipe, 1, 0);
  ASSERT_NE(w, MPUSB_INVALID_HANDLE);
  ASSERT_NE(r, MPUSB_INVALID_HANDLE);
  EXPECT_TRUE(dev.claimed());
  EXPECT_EQ(_MPUSBOpen(0, kVidPid, kPipe, 0, 0), MPUSB_INVALID_HANDLE);  // one write pipe at a time

  const uint8_t query[] = {1, 46};  // GetInputAll
  uint32_t n = 0;
  model.update([](emu::BoardState& s) { s.inputs = 0x0A0B0C0D; });
  ASSERT_EQ(_MPUSBWrite(w, query, sizeof(query), &n, 1000), 1);
  EXPECT_EQ(n, 2u);
  uint8_t reply[64] = {};
  ASSERT_EQ(_MPUSBRead(r, reply, sizeof(reply), &n, 1000), 1);
  ASSERT_EQ(n, 6u);
  EXPECT_EQ(std::vector<uint8_t>(reply, reply + 6), (std::vector<uint8_t>{5, 46, 0x0D, 0x0C, 0x0B, 0x0A}));

  EXPECT_EQ(_MPUSBClose(w), 1);
  EXPECT_TRUE(dev.claimed());
  EXPECT_EQ(_MPUSBClose(r), 1);
  EXPECT_TRUE(eventually([&] { return !dev.claimed(); }));
}

struct FamilyRow {
  const char* name;
  std::function<bool(emu::BoardModel&)> run;  // true when the board and the library agree
};

TEST_F(UsbBoardTest, EveryCommandFamilyRoundTrips) {
  emu::BoardModel model;
  model.enable_console_interpreter();
  plug(2, "board0", &model);
  ASSERT_TRUE(count_is(1));
  ASSERT_EQ(_CRVN_Connect(0), 1);
  const FamilyRow rows[] = {
      {"status", [](emu::BoardModel& m) {
         int32_t v[32] = {};
         m.update([](emu::BoardState& s) { s.status |= 1u << 7; });
         return _CRVN_GetBoardStatus(1, v) == 1 && (v[0] & (1 << 7)) != 0;
       }},
      {"I/O", [](emu::BoardModel& m) {
         int32_t bits = 0;
         m.update([](emu::BoardState& s) { s.inputs = 0x15; });
         return _CRVN_SetOutput(3, 1) == 1 && _CRVN_GetInputAll(&bits) == 1 && bits == 0x15 &&
                m.state().outputs != 0;
       }},
      {"memory", [](emu::BoardModel&) {
         int32_t v = 0;
         const uint8_t out[4] = {1, 2, 3, 4};
         uint8_t in[4] = {};
         return _CRVN_WriteUserMem(7, -5) == 1 && _CRVN_ReadUserMem(7, &v) == 1 && v == -5 &&
                _CRVN_WriteEEPROM(3128, 4, out, 0, 0) == 1 && _CRVN_ReadEEPROM(3128, 4, in) == 1 &&
                std::memcmp(in, out, 4) == 0;
       }},
      {"buffered move that completes", [](emu::BoardModel& m) {
         int32_t use = 0;
         if (_CRVN_MoveSpeedRelBuf(100, 1000, 0, 0, 0, 0, &use) != 1) return false;
         for (int i = 0; i < 20 && !(m.state().motion.queue.empty() && m.state().position[0] == 1000); ++i) {
           int32_t v[32] = {};
           if (_CRVN_GetBoardStatus(1, v) != 1) return false;
         }
         return m.state().position[0] == 1000;
       }},
      {"console", [](emu::BoardModel& m) {
         uint8_t buf[64] = {5, 'l', 'i', 's', 't', '\n'};
         if (_CRVN_BasicControl(1, buf) != 1) return false;
         std::string out;
         for (int i = 0; i < 5 && out.find("list\r\n> ") == std::string::npos; ++i) {
           uint8_t r[64] = {};
           if (_CRVN_BasicControl(0, r) != 1) return false;
           out.append(reinterpret_cast<char*>(r + 1), r[0]);
         }
         return out.find("list\r\n> ") != std::string::npos && m.state().console_in.size() == 5;
       }},
  };
  for (const FamilyRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.run(model));
  }
  EXPECT_EQ(model.interleaved(), 0);
}

TEST_F(UsbBoardTest, AnUnansweredReadTimesOutCancelledAndTheNextCommandWorks) {
  emu::BoardModel model;
  emu::UsbDevice& dev = plug(2, "board0", &model);
  ASSERT_TRUE(count_is(1));
  MPUSB_HANDLE r = _MPUSBOpen(0, kVidPid, kPipe, 1, 0);
  ASSERT_NE(r, MPUSB_INVALID_HANDLE);
  uint8_t buf[64];
  uint32_t n = 99;
  EXPECT_EQ(_MPUSBRead(r, buf, sizeof(buf), &n, 20), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(dev.discarded(), 1);  // the read did not stay pending on the board
  EXPECT_EQ(_MPUSBClose(r), 1);

  // Through the library: the query fails after its 1000 ms read, the pipes
  // stay as they are (a time-out is not a lost board), the next query works.
  ASSERT_EQ(_CRVN_Connect(0), 1);
  dev.set_drop_replies(true);
  int32_t bits = 0;
  EXPECT_EQ(_CRVN_GetInputAll(&bits), 0);
  EXPECT_EQ(dev.discarded(), 2);
  dev.set_drop_replies(false);
  model.update([](emu::BoardState& s) { s.inputs = 0x21; });
  EXPECT_EQ(_CRVN_GetInputAll(&bits), 1);
  EXPECT_EQ(bits, 0x21);
}

TEST_F(UsbBoardTest, ClosingAPipeCancelsTheReadAnotherThreadWaitsFor) {
  emu::BoardModel model;
  emu::UsbDevice& dev = plug(2, "board0", &model);
  ASSERT_TRUE(count_is(1));
  MPUSB_HANDLE r = _MPUSBOpen(0, kVidPid, kPipe, 1, 0);
  ASSERT_NE(r, MPUSB_INVALID_HANDLE);
  auto reader = std::async(std::launch::async, [r] {
    uint8_t buf[64];
    uint32_t n = 0;
    return _MPUSBRead(r, buf, sizeof(buf), &n, 0xFFFFFFFFu);  // no time-out of its own
  });
  ASSERT_TRUE(dev.wait_for_pending_read(std::chrono::seconds(5)));
  EXPECT_EQ(_MPUSBClose(r), 1);
  EXPECT_EQ(reader.get(), 0);
  EXPECT_EQ(dev.discarded(), 1);
}

struct UnplugRow {
  const char* name;
  bool during_transfer;
};

TEST_F(UsbBoardTest, AnUnpluggedBoardIsGoneAndFoundAgainWhenPluggedBackIn) {
  const UnplugRow rows[] = {{"during a transfer", true}, {"while idle", false}};
  for (const UnplugRow& row : rows) {
    SCOPED_TRACE(row.name);
    emu::BoardModel model;
    model.update([](emu::BoardState& s) { s.inputs = 0x33; });
    emu::UsbDevice* dev = &plug(2, "board0", &model);
    ASSERT_TRUE(count_is(1));
    ASSERT_EQ(_CRVN_Connect(0), 1);
    int32_t bits = 0;
    if (row.during_transfer) {
      dev->set_drop_replies(true);
      auto query = std::async(std::launch::async, [] {
        int32_t b = 0;
        return _CRVN_GetInputAll(&b);
      });
      ASSERT_TRUE(dev->wait_for_pending_read(std::chrono::seconds(5)));
      unplug(2);
      EXPECT_EQ(query.get(), 0);
      EXPECT_EQ(dev->discarded(), 0);  // ended by the unplug, not by its time-out
    } else {
      unplug(2);
    }
    ASSERT_TRUE(count_is(0));
    EXPECT_EQ(_CRVN_GetInputAll(&bits), 0);
    EXPECT_EQ(_MPUSBOpen(0, kVidPid, kPipe, 0, 0), MPUSB_INVALID_HANDLE);

    // Plugged back in at its port: the library's recovery opens it again.
    ports_.pop_back();
    dev = &plug(2, "board0", &model);
    ASSERT_TRUE(count_is(1));
    int ok = 0;
    for (int i = 0; i < 3 && ok == 0; ++i) ok = _CRVN_GetInputAll(&bits);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(bits, 0x33);
    _CRVN_Disconnect();
    unplug(2);
    ports_.pop_back();
    ASSERT_TRUE(count_is(0));
  }
}

TEST_F(UsbBoardTest, AStalledEndpointIsClearedSoTheNextCommandPasses) {
  emu::BoardModel model;
  emu::UsbDevice& dev = plug(2, "board0", &model);
  ASSERT_TRUE(count_is(1));
  ASSERT_EQ(_CRVN_Connect(0), 1);
  model.update([](emu::BoardState& s) { s.inputs = 0x44; });
  int32_t bits = 0;
  dev.stall_next_transfer();
  EXPECT_EQ(_CRVN_GetInputAll(&bits), 0);
  EXPECT_EQ(dev.discarded(), 0);  // no read went out after the failed write, to wait for a reply
  EXPECT_EQ(_CRVN_GetInputAll(&bits), 1);
  EXPECT_EQ(bits, 0x44);
}

struct LostReplyRow {
  const char* name;
  std::function<void(emu::UsbDevice&, emu::BoardModel&)> lose;  // arms the loss of the next reply
};

// A stall on a query's read, a reply that comes after the query's time-out
// and a reply that never comes: the query fails, and the write/read pairs
// after it read back their own values, never the lost reply that the board
// still holds or sends late. The late and the dropped reply each wait out
// the library's 1000 ms read.
TEST_F(UsbBoardTest, NoQueryReadsTheReplyOfAnEarlierOne) {
  using crvn::testing::expect_pairs_read_their_own_values;
  emu::BoardModel model;
  emu::UsbDevice& dev = plug(2, "board0", &model);
  ASSERT_TRUE(count_is(1));
  ASSERT_EQ(_CRVN_Connect(0), 1);
  const LostReplyRow rows[] = {
      {"stall on the read", [](emu::UsbDevice& d, emu::BoardModel&) { d.stall_next_read(); }},
      {"late, past the time-out", [](emu::UsbDevice& d, emu::BoardModel&) { d.hold_next_reply(); }},
      {"dropped", [](emu::UsbDevice&, emu::BoardModel& m) { m.inject(emu::ReplyFault::kNoReply); }},
  };
  int32_t value = 1000;
  for (const LostReplyRow& row : rows) {
    SCOPED_TRACE(row.name);
    model.update([&](emu::BoardState& s) { s.user_mem[0] = uint32_t(value); });
    row.lose(dev, model);
    int32_t v = 99;
    EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
    EXPECT_EQ(v, 0);
    expect_pairs_read_their_own_values(&value, 4);
  }
  EXPECT_EQ(model.interleaved(), 0);
}

struct ReplyFaultRow {
  const char* name;
  // Presents the fault to the host; each call it makes checks its result.
  std::function<void(emu::UsbDevice&, emu::BoardModel&, emu::FaultStage&)> fault;
};

// Over the libusb back-end: a board silent for four queries (its query and
// three probes) that then answers all of them in order, a late reply to a
// host query of the size of the first probe, and replies that are not
// their query's own. The calls that fail for want of a reply each wait out
// the library's 1000 ms read.
TEST_F(UsbBoardTest, EveryQueryAfterAFaultReadsItsOwnReply) {
  using crvn::testing::expect_pairs_read_their_own_values;
  emu::BoardModel model;
  emu::FaultStage stage(&model);
  emu::UsbDevice& dev = plug(2, "board0", &stage);
  ASSERT_TRUE(count_is(1));
  ASSERT_EQ(_CRVN_Connect(0), 1);
  const ReplyFaultRow rows[] = {
      {"silent for 4 queries",
       [](emu::UsbDevice& d, emu::BoardModel&, emu::FaultStage& st) {
         st.go_silent();
         const size_t before = st.writes();
         int32_t v = 99;
         for (int i = 0; i < 4; ++i) EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
         ASSERT_TRUE(st.wait_for_writes(before + 4, std::chrono::seconds(10)));
         for (emu::Bytes& r : st.end_silence()) d.push_reply(std::move(r));
       }},
      {"a late reply to a query of 14 items",
       [](emu::UsbDevice& d, emu::BoardModel&, emu::FaultStage&) {
         d.hold_next_reply();
         uint32_t values[16] = {};
         EXPECT_EQ(_CRVN_GetSysInfo(0x3FFF, values), 0);
       }},
      {"a duplicated reply",
       [](emu::UsbDevice&, emu::BoardModel&, emu::FaultStage& st) {
         st.duplicate_next_reply();
         uint32_t item6 = 0;
         EXPECT_EQ(_CRVN_GetSysInfo(0x40, &item6), 1);
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 3);
       }},
      {"a short reply",
       [](emu::UsbDevice&, emu::BoardModel& m, emu::FaultStage&) {
         m.inject(emu::ReplyFault::kShort);
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 2);
       }},
      {"a reply with a wrong code",
       [](emu::UsbDevice&, emu::BoardModel& m, emu::FaultStage&) {
         m.inject(emu::ReplyFault::kWrongEcho);
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 3);
       }},
      {"a reply longer than the query's",
       [](emu::UsbDevice&, emu::BoardModel& m, emu::FaultStage&) {
         m.replace_next_reply({9, 59, 1, 2, 3, 4, 5, 6, 7, 8});
         int32_t v = 99;
         EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 3);
       }},
  };
  int32_t value = 7000;
  for (const ReplyFaultRow& row : rows) {
    SCOPED_TRACE(row.name);
    model.update([&](emu::BoardState& s) { s.user_mem[0] = uint32_t(value); });
    row.fault(dev, model, stage);
    expect_pairs_read_their_own_values(&value, 3);
  }
  EXPECT_EQ(model.interleaved(), 0);
}

// Two boards; the connected one is unplugged, so the other takes its
// instance number: every command fails until the lost board is back, the
// other board is never opened, and the lost one is opened again on its
// return.
TEST_F(UsbBoardTest, OnlyTheLostBoardIsOpenedAgain) {
  emu::BoardModel lost_model, other_model;
  lost_model.update([](emu::BoardState& s) { s.user_mem[0] = 11; });
  other_model.update([](emu::BoardState& s) { s.user_mem[0] = 22; });
  plug(2, "lost", &lost_model);
  emu::UsbDevice& other = plug(3, "other", &other_model);
  ASSERT_TRUE(count_is(2));
  ASSERT_EQ(_CRVN_Connect(0), 1);
  unplug(2);
  ASSERT_TRUE(count_is(1));
  for (int i = 0; i < 3; ++i) {
    int32_t v = 5;
    EXPECT_EQ(_CRVN_ReadUserMem(0, &v), 0);
    EXPECT_EQ(_CRVN_SetOutputAll(1), 0);
  }
  EXPECT_FALSE(other.claimed());
  ports_.erase(ports_.begin());
  plug(2, "lost", &lost_model);
  ASSERT_TRUE(count_is(2));
  int32_t v = 0;
  int ok = 0;
  for (int i = 0; i < 2 && ok == 0; ++i) ok = _CRVN_ReadUserMem(0, &v);  // the first may reopen
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(v, 11);
  EXPECT_FALSE(other.claimed());
  EXPECT_EQ(other_model.state().outputs, 0u);
}

// The transaction starts its read from its write's completion, so that both
// complete in one round of libusb's events: a status query costs fewer
// usbdevfs requests (each one a round trip to umockdev's worker) than the
// same bytes as a write and a read made apart. The times are in
// bench/usb_roundtrip_bench.
TEST_F(UsbBoardTest, AQueryChainsItsReadToItsWrite) {
  emu::BoardModel model;
  emu::UsbDevice& dev = plug(2, "board0", &model);
  ASSERT_TRUE(count_is(1));
  constexpr int kQueries = 20;
  MPUSB_HANDLE w = _MPUSBOpen(0, kVidPid, kPipe, 0, 0);
  MPUSB_HANDLE r = _MPUSBOpen(0, kVidPid, kPipe, 1, 0);
  ASSERT_NE(r, MPUSB_INVALID_HANDLE);
  const uint8_t status_query[] = {5, 70, 1, 0, 0, 0};
  long before = dev.requests();
  for (int i = 0; i < kQueries; ++i) {
    uint8_t reply[64];
    uint32_t n = 0;
    ASSERT_EQ(_MPUSBWrite(w, status_query, sizeof(status_query), &n, 1000), 1);
    ASSERT_EQ(_MPUSBRead(r, reply, 6, &n, 1000), 1);
  }
  const long apart = dev.requests() - before;
  _MPUSBClose(w);
  _MPUSBClose(r);

  ASSERT_EQ(_CRVN_Connect(0), 1);
  before = dev.requests();
  for (int i = 0; i < kQueries; ++i) {
    int32_t v[32] = {};
    ASSERT_EQ(_CRVN_GetBoardStatus(1, v), 1);
  }
  const long chained = dev.requests() - before;
  EXPECT_LT(chained, apart);
}

}  // namespace
