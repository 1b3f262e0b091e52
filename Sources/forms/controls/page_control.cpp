// Page controls and their tab sheets.
#include "forms/controls/page_control.h"

namespace crvn::forms {

TabSheet::TabSheet(std::string name, std::string caption) : Control(ControlKind::TabSheet, std::move(name)) {
  SetCaption(caption);
}

void TabSheet::SetTabVisible(bool v) {
  if (v == tab_visible_) return;
  tab_visible_ = v;
  changed(Change::Style);
  // Hiding or showing a tab also changes the page control's tab row, so the parent is told its
  // children changed.
  if (parent() != nullptr) parent()->changed(Change::Children);
}

PageControl::PageControl(std::string name) : Control(ControlKind::PageControl, std::move(name)) {}

TabSheet* PageControl::AddPage(const std::string& name, const std::string& caption) {
  TabSheet* sheet = add<TabSheet>(name, caption);
  // The sheet's client area: the control less its tab row and border.
  sheet->SetBounds(kSheetLeft, kSheetTop, Width() - 2 * kSheetLeft, Height() - kSheetTop - kSheetLeft);
  // With all four anchors the sheet follows the page control's size; for example, a 300x200
  // control gives a sheet at (4, 24) of 292x172.
  sheet->SetAnchors(true, true, true, true);
  // The first page added becomes active and visible; each later page is added hidden, so only the
  // active sheet shows.
  if (active_ < 0) {
    SetActivePageIndex(0);
  } else {
    sheet->SetVisible(false);
  }
  return sheet;
}

std::vector<TabSheet*> PageControl::Pages() const {
  std::vector<TabSheet*> pages;
  for (auto& c : children()) {
    if (c->kind() == ControlKind::TabSheet) pages.push_back(static_cast<TabSheet*>(c.get()));
  }
  return pages;
}

void PageControl::SetActivePageIndex(int i) {
  const std::vector<TabSheet*> pages = Pages();
  // An index of -1 is accepted and hides every sheet; any other index outside the pages is
  // ignored.
  if (i < -1 || i >= int(pages.size())) return;
  if (i == active_) return;
  active_ = i;
  // Showing only sheet i keeps the active sheet the only visible one.
  for (int k = 0; k < int(pages.size()); ++k) pages[k]->SetVisible(k == i);
  changed(Change::Selection);
}

TabSheet* PageControl::ActivePage() const {
  const std::vector<TabSheet*> pages = Pages();
  // An active index that no longer points at a current sheet gives null rather than reading past
  // the list.
  return active_ >= 0 && active_ < int(pages.size()) ? pages[active_] : nullptr;
}

void PageControl::UserSelectTab(int i) {
  const std::vector<TabSheet*> pages = Pages();
  // A user's choice is ignored, with no event fired, when the control is disabled, the index is
  // out of range or already active, or that tab is hidden.
  if (!Enabled() || i < 0 || i >= int(pages.size()) || i == active_ || !pages[i]->TabVisible()) return;
  bool allow = true;
  fire(OnChanging, static_cast<Control&>(*this), allow);
  if (!allow) return;
  SetActivePageIndex(i);
  // OnChange fires only after the switch, so its handler already sees the new ActivePage.
  fire(OnChange, static_cast<Control&>(*this));
}

}  // namespace crvn::forms
