// The second kind of status monitor, TStatusMonitor1 "StatusMonitor2": the
// first kind's columns plus the board's 21 named status bits and the memo
// MemoStatus, which receives the trace lines and SetStatus's texts and
// keeps the last kMemoLineLimit of them.
#pragma once
#include <array>

#include "forms/controls/memo.h"
#include "forms/monitors/status_boxes.h"
#include "forms/monitors/status_monitor.h"

namespace crvn::forms {

class TStatusMonitor1 : public TStatusMonitor {
 public:
  TStatusMonitor1();

  GroupBox* GroupBox3 = nullptr;  // "Status"
  // The status boxes in the order of kStatusBoxes (XMoving .. THCEnable).
  std::array<CheckBox*, kStatusBoxCount> StatusBoxes{};
  Memo* MemoStatus = nullptr;

  void ShowMonitorStatus(uint32_t status_word) override;

 protected:
  void AddMemoLines(std::vector<std::string> lines) override;
};

}  // namespace crvn::forms
