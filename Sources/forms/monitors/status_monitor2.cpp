// TStatusMonitor1: the status box, the memo and the layout of the second
// kind.
#include "forms/monitors/status_monitor2.h"

#include "forms/support/cp1252.h"

namespace crvn::forms {

TStatusMonitor1::TStatusMonitor1() : TStatusMonitor("TStatusMonitor1", "StatusMonitor1", 2) {
  SetCaption("StatusMonitor2");
  SetBounds(453, 288, 586, 713);
  PlaceColumns(2, 74);
  GroupBox3 = add<GroupBox>("GroupBox3", "Status");
  GroupBox3->SetBounds(144, 2, 113, 335);
  for (int i = 0; i < kStatusBoxCount; ++i) {
    StatusBoxes[i] = GroupBox3->add<CheckBox>(kStatusBoxes[i].name, kStatusBoxes[i].caption);
    StatusBoxes[i]->SetBounds(8, 15 + i * 15, 101, 15);
  }
  AIN1->SetBounds(142, 352, 110, 13);
  AIN2->SetBounds(140, 368, 110, 13);
  StatusMsg->SetBounds(142, 386, 115, 17);
  MemoStatus = add<Memo>("MemoStatus");
  MemoStatus->SetBounds(5, 512, 252, 161);
  MemoStatus->SetReadOnly(true);
  MemoStatus->SetScrollBars(ScrollBars::Both);
  MemoStatus->SetWordWrap(false);
  Attach();
}

void TStatusMonitor1::ShowMonitorStatus(uint32_t status_word) {
  for (int i = 0; i < kStatusBoxCount; ++i) StatusBoxes[i]->SetChecked(((status_word >> kStatusBoxes[i].bit) & 1u) != 0);
}

void TStatusMonitor1::AddMemoLines(std::vector<std::string> lines) {
  // One change of the memo per batch, the oldest lines falling out beyond
  // the limit; a line that would fall out at once is not even converted.
  const size_t skip = lines.size() > kMemoLineLimit ? lines.size() - kMemoLineLimit : 0;
  std::vector<std::string> kept;
  kept.reserve(lines.size() - skip);
  for (size_t i = skip; i < lines.size(); ++i) kept.push_back(Cp1252ToUtf8(lines[i]));
  MemoStatus->AppendLines(std::move(kept), kMemoLineLimit);
}

}  // namespace crvn::forms
