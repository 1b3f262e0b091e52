// Device lookup and pipe names over a scripted real-board back-end: result
// codes, the path and instance-string bounds, the 260-byte pipe-name bound,
// and instance numbering across the real and the emulated back-ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/usb/usb_lookup.h"
#include "crvn2/mpusb.h"
#include "emulated_boards.h"

namespace {

using namespace crvn::usb;

// The scripted back-end: a device list and a record of the pipes opened.
struct FakeBus {
  std::vector<DeviceEntry> devices;
  bool list_fails = false;
  std::vector<std::string> opened;  // path + suffix
};
// Reset to a fresh FakeBus in every SetUp, so each test starts with no devices, a working
// enumeration and an empty record of opens.
FakeBus g_bus;
// Only its address is used, as the one non-null pipe handle fake_open hands out for every open;
// its value is never read.
char g_pipe_token;

// Appends to out rather than replacing it; failing here is what makes a later lookup report
// kLookupNoDeviceList.
bool fake_enumerate(std::vector<DeviceEntry>& out) {
  if (g_bus.list_fails) return false;
  out.insert(out.end(), g_bus.devices.begin(), g_bus.devices.end());
  return true;
}
BackendPipe* fake_open(const char* path, const char* suffix, PipeKind) {
  // Recording path plus suffix lets the pipe-name test check the exact length of the name that
  // reached the back-end.
  g_bus.opened.push_back(std::string(path) + suffix);
  return reinterpret_cast<BackendPipe*>(&g_pipe_token);
}
bool fake_write(BackendPipe*, const uint8_t*, uint32_t, uint32_t*, uint32_t) { return false; }
bool fake_read(BackendPipe*, uint8_t*, uint32_t, uint32_t*, uint32_t) { return false; }
bool fake_control(BackendPipe*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*, uint32_t) {
  return false;
}
void fake_cancel(BackendPipe*) {}
void fake_close(BackendPipe*) {}
const UsbDriver kFake = {"fake", fake_enumerate, fake_open, fake_write, fake_read,
                         fake_control, fake_cancel, fake_close, nullptr};

DeviceEntry board(const std::string& path, const std::string& serial = "x") {
  // The fixed prefix is 22 bytes, so the instance string is 22 plus the serial's length; it is
  // upper-case, yet lookups with "vid_04d8&pid_0001" match it.
  return DeviceEntry{path, "USB\\VID_04D8&PID_0001\\" + serial};
}

class UsbLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    g_bus = FakeBus{};
    set_real_board_driver(&kFake);  // after EmulatedBoards switched real boards off
  }
  crvn::testing::EmulatedBoards emulated_;
};

TEST_F(UsbLookup, ResultCodes) {
  g_bus.devices = {board("usb:1-1"), DeviceEntry{"usb:1-2", "usb\\vid_1111&pid_2222\\y"}};
  const DeviceList list = list_devices();
  char out[260];
  // Starts at 77 so that a lookup which leaves len untouched shows up as a wrong length.
  uint32_t len = 77;
  const struct {
    uint32_t index;
    const char* vid_pid;
    size_t out_size;
    LookupResult want;
    uint32_t want_len;
  } cases[] = {
      {0, "vid_04d8&pid_0001", sizeof(out), kLookupFound, 7},
      {0, nullptr, sizeof(out), kLookupFound, 7},
      {1, "vid_04d8&pid_0001", sizeof(out), kLookupNoMatch, 0},
      {2, nullptr, sizeof(out), kLookupNoInterface, 0},
      {0, "vid_04d8", 7, kLookupBufferTooSmall, 7},  // the zero does not fit
      {0, "vid_04d8", 8, kLookupFound, 7},
  };
  for (const auto& c : cases) {
    // Example: case {0, "vid_04d8", 7} needs 8 bytes for "usb:1-1" and its zero, so it is too
    // small, yet len still reports 7.
    EXPECT_EQ(lookup(list, c.index, c.vid_pid, out, c.out_size, &len, nullptr), c.want) << c.index;
    EXPECT_EQ(len, c.want_len) << c.index;
  }
  // out keeps the path written by the last case that found the device.
  EXPECT_STREQ(out, "usb:1-1");

  g_bus.list_fails = true;
  // A fresh list is taken after the failure switch; out and len may be null here.
  EXPECT_EQ(lookup(list_devices(), 0, nullptr, nullptr, 0, nullptr, nullptr), kLookupNoDeviceList);
}

