// Tabbed pages: a page control holds tab sheets (its children of that kind,
// in order). Choosing a page in code fires nothing; a user's choice fires
// OnChanging (which may refuse) and then OnChange.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "forms/controls/control.h"

namespace crvn::forms {

class TabSheet : public Control {
 public:
  explicit TabSheet(std::string name, std::string caption = {});
  // A sheet whose tab is hidden cannot be chosen by the user.
  bool TabVisible() const { return tab_visible_; }
  void SetTabVisible(bool v);

 private:
  bool tab_visible_ = true;
};

class PageControl : public Control {
 public:
  // Where a sheet's client area lies in the control (tab row above).
  static constexpr int kSheetLeft = 4, kSheetTop = 24;

  explicit PageControl(std::string name);
  // Adds a sheet at the end.
  TabSheet* AddPage(const std::string& name, const std::string& caption);
  std::vector<TabSheet*> Pages() const;
  int PageCount() const { return int(Pages().size()); }
  // -1 when there is no page.
  int ActivePageIndex() const { return active_; }
  void SetActivePageIndex(int i);
  TabSheet* ActivePage() const;
  // The index of the tab shown as selected, which follows the active page.
  int TabIndex() const { return active_; }
  void SetTabIndex(int i) { SetActivePageIndex(i); }

  std::function<void(Control& sender, bool& allow_change)> OnChanging;
  NotifyEvent OnChange;

  // The user clicked the tab of page i.
  void UserSelectTab(int i);

 private:
  int active_ = -1;
};

}  // namespace crvn::forms
