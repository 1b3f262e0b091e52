// Popup menus: a list of items (caption, enabled, checked, visible, a
// separator "-") with their click events. A user's right click on a control
// with a popup menu runs OnPopup; the view then shows the items and reports
// the one chosen.
#pragma once
#include <string>
#include <vector>

#include "forms/controls/control.h"

namespace crvn::forms {

class MenuItem : public Control {
 public:
  explicit MenuItem(std::string name, std::string caption = {});
  bool IsSeparator() const { return Caption() == "-"; }
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  // The key shown beside the caption ("Ctrl+Z"); the view does not act on it.
  const std::string& ShortCut() const { return shortcut_; }
  void SetShortCut(const std::string& s) { shortcut_ = s; }

 private:
  bool checked_ = false;
  std::string shortcut_;
};

class PopupMenu : public Control {
 public:
  explicit PopupMenu(std::string name);
  MenuItem* AddItem(const std::string& name, const std::string& caption);
  std::vector<MenuItem*> Items() const;
  // The control the menu was last opened on (null before).
  Control* PopupComponent() const { return component_; }

  NotifyEvent OnPopup;

  // Opens the menu on control at (x, y): OnPopup, then the view shows it.
  void Popup(Control& control, int x, int y);
  // The user chose item (a visible, enabled item of this menu): its OnClick.
  void UserChoose(MenuItem* item);

 private:
  Control* component_ = nullptr;
};

}  // namespace crvn::forms