TEST_F(UsbLookup, OverLongPathOrInstanceStringIsNoMatch) {
  // Instance strings are 22 + 233 = 255 bytes and 22 + 234 = 256 bytes, so 255 is the largest that
  // matches.
  g_bus.devices = {
      board(std::string(259, 'p')),                // fits with its zero
      board(std::string(260, 'p')),                // does not
      board("usb:1", std::string(255 - 22, 's')),  // instance string of 255 bytes
      board("usb:2", std::string(256 - 22, 's')),  // 256 bytes
  };
  ASSERT_EQ(g_bus.devices[2].instance.size(), 255u);
  const DeviceList list = list_devices();
  const LookupResult want[] = {kLookupFound, kLookupNoMatch, kLookupFound, kLookupNoMatch};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lookup(list, i, "vid_04d8", nullptr, 0, nullptr, nullptr), want[i]) << i;
  }
  EXPECT_EQ(_MPUSBGetDeviceCount("vid_04d8&pid_0001"), 2);
  // Without a filter every entry counts, including the two that are too long to be found.
  EXPECT_EQ(_MPUSBGetDeviceCount(nullptr), 4);  // no string, no match to fail
}

TEST_F(UsbLookup, PipeNameMustFit260Bytes) {
  const std::string suffix = "\\MCHP_EP1";
  // With the 9-byte suffix, 250 + 9 = 259 bytes plus the zero fills 260 exactly; 251 + 9 needs
  // 261.
  g_bus.devices = {board(std::string(260 - 1 - suffix.size(), 'a')),
                   board(std::string(260 - suffix.size(), 'b'))};
  MPUSB_HANDLE h = _MPUSBOpen(0, "vid_04d8", suffix.c_str(), 0, 0);
  ASSERT_NE(h, MPUSB_INVALID_HANDLE);
  EXPECT_EQ(_MPUSBClose(h), 1);
  EXPECT_EQ(_MPUSBOpen(1, "vid_04d8", suffix.c_str(), 0, 0), MPUSB_INVALID_HANDLE);
  // A caller's suffix of any length is bounded too.
  const std::string huge(100000, 'z');
  EXPECT_EQ(_MPUSBOpen(0, "vid_04d8", huge.c_str(), 0, 0), MPUSB_INVALID_HANDLE);
  // The refused opens never reached the back-end, so only the first name is recorded.
  ASSERT_EQ(g_bus.opened.size(), 1u);
  EXPECT_EQ(g_bus.opened[0].size(), 259u);
}

TEST_F(UsbLookup, RealBoardsComeFirstThenEmulatedOnes) {
  g_bus.devices = {board("usb:1-1"), board("usb:1-2")};
  emu::Board& emulated = emulated_.add("zz");
  // The two real boards come first, then the emulated one, so the emulated board is instance 2.
  EXPECT_EQ(_MPUSBGetDeviceCount("vid_04d8&pid_0001"), 3);
  MPUSB_HANDLE h = _MPUSBOpen(2, "vid_04d8&pid_0001", "\\MCHP_EP1", 0, 0);
  ASSERT_NE(h, MPUSB_INVALID_HANDLE);
  EXPECT_TRUE(emulated.write_pipe_open());
  EXPECT_TRUE(g_bus.opened.empty());
  EXPECT_EQ(_MPUSBClose(h), 1);

  // Only the first 127 instances count.
  g_bus.devices.assign(130, board("usb:9"));
  EXPECT_EQ(_MPUSBGetDeviceCount(nullptr), 127);
}

}  // namespace
