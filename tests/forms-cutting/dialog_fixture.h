// A fixture for the cutting windows: the test's thread is the UI thread in
// virtual time, a fake board, a host folder of its own, message boxes
// recorded (and answered from a queue), the decimal comma.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cutting_test_support.h"
#include "fake_board_api.h"
#include "forms/controls/form.h"
#include "forms/support/cp1252.h"
#include "manual_ui.h"
#include "platform/ui_port.h"

namespace crvn::forms {

class CuttingWindowTest : public ::testing::Test {
 protected:
  CuttingWindowTest() { platform::set_ui(&boxes_); }
  ~CuttingWindowTest() override {
    SetModalDriverForTesting(nullptr);
    platform::set_ui(nullptr);
  }

  // Plays the user of every modal form (the dialog and its table) with
  // driver, then lets the form end as the driver left it.
  void Drive(std::function<void(Form&)> driver) { SetModalDriverForTesting(std::move(driver)); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_.boxes()) out.push_back(Cp1252ToUtf8(b.text));
    return out;
  }
  void WriteHostFile(const std::string& name, const std::string& bytes) {
    testing::WriteBytes(host_.file(name), bytes);
  }
  std::string ReadHostFile(const std::string& name) const { return testing::ReadBytes(host_.file(name)); }

  testing::ManualUi ui_;
  testing::FakeBoardApi board_;
  testing::ScopedHostFolder host_;
  testing::ScopedDecimalSeparator sep_{','};
  platform::RecordingUi boxes_;
};

}  // namespace crvn::forms
