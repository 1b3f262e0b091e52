// The _MPUSB control functions against an emulated board: descriptors, set
// configuration and interrupt reads, with their printed diagnostics.
#include <gtest/gtest.h>

#include <string>

#include "crvn2/mpusb.h"
#include "emulated_boards.h"
#include "platform/last_error.h"

namespace {

using crvn::platform::last_error;
using emu::Bytes;

// Each test gets one emulated board named "Board7" and a handle to instance 0 opened with
// direction 1, the read direction.
class MpusbControl : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = &boards_.add("Board7");
    handle_ = _MPUSBOpen(0, "vid_04d8&pid_0001", "\\MCHP_EP1", 1, 0);
    ASSERT_NE(handle_, MPUSB_INVALID_HANDLE);
  }
  // The handle must still close with 1 here, so a test must not close handle_ itself.
  void TearDown() override { EXPECT_EQ(_MPUSBClose(handle_), 1); }

  crvn::testing::EmulatedBoards boards_;
  emu::Board* board_ = nullptr;
  MPUSB_HANDLE handle_ = MPUSB_INVALID_HANDLE;
  uint8_t buf_[256] = {};
  // The count starts at 99, not 0, so each test can tell that a call really wrote it.
  uint32_t n_ = 99;
};

TEST_F(MpusbControl, DeviceDescriptorNamesTheBoard) {
  ASSERT_EQ(_MPUSBGetDeviceDescriptor(handle_, buf_, sizeof(buf_), &n_), 1);
  // 18 is the USB device descriptor length. Bytes 8–9 and 10–11 are the little-endian vendor and
  // product IDs.
  ASSERT_EQ(n_, 18u);
  EXPECT_EQ(buf_[1], 1);                       // device descriptor
  EXPECT_EQ(buf_[8] | buf_[9] << 8, 0x04D8);   // vendor
  EXPECT_EQ(buf_[10] | buf_[11] << 8, 0x0001);  // product
  // A small buffer gets the head of it.
  ASSERT_EQ(_MPUSBGetDeviceDescriptor(handle_, buf_, 8, &n_), 1);
  EXPECT_EQ(n_, 8u);
  n_ = 5;
  // A null buffer fails and resets the count from 5 to 0.
  EXPECT_EQ(_MPUSBGetDeviceDescriptor(handle_, nullptr, 18, &n_), 0);
  EXPECT_EQ(n_, 0u);
}

// Configuration number 1 maps to index 0. Number 0 has no index, and 2 maps to index 1, which the
// board does not have.
TEST_F(MpusbControl, ConfigurationNumberOneAsksForIndexZero) {
  ASSERT_EQ(_MPUSBGetConfigurationDescriptor(handle_, 1, buf_, sizeof(buf_), &n_), 1);
  // 32 = 9 (configuration) + 9 (interface) + 7 + 7 (two endpoints). The endpoints therefore start
  // at 18 and 25, and their address byte is at offset 2.
  ASSERT_EQ(n_, 32u);
  EXPECT_EQ(buf_[1], 2);
  EXPECT_EQ(buf_[5], 1);  // configuration value 1
  // The bulk endpoints 0x01 and 0x81.
  EXPECT_EQ(buf_[18 + 2], 0x01);
  EXPECT_EQ(buf_[25 + 2], 0x81);

  EXPECT_EQ(_MPUSBGetConfigurationDescriptor(handle_, 0, buf_, sizeof(buf_), &n_), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(_MPUSBGetConfigurationDescriptor(handle_, 2, buf_, sizeof(buf_), &n_), 0);
  // The diagnostic goes to stdout with no trailing newline.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Get dsc error: 31");
}

TEST_F(MpusbControl, StringDescriptors) {
  ASSERT_EQ(_MPUSBGetStringDescriptor(handle_, 0, 0, buf_, sizeof(buf_), &n_), 1);
  // Index 0 returns the language list: length 4, type 3, then 0x0409 little-endian.
  EXPECT_EQ(Bytes(buf_, buf_ + n_), (Bytes{4, 3, 0x09, 0x04}));
  ASSERT_EQ(_MPUSBGetStringDescriptor(handle_, 3, 0x0409, buf_, sizeof(buf_), &n_), 1);
  std::string serial;
  // String descriptors hold UTF-16LE text after a 2-byte header. Taking every low byte from offset
  // 2 rebuilds the ASCII serial, which is the board's name.
  for (uint32_t i = 2; i + 1 < n_; i += 2) serial += static_cast<char>(buf_[i]);
  EXPECT_EQ(serial, "Board7");
  testing::internal::CaptureStdout();
  EXPECT_EQ(_MPUSBGetStringDescriptor(handle_, 9, 0x0409, buf_, sizeof(buf_), &n_), 0);
  EXPECT_EQ(n_, 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Get dsc error: 31");
}

TEST_F(MpusbControl, DescriptorOnInvalidHandlePrintsErrorSix) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(_MPUSBGetDeviceDescriptor(MPUSB_INVALID_HANDLE, buf_, sizeof(buf_), &n_), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Get dsc error: 6");
}

TEST_F(MpusbControl, SetConfiguration) {
  EXPECT_EQ(_MPUSBSetConfiguration(handle_, 1), 1);
  EXPECT_EQ(board_->configuration(), 1);
  testing::internal::CaptureStdout();
  // Only configuration 1 is accepted. The refused value leaves the board at 1.
  EXPECT_EQ(_MPUSBSetConfiguration(handle_, 5), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Set configuration error: 31");
  EXPECT_EQ(board_->configuration(), 1);
}

TEST_F(MpusbControl, InterruptRead) {
  // A null buffer is refused with kErrorNoAccess before any wait.
  EXPECT_EQ(_MPUSBReadInt(handle_, nullptr, 8, &n_, 10), 0);
  EXPECT_EQ(last_error(), crvn::platform::kErrorNoAccess);

  // Nothing queued: a time-out, reported by the result only.
  testing::internal::CaptureStdout();
  EXPECT_EQ(_MPUSBReadInt(handle_, buf_, 8, &n_, 30), 0);
  EXPECT_EQ(n_, 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  board_->push_interrupt({0xA5, 0x5A});
  // Only the 2 queued bytes come back, though 8 were allowed. The 5000 ms limit only covers a late
  // board.
  ASSERT_EQ(_MPUSBReadInt(handle_, buf_, 8, &n_, 5000), 1);
  EXPECT_EQ(Bytes(buf_, buf_ + n_), (Bytes{0xA5, 0x5A}));
}

}  // namespace
